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

namespace dectlia::fault {
namespace {

sqlite3_vfs *g_unix = nullptr;
sqlite3_vfs g_vfs;
bool g_recording = false;
int g_handles = 0;
std::vector<DiskEvent> g_events;

struct File {
    sqlite3_file base;
    sqlite3_file *real;  // the real file lives right after this record
    int handle;          // 0: a file without a name (temporary), not recorded
};

File *file_of(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
sqlite3_file *real(sqlite3_file *f) { return file_of(f)->real; }

void note(DiskEvent event) {
    if (g_recording) g_events.push_back(std::move(event));
}

int f_close(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int f_read(sqlite3_file *f, void *buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int f_write(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
    const int rc = real(f)->pMethods->xWrite(real(f), buf, n, off);
    if (rc == SQLITE_OK && file_of(f)->handle != 0)
        note({DiskEvent::Kind::Write,
              file_of(f)->handle,
              {},
              off,
              std::string(static_cast<const char *>(buf), static_cast<std::size_t>(n)),
              false});
    return rc;
}
int f_truncate(sqlite3_file *f, sqlite3_int64 size) {
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    if (rc == SQLITE_OK && file_of(f)->handle != 0)
        note({DiskEvent::Kind::Truncate, file_of(f)->handle, {}, size, {}, false});
    return rc;
}
int f_sync(sqlite3_file *f, int flags) {
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK && file_of(f)->handle != 0) note({DiskEvent::Kind::Sync, file_of(f)->handle, {}, 0, {}, false});
    return rc;
}
int f_file_size(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int f_lock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int f_unlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int f_check_reserved(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int f_file_control(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int f_sector_size(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int f_device_characteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int f_shm_map(sqlite3_file *f, int page, int size, int extend, void volatile **out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int f_shm_lock(sqlite3_file *f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void f_shm_barrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int f_shm_unmap(sqlite3_file *f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
// No memory-mapped pages: every write SQLite makes goes through f_write and is recorded.
int f_fetch(sqlite3_file *, sqlite3_int64, int, void **out) {
    *out = nullptr;
    return SQLITE_OK;
}
int f_unfetch(sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; }

const sqlite3_io_methods kFileMethods = {
    3,
    f_close,
    f_read,
    f_write,
    f_truncate,
    f_sync,
    f_file_size,
    f_lock,
    f_unlock,
    f_check_reserved,
    f_file_control,
    f_sector_size,
    f_device_characteristics,
    f_shm_map,
    f_shm_lock,
    f_shm_barrier,
    f_shm_unmap,
    f_fetch,
    f_unfetch,
};

int v_open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *out_flags) {
    auto *f = file_of(file);
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->handle = 0;
    std::memset(f->real, 0, static_cast<std::size_t>(g_unix->szOsFile));
    const int rc = g_unix->xOpen(g_unix, name, f->real, flags, out_flags);
    f->base.pMethods = f->real->pMethods ? &kFileMethods : nullptr;
    if (rc == SQLITE_OK && name != nullptr) {
        f->handle = ++g_handles;
        // The system's VFS syncs the folder at the first sync of a journal or WAL it created.
        const int type = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL);
        note({DiskEvent::Kind::Open, f->handle, name, 0, {}, (flags & SQLITE_OPEN_CREATE) != 0 && type != 0});
    }
    return rc;
}
int v_delete(sqlite3_vfs *, const char *name, int sync_dir) {
    const int rc = g_unix->xDelete(g_unix, name, sync_dir);
    if (rc == SQLITE_OK) note({DiskEvent::Kind::Delete, 0, name, 0, {}, sync_dir != 0});
    return rc;
}
int v_access(sqlite3_vfs *, const char *name, int flags, int *out) { return g_unix->xAccess(g_unix, name, flags, out); }
int v_full_pathname(sqlite3_vfs *, const char *name, int n, char *out) {
    return g_unix->xFullPathname(g_unix, name, n, out);
}
void *v_dl_open(sqlite3_vfs *, const char *name) { return g_unix->xDlOpen(g_unix, name); }
void v_dl_error(sqlite3_vfs *, int n, char *out) { g_unix->xDlError(g_unix, n, out); }
void (*v_dl_sym(sqlite3_vfs *, void *handle, const char *name))(void) { return g_unix->xDlSym(g_unix, handle, name); }
void v_dl_close(sqlite3_vfs *, void *handle) { g_unix->xDlClose(g_unix, handle); }
int v_randomness(sqlite3_vfs *, int n, char *out) { return g_unix->xRandomness(g_unix, n, out); }
int v_sleep(sqlite3_vfs *, int us) { return g_unix->xSleep(g_unix, us); }
int v_current_time(sqlite3_vfs *, double *out) { return g_unix->xCurrentTime(g_unix, out); }
int v_get_last_error(sqlite3_vfs *, int n, char *out) { return g_unix->xGetLastError(g_unix, n, out); }
int v_current_time_int64(sqlite3_vfs *, sqlite3_int64 *out) { return g_unix->xCurrentTimeInt64(g_unix, out); }

sqlite3_vfs *power_vfs() {
    if (g_unix == nullptr) {
        g_unix = sqlite3_vfs_find("unix");
        g_vfs = *g_unix;
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_unix->szOsFile;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "dectlia-power";
        g_vfs.pAppData = nullptr;
        g_vfs.xOpen = v_open;
        g_vfs.xDelete = v_delete;
        g_vfs.xAccess = v_access;
        g_vfs.xFullPathname = v_full_pathname;
        g_vfs.xDlOpen = v_dl_open;
        g_vfs.xDlError = v_dl_error;
        g_vfs.xDlSym = v_dl_sym;
        g_vfs.xDlClose = v_dl_close;
        g_vfs.xRandomness = v_randomness;
        g_vfs.xSleep = v_sleep;
        g_vfs.xCurrentTime = v_current_time;
        g_vfs.xGetLastError = v_get_last_error;
        g_vfs.xCurrentTimeInt64 = v_current_time_int64;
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
