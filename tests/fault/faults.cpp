// faults.cpp - the failing allocator and the failing VFS of the fault-injection tests.
//
// The VFS wraps the default one: every file it opens is the real file with a method table in
// front that counts the calls of the armed kind and fails the chosen one with the error SQLite
// would see from a real device (a read or write error, a failed sync or lock, a full disk).
#include "faults.hpp"

#include <sqlite3.h>

#include <cstring>

namespace dectlia::fault {
namespace {

Plan g_plan;
long g_calls = 0;
long g_fired = 0;

// Counts a call of `kind`; true when this one is to fail.
bool should_fail(Kind kind) {
    if (g_plan.kind != kind) return false;
    ++g_calls;
    if (g_calls == g_plan.at || (g_plan.persistent && g_calls > g_plan.at)) {
        ++g_fired;
        return true;
    }
    return false;
}

// ---- allocator -------------------------------------------------------------------------------

sqlite3_mem_methods g_real_mem;

void *mem_malloc(int n) { return should_fail(Kind::Malloc) ? nullptr : g_real_mem.xMalloc(n); }
void mem_free(void *p) { g_real_mem.xFree(p); }
void *mem_realloc(void *p, int n) { return should_fail(Kind::Malloc) ? nullptr : g_real_mem.xRealloc(p, n); }
int mem_size(void *p) { return g_real_mem.xSize(p); }
int mem_roundup(int n) { return g_real_mem.xRoundup(n); }
int mem_init(void *app) { return g_real_mem.xInit(app); }
void mem_shutdown(void *app) { g_real_mem.xShutdown(app); }

// ---- VFS -------------------------------------------------------------------------------------

sqlite3_vfs *g_real_vfs = nullptr;
sqlite3_vfs g_vfs;

struct File {
    sqlite3_file base;
    sqlite3_file *real;  // the real file lives right after this record
};

sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }

int f_close(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int f_read(sqlite3_file *f, void *buf, int n, sqlite3_int64 off) {
    if (should_fail(Kind::Read)) return SQLITE_IOERR_READ;
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int f_write(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
    if (should_fail(Kind::Write)) return SQLITE_IOERR_WRITE;
    if (should_fail(Kind::Full)) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int f_truncate(sqlite3_file *f, sqlite3_int64 size) {
    if (should_fail(Kind::Write)) return SQLITE_IOERR_TRUNCATE;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int f_sync(sqlite3_file *f, int flags) {
    if (should_fail(Kind::Sync)) return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int f_file_size(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int f_lock(sqlite3_file *f, int level) {
    if (should_fail(Kind::Lock)) return SQLITE_IOERR_LOCK;
    return real(f)->pMethods->xLock(real(f), level);
}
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
// No memory-mapped pages: every read goes through f_read, where it can fail.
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
    auto *f = reinterpret_cast<File *>(file);
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    std::memset(f->real, 0, static_cast<std::size_t>(g_real_vfs->szOsFile));
    const int rc = g_real_vfs->xOpen(g_real_vfs, name, f->real, flags, out_flags);
    // SQLite closes a file whose method table is set, even after a failed open.
    f->base.pMethods = f->real->pMethods ? &kFileMethods : nullptr;
    return rc;
}
int v_delete(sqlite3_vfs *, const char *name, int sync_dir) {
    if (should_fail(Kind::Write)) return SQLITE_IOERR_DELETE;
    return g_real_vfs->xDelete(g_real_vfs, name, sync_dir);
}
int v_access(sqlite3_vfs *, const char *name, int flags, int *out) {
    return g_real_vfs->xAccess(g_real_vfs, name, flags, out);
}
int v_full_pathname(sqlite3_vfs *, const char *name, int n, char *out) {
    return g_real_vfs->xFullPathname(g_real_vfs, name, n, out);
}
void *v_dl_open(sqlite3_vfs *, const char *name) { return g_real_vfs->xDlOpen(g_real_vfs, name); }
void v_dl_error(sqlite3_vfs *, int n, char *out) { g_real_vfs->xDlError(g_real_vfs, n, out); }
void (*v_dl_sym(sqlite3_vfs *, void *handle, const char *name))(void) {
    return g_real_vfs->xDlSym(g_real_vfs, handle, name);
}
void v_dl_close(sqlite3_vfs *, void *handle) { g_real_vfs->xDlClose(g_real_vfs, handle); }
int v_randomness(sqlite3_vfs *, int n, char *out) { return g_real_vfs->xRandomness(g_real_vfs, n, out); }
int v_sleep(sqlite3_vfs *, int us) { return g_real_vfs->xSleep(g_real_vfs, us); }
int v_current_time(sqlite3_vfs *, double *out) { return g_real_vfs->xCurrentTime(g_real_vfs, out); }
int v_get_last_error(sqlite3_vfs *, int n, char *out) {
    return g_real_vfs->xGetLastError ? g_real_vfs->xGetLastError(g_real_vfs, n, out) : 0;
}
int v_current_time_int64(sqlite3_vfs *, sqlite3_int64 *out) { return g_real_vfs->xCurrentTimeInt64(g_real_vfs, out); }

}  // namespace

int install_allocator() {
    int rc = sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_real_mem);
    if (rc != SQLITE_OK) return rc;
    static const sqlite3_mem_methods methods = {mem_malloc,  mem_free, mem_realloc,  mem_size,
                                                mem_roundup, mem_init, mem_shutdown, nullptr};
    rc = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
    if (rc != SQLITE_OK) return rc;
    // No lookaside memory: every allocation of a connection reaches the failing allocator.
    return sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
}

int install_vfs() {
    g_real_vfs = sqlite3_vfs_find(nullptr);
    if (g_real_vfs == nullptr || g_real_vfs->iVersion < 2) return SQLITE_ERROR;
    g_vfs = *g_real_vfs;
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real_vfs->szOsFile;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "dectlia-faults";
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
    return sqlite3_vfs_register(&g_vfs, 1);
}

void arm(const Plan &plan) {
    g_calls = 0;
    g_fired = 0;
    g_plan = plan;
}

long disarm() {
    g_plan = Plan{};
    return g_fired;
}

long fired() { return g_fired; }

std::string describe(Kind kind, bool persistent) {
    const char *name = "none";
    switch (kind) {
        case Kind::None: break;
        case Kind::Malloc: name = "malloc"; break;
        case Kind::Read: name = "read"; break;
        case Kind::Write: name = "write"; break;
        case Kind::Sync: name = "sync"; break;
        case Kind::Lock: name = "lock"; break;
        case Kind::Full: name = "full"; break;
    }
    return std::string(name) + (persistent ? "+" : "1");
}

}  // namespace dectlia::fault
