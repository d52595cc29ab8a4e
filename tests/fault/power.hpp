// power.hpp - a VFS that records every write, truncate, sync and delete of the files SQLite
// opens by name, and rebuilds the files as a power cut at any of those points leaves them:
// each file holds what it held at its last sync, and a file's creation or deletion holds only
// once its folder has been synced (as a real file system keeps them). A second mode also tears
// the last unsynced sector a file was given: half of it new, half old.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dectlia::fault {

// One recorded call that reached the disk.
struct DiskEvent {
    enum class Kind : std::uint8_t { Open, Write, Truncate, Sync, Delete };
    Kind kind;
    int handle = 0;           // the open that the call went through (Open, Write, Truncate, Sync)
    std::string path;         // Open, Delete
    std::int64_t offset = 0;  // Write: where; Truncate: the new size
    std::string data;         // Write
    bool dir_sync = false;    // Open: the folder is synced at the handle's first sync; Delete: at once
};

// Registers the recording VFS (over the system's own) as the default one and starts a fresh
// record; the destructor stops recording and makes the VFS that was the default before it the
// default again.
class PowerRecorder {
public:
    PowerRecorder();
    ~PowerRecorder();
    PowerRecorder(const PowerRecorder &) = delete;
    PowerRecorder &operator=(const PowerRecorder &) = delete;

    // Stops recording (later calls still reach the disk) and hands over what was recorded.
    std::vector<DiskEvent> stop();
    // The cut points recorded so far: a cut at this point or later comes after everything done
    // until now.
    long points() const;

private:
    sqlite3_vfs *previous_;
};

// The number of points at which the power can be cut: every write, truncate, sync and delete.
long cut_points(const std::vector<DiskEvent> &events);

// Writes into `folder` (which must be empty) the files as a power cut right before point `cut`
// leaves them (0: before anything was written; cut_points(): after everything), when the files
// were, before the first event, those of `base_folder` (the same names, the recorded paths'
// last parts). With `torn`, the last write to each file since its last sync reaches half of
// its last sector (512 bytes) as well.
void files_after_cut(const std::vector<DiskEvent> &events, long cut, bool torn, const std::string &base_folder,
                     const std::string &folder);

}  // namespace dectlia::fault
