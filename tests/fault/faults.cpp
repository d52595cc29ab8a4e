// faults.cpp - the failing allocator and the failing VFS of the fault-injection tests.
//
// The VFS wraps the default one: every file it opens is the real file with a method table in
// front that counts the calls of the armed kind and fails the chosen one with the error SQLite
// would see from a real device (a read or write error, a failed sync or lock, a full disk).
#include "faults.hpp"

#include <sqlite3.h>

#include <cstdlib>
#include <new>

#include "vfs_shim.hpp"

namespace dectlia::fault {
namespace {

Plan g_plan;
long g_calls = 0;
long g_fired = 0;
int g_library_calls = 0;  // LibraryCall scopes alive
bool g_escaped = false;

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

sqlite3_vfs g_vfs;

// The armed kind fails here; every other call passes through. No memory-mapped pages: every
// read goes through xRead, where it can fail.
struct FaultHooks : vfs_shim::Unmapped {
    static int xRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 off) {
        if (should_fail(Kind::Read)) return SQLITE_IOERR_READ;
        return Unmapped::xRead(f, buf, n, off);
    }
    static int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
        if (should_fail(Kind::Write)) return SQLITE_IOERR_WRITE;
        if (should_fail(Kind::Full)) return SQLITE_FULL;
        return Unmapped::xWrite(f, buf, n, off);
    }
    static int xTruncate(sqlite3_file *f, sqlite3_int64 size) {
        if (should_fail(Kind::Write)) return SQLITE_IOERR_TRUNCATE;
        return Unmapped::xTruncate(f, size);
    }
    static int xSync(sqlite3_file *f, int flags) {
        if (should_fail(Kind::Sync)) return SQLITE_IOERR_FSYNC;
        return Unmapped::xSync(f, flags);
    }
    static int xLock(sqlite3_file *f, int level) {
        if (should_fail(Kind::Lock)) return SQLITE_IOERR_LOCK;
        return Unmapped::xLock(f, level);
    }
    static int xDelete(sqlite3_vfs *vfs, const char *name, int sync_dir) {
        if (should_fail(Kind::Write)) return SQLITE_IOERR_DELETE;
        return Unmapped::xDelete(vfs, name, sync_dir);
    }
};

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
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    if (real == nullptr || real->iVersion < 2) return SQLITE_ERROR;
    g_vfs = vfs_shim::make<FaultHooks>(real, "dectlia-faults");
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
        case Kind::New: name = "new"; break;
    }
    return std::string(name) + (persistent ? "+" : "1");
}

LibraryCall::LibraryCall() noexcept { ++g_library_calls; }
LibraryCall::~LibraryCall() { --g_library_calls; }

void note_escaped_allocation() noexcept { g_escaped = true; }

bool take_escaped_allocation() noexcept {
    const bool escaped = g_escaped;
    g_escaped = false;
    return escaped;
}

// True when this allocation is to fail: one of the library's own (inside a LibraryCall), at the
// armed count.
bool fail_new() noexcept { return g_library_calls > 0 && should_fail(Kind::New); }

}  // namespace dectlia::fault

// ---- operator new ----------------------------------------------------------------------------
// Every form of the test program's operator new and delete, over malloc and free.

namespace {

void *allocate(std::size_t n) noexcept { return std::malloc(n > 0 ? n : 1); }

void *allocate_or_throw(std::size_t n) {
    void *p = dectlia::fault::fail_new() ? nullptr : allocate(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void *allocate_or_null(std::size_t n) noexcept { return dectlia::fault::fail_new() ? nullptr : allocate(n); }

}  // namespace

void *operator new(std::size_t n) { return allocate_or_throw(n); }
void *operator new[](std::size_t n) { return allocate_or_throw(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return allocate_or_null(n); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return allocate_or_null(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
