// power.cpp - the recording VFS of the power-loss tests and the rebuild of the files after a
// cut. The VFS passes every call to the system's VFS and notes what reaches the disk; the
// rebuild replays the notes over copies of the files of before, keeping per file what it held
// at its last sync and per folder the names it held at its last folder sync.
#include "power.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "vfs_shim.hpp"

namespace dectlia::fault {
namespace {

sqlite3_vfs g_vfs;
bool g_vfs_made = false;
bool g_recording = false;
int g_handles = 0;
std::vector<DiskEvent> g_events;

void note(DiskEvent event) {
    if (g_recording) g_events.push_back(std::move(event));
}

// Notes every write, truncation and sync that reached a named file (its id: the handle of
// the recording; 0, a file without a name, is not recorded), every open of a named file and
// every deletion. No memory-mapped pages: every write SQLite makes goes through xWrite.
struct PowerHooks : vfs_shim::Unmapped {
    static int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
        const int rc = Unmapped::xWrite(f, buf, n, off);
        const int handle = vfs_shim::file_of(f)->id;
        if (rc == SQLITE_OK && handle != 0)
            note({DiskEvent::Kind::Write,
                  handle,
                  {},
                  off,
                  std::string(static_cast<const char *>(buf), static_cast<std::size_t>(n)),
                  false});
        return rc;
    }
    static int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
        const int rc = Unmapped::xTruncate(f, size);
        const int handle = vfs_shim::file_of(f)->id;
        if (rc == SQLITE_OK && handle != 0) note({DiskEvent::Kind::Truncate, handle, {}, size, {}, false});
        return rc;
    }
    static int xSync(sqlite3_file *f, int flags) {
        const int rc = Unmapped::xSync(f, flags);
        const int handle = vfs_shim::file_of(f)->id;
        if (rc == SQLITE_OK && handle != 0) note({DiskEvent::Kind::Sync, handle, {}, 0, {}, false});
        return rc;
    }
    static void opened(vfs_shim::File *f, sqlite3_filename name, int flags, int rc) {
        if (rc != SQLITE_OK || name == nullptr) return;
        f->id = ++g_handles;
        // The system's VFS syncs the folder at the first sync of a journal or WAL it created.
        const int type = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL);
        note({DiskEvent::Kind::Open, f->id, name, 0, {}, (flags & SQLITE_OPEN_CREATE) != 0 && type != 0});
    }
    static int xDelete(sqlite3_vfs *vfs, const char *name, int sync_dir) {
        const int rc = Unmapped::xDelete(vfs, name, sync_dir);
        if (rc == SQLITE_OK) note({DiskEvent::Kind::Delete, 0, name, 0, {}, sync_dir != 0});
        return rc;
    }
};

sqlite3_vfs *power_vfs() {
    if (!g_vfs_made) {
        g_vfs = vfs_shim::make<PowerHooks>(sqlite3_vfs_find("unix"), "dectlia-power");
        g_vfs_made = true;
    }
    return &g_vfs;
}

bool is_point(DiskEvent::Kind kind) { return kind != DiskEvent::Kind::Open; }

std::string last_part(const std::string &path) { return std::filesystem::path(path).filename().string(); }

std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file's contents: what a reader sees now, and what the disk holds since the last sync.
struct Inode {
    std::string now, synced;
    bool pending = false;  // a write since the last sync: `last_write` is its range
    std::int64_t write_at = 0, write_end = 0;
};

void write_into(std::string &content, std::int64_t at, std::string_view data) {
    const auto end = static_cast<std::size_t>(at) + data.size();
    if (content.size() < end) content.resize(end, '\0');
    std::memcpy(content.data() + at, data.data(), data.size());
}

}  // namespace

PowerRecorder::PowerRecorder() : previous_(sqlite3_vfs_find(nullptr)) {
    g_events.clear();
    g_recording = true;
    sqlite3_vfs_register(power_vfs(), 1);
}

PowerRecorder::~PowerRecorder() {
    g_recording = false;
    sqlite3_vfs_register(previous_, 1);
    sqlite3_vfs_unregister(power_vfs());
}

std::vector<DiskEvent> PowerRecorder::stop() {
    g_recording = false;
    return std::move(g_events);
}

long cut_points(const std::vector<DiskEvent> &events) {
    return static_cast<long>(
        std::count_if(events.begin(), events.end(), [](const DiskEvent &e) { return is_point(e.kind); }));
}

long PowerRecorder::points() const { return cut_points(g_events); }

void files_after_cut(const std::vector<DiskEvent> &events, long cut, bool torn, const std::string &base_folder,
                     const std::string &folder) {
    using Names = std::map<std::string, std::shared_ptr<Inode>>;
    Names now, synced;  // the folder's names as a reader sees them, and as its last sync left them
    for (const auto &entry : std::filesystem::directory_iterator(base_folder)) {
        // The WAL index is memory shared between connections, rebuilt from the WAL after a cut.
        if (!entry.is_regular_file() || entry.path().string().ends_with("-shm")) continue;
        auto inode = std::make_shared<Inode>();
        inode->now = inode->synced = read_file(entry.path());
        now[entry.path().filename().string()] = inode;
    }
    synced = now;

    struct Handle {
        std::shared_ptr<Inode> inode;
        bool dir_sync;
    };
    std::map<int, Handle> handles;
    long points = 0;
    for (const DiskEvent &e : events) {
        if (is_point(e.kind) && points++ == cut) break;
        switch (e.kind) {
            case DiskEvent::Kind::Open: {
                auto &inode = now[last_part(e.path)];
                if (!inode) inode = std::make_shared<Inode>();
                handles[e.handle] = {inode, e.dir_sync};
                break;
            }
            case DiskEvent::Kind::Write: {
                Inode &inode = *handles.at(e.handle).inode;
                write_into(inode.now, e.offset, e.data);
                inode.pending = true;
                inode.write_at = e.offset;
                inode.write_end = e.offset + static_cast<std::int64_t>(e.data.size());
                break;
            }
            case DiskEvent::Kind::Truncate:
                handles.at(e.handle).inode->now.resize(static_cast<std::size_t>(e.offset));
                break;
            case DiskEvent::Kind::Sync: {
                Handle &h = handles.at(e.handle);
                h.inode->synced = h.inode->now;
                h.inode->pending = false;
                if (h.dir_sync) {
                    synced = now;
                    h.dir_sync = false;
                }
                break;
            }
            case DiskEvent::Kind::Delete:
                now.erase(last_part(e.path));
                if (e.dir_sync) synced = now;
                break;
        }
    }

    for (const auto &[name, inode] : synced) {
        std::string content = inode->synced;
        if (torn && inode->pending) {
            // The last sector the write reached: its first half is new, the rest as before.
            const std::int64_t sector = std::max(inode->write_at, (inode->write_end - 1) / 512 * 512);
            const std::int64_t half = sector + (inode->write_end - sector) / 2;
            if (half > sector && static_cast<std::size_t>(half) <= inode->now.size())
                write_into(content, sector,
                           std::string_view(inode->now)
                               .substr(static_cast<std::size_t>(sector), static_cast<std::size_t>(half - sector)));
        }
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
}

}  // namespace dectlia::fault
