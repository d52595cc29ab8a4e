// vfs_shim.hpp - a pass-through SQLite VFS for the test and measurement programs.
//
// Every file the shim opens is the real file of another VFS (kept right behind the shim's
// record) with a method table in front that passes each call on, and each VFS method passes
// the call on to that VFS (the shim's pAppData). A user writes only what its shim does
// differently: a hooks struct deriving from Forward (or Unmapped) that hides the methods it
// changes and calls the inherited one for the real work, then takes the VFS from make<Hooks>.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace dectlia::vfs_shim {

// The shim's file record; the real file follows it in the same allocation.
struct File {
    sqlite3_file base;
    sqlite3_file *real;
    int id;  // free for the hooks (0 when opened)
};

inline File *file_of(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
inline sqlite3_file *real(sqlite3_file *f) { return file_of(f)->real; }
inline sqlite3_vfs *real(sqlite3_vfs *vfs) { return static_cast<sqlite3_vfs *>(vfs->pAppData); }

// Methods that pass every call on unchanged.
struct Forward {
    static int xClose(sqlite3_file *f) {
        return real(f)->pMethods != nullptr ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    }
    static int xRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 off) {
        return real(f)->pMethods->xRead(real(f), buf, n, off);
    }
    static int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
        return real(f)->pMethods->xWrite(real(f), buf, n, off);
    }
    static int xTruncate(sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
    static int xSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
    static int xLock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int xUnlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
    static int xCheckReservedLock(sqlite3_file *f, int *out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int xFileControl(sqlite3_file *f, int op, void *arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int xDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
    static int xShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out) {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    }
    static int xShmLock(sqlite3_file *f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void xShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int xShmUnmap(sqlite3_file *f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
    static int xFetch(sqlite3_file *f, sqlite3_int64 off, int n, void **out) {
        return real(f)->pMethods->xFetch(real(f), off, n, out);
    }
    static int xUnfetch(sqlite3_file *f, sqlite3_int64 off, void *p) {
        return real(f)->pMethods->xUnfetch(real(f), off, p);
    }

    // Called after the real VFS's xOpen, with its result.
    static void opened(File *, sqlite3_filename, int /*flags*/, int /*rc*/) {}

    static int xDelete(sqlite3_vfs *vfs, const char *name, int sync_dir) {
        return real(vfs)->xDelete(real(vfs), name, sync_dir);
    }
    static int xAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out) {
        return real(vfs)->xAccess(real(vfs), name, flags, out);
    }
    static int xFullPathname(sqlite3_vfs *vfs, const char *name, int n, char *out) {
        return real(vfs)->xFullPathname(real(vfs), name, n, out);
    }
    static void *xDlOpen(sqlite3_vfs *vfs, const char *name) { return real(vfs)->xDlOpen(real(vfs), name); }
    static void xDlError(sqlite3_vfs *vfs, int n, char *out) { real(vfs)->xDlError(real(vfs), n, out); }
    static void (*xDlSym(sqlite3_vfs *vfs, void *lib, const char *sym))(void) {
        return real(vfs)->xDlSym(real(vfs), lib, sym);
    }
    static void xDlClose(sqlite3_vfs *vfs, void *lib) { real(vfs)->xDlClose(real(vfs), lib); }
    static int xRandomness(sqlite3_vfs *vfs, int n, char *out) { return real(vfs)->xRandomness(real(vfs), n, out); }
    static int xSleep(sqlite3_vfs *vfs, int us) { return real(vfs)->xSleep(real(vfs), us); }
    static int xCurrentTime(sqlite3_vfs *vfs, double *out) { return real(vfs)->xCurrentTime(real(vfs), out); }
    static int xGetLastError(sqlite3_vfs *vfs, int n, char *out) {
        return real(vfs)->xGetLastError != nullptr ? real(vfs)->xGetLastError(real(vfs), n, out) : 0;
    }
    static int xCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out) {
        return real(vfs)->xCurrentTimeInt64(real(vfs), out);
    }
};

// Forward without memory-mapped pages: every read and write SQLite makes goes through xRead
// and xWrite, where the hooks see it.
struct Unmapped : Forward {
    static int xFetch(sqlite3_file *, sqlite3_int64, int, void **out) {
        *out = nullptr;
        return SQLITE_OK;
    }
    static int xUnfetch(sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; }
};

// The method table of a wrapped file, of the version its real file has (SQLite asks only for
// the methods of that version).
template <class Hooks>
sqlite3_io_methods methods_of(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = Hooks::xClose;
    m.xRead = Hooks::xRead;
    m.xWrite = Hooks::xWrite;
    m.xTruncate = Hooks::xTruncate;
    m.xSync = Hooks::xSync;
    m.xFileSize = Hooks::xFileSize;
    m.xLock = Hooks::xLock;
    m.xUnlock = Hooks::xUnlock;
    m.xCheckReservedLock = Hooks::xCheckReservedLock;
    m.xFileControl = Hooks::xFileControl;
    m.xSectorSize = Hooks::xSectorSize;
    m.xDeviceCharacteristics = Hooks::xDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = Hooks::xShmMap;
        m.xShmLock = Hooks::xShmLock;
        m.xShmBarrier = Hooks::xShmBarrier;
        m.xShmUnmap = Hooks::xShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = Hooks::xFetch;
        m.xUnfetch = Hooks::xUnfetch;
    }
    return m;
}

template <class Hooks>
inline const sqlite3_io_methods kMethods[] = {methods_of<Hooks>(1), methods_of<Hooks>(2), methods_of<Hooks>(3)};

template <class Hooks>
int open(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *out_flags) {
    File *f = file_of(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->id = 0;
    std::memset(f->real, 0, static_cast<std::size_t>(real(vfs)->szOsFile));
    const int rc = real(vfs)->xOpen(real(vfs), name, f->real, flags, out_flags);
    // SQLite closes a file whose method table is set, even after a failed open.
    if (f->real->pMethods != nullptr) {
        int version = f->real->pMethods->iVersion;
        version = version < 1 ? 1 : version > 3 ? 3 : version;
        f->base.pMethods = &kMethods<Hooks>[version - 1];
    }
    Hooks::opened(f, name, flags, rc);
    return rc;
}

// The shim over `real` named `name`, not yet registered.
template <class Hooks>
sqlite3_vfs make(sqlite3_vfs *real, const char *name) {
    sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = name;
    vfs.pAppData = real;
    vfs.xOpen = open<Hooks>;
    vfs.xDelete = Hooks::xDelete;
    vfs.xAccess = Hooks::xAccess;
    vfs.xFullPathname = Hooks::xFullPathname;
    vfs.xDlOpen = Hooks::xDlOpen;
    vfs.xDlError = Hooks::xDlError;
    vfs.xDlSym = Hooks::xDlSym;
    vfs.xDlClose = Hooks::xDlClose;
    vfs.xRandomness = Hooks::xRandomness;
    vfs.xSleep = Hooks::xSleep;
    vfs.xCurrentTime = Hooks::xCurrentTime;
    vfs.xGetLastError = Hooks::xGetLastError;
    if (real->iVersion >= 2 && real->xCurrentTimeInt64 != nullptr)
        vfs.xCurrentTimeInt64 = Hooks::xCurrentTimeInt64;
    else
        vfs.iVersion = 1;
    return vfs;
}

}  // namespace dectlia::vfs_shim
