// writecost.cpp - one measured run of a write for bench/readcost.sh: an operation done N times,
// either by the library (loaded with dlopen and called by name, as the host calls it) or by the
// same change on plain SQLite at its best (statements prepared once, bound, in one transaction,
// synchronous as the library sets it). Before each operation the rows it starts from are put
// back on the same connection (a warm cache, as in a running host); only the operation itself
// is counted, between callgrind's client requests. It prints a sum of the rows afterwards, so
// that the two ways can be checked equal, and with `pages` the pages each way writes.
//
//   writecost make CALLS DB              a database with CALLS calls, IDs 1..CALLS in time order
//   writecost run MODE OP DB N LIB       MODE: raw lib; OP: see kOps
//   writecost pages OP DB LIB            pages written by one operation, both ways
//
// Run `run` under valgrind --tool=callgrind --collect-atstart=no: the figure is the collected
// count divided by N. One operation before the N, uncounted, prepares the statements of both
// ways (the steady state).
#include <dlfcn.h>
#include <sqlite3.h>
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_db.hpp"
#include "vfs_shim.hpp"

namespace {

using namespace dectlia::bench;

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "writecost: %s\n", what.c_str());
    std::exit(1);
}

// The library's functions, looked up by name.
struct Library {
    explicit Library(const char *path) {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) fail(std::string("cannot load ") + path + ": " + dlerror());
        look(initialize, "ifdb_liaInitialize");
        look(destroy, "ifdb_liaDestroy");
        look(delete_entry, "ifdb_liaDeleteCallerListEntry");
        look(delete_all, "ifdb_liaDeleteCallerListAll");
        db = static_cast<sqlite3 **>(dlsym(handle, "pdb_mgnt"));
        if (db == nullptr) fail("the library has no pdb_mgnt");
    }
    template <typename Fn> void look(Fn &fn, const char *name) {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        if (fn == nullptr) fail(std::string("the library has no ") + name);
    }
    void *handle = nullptr;
    decltype(&ifdb_liaInitialize) initialize = nullptr;
    decltype(&ifdb_liaDestroy) destroy = nullptr;
    decltype(&ifdb_liaDeleteCallerListEntry) delete_entry = nullptr;
    decltype(&ifdb_liaDeleteCallerListAll) delete_all = nullptr;
    sqlite3 **db = nullptr;
};

// FNV-1a over the rows.
struct Sum {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void *data, std::size_t n) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
};

void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        fail(std::string("statement failed: ") + (error != nullptr ? error : "?") + ": " + sql);
}

// The calls of the database: one a minute, of the four types in turn, half of them read. The
// rows each operation starts from are kept in a table of their own and put back from it.
void make(int calls, const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) fail(std::string("cannot create ") + path);
    exec(db, dectlia::schema::kSql);
    const std::string fill = "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
                             std::to_string(calls) +
                             ") INSERT INTO tbl_clist(ID,TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT i, 1700000000 + "
                             "60 * i, printf('0301%07d', i), 'HS1', i % 2, 1 + i % 4 FROM k;"
                             "CREATE TABLE bench_calls AS SELECT * FROM tbl_clist;";
    exec(db, fill.c_str());
    sqlite3_close(db);
}

constexpr const char *kRestore =
    "BEGIN; DELETE FROM tbl_clist; INSERT INTO tbl_clist SELECT * FROM bench_calls; COMMIT";

// The operations: a call of the all-calls list by its position (1 the newest), a whole type, or
// every call.
struct Op {
    const char *name;
    enum Kind { Position, Type, All } kind;
};
constexpr Op kOps[] = {{"newest", Op::Position}, {"middle", Op::Position}, {"oldest", Op::Position},
                       {"type", Op::Type},       {"all", Op::All}};

const Op &op_named(const std::string &name) {
    for (const Op &op : kOps)
        if (name == op.name) return op;
    fail("unknown operation " + name);
}

// The position an operation deletes in a list of `calls`.
int position_of(const Op &op, int calls) {
    if (std::strcmp(op.name, "newest") == 0) return 1;
    if (std::strcmp(op.name, "middle") == 0) return (calls + 1) / 2;
    return calls;
}

int calls_in(sqlite3 *db) {
    sqlite3_stmt *stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM bench_calls", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (n < 0) fail("no bench_calls table");
    return n;
}

// The operations as the library does them.
struct LibWrites {
    Library &lib;
    LibWrites(Library &l, const char *path) : lib(l) {
        if (lib.initialize(path) != 0) fail("the library cannot open the database");
    }
    ~LibWrites() { lib.destroy(); }
    sqlite3 *db() const { return *lib.db; }
    void run(const Op &op, int position) {
        int result = 0;
        switch (op.kind) {
            case Op::Position: result = lib.delete_entry(position, CLIST_DELETE_ALL); break;
            case Op::Type: result = lib.delete_all(CLIST_TYPE_MISSED); break;
            case Op::All: result = lib.delete_all(CLIST_DELETE_ALL); break;
        }
        if (result != 1) fail("the library's delete failed");
    }
};

// The same changes on plain SQLite: the delete, then the IDs above the deleted one moved down by
// one, or, after a delete of a whole type, each call numbered by its place in the ID order.
struct RawWrites {
    sqlite3 *conn = nullptr;
    sqlite3_stmt *begin, *commit, *pick, *remove, *shift, *remove_type, *number, *remove_all;
    explicit RawWrites(const char *path) {
        if (sqlite3_open(path, &conn) != SQLITE_OK) fail("cannot open the database");
        exec(conn, "PRAGMA synchronous = EXTRA");
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
        pick = prepare("SELECT ID FROM tbl_clist ORDER BY TDATE DESC LIMIT 1 OFFSET ?1");
        remove = prepare("DELETE FROM tbl_clist WHERE ID = ?1");
        shift = prepare("UPDATE tbl_clist SET ID = ID - 1 WHERE ID > ?1");
        remove_type = prepare("DELETE FROM tbl_clist WHERE TYPE = ?1");
        number = prepare("UPDATE tbl_clist SET ID = m.n FROM (SELECT ID AS old, row_number() OVER (ORDER BY ID) AS n "
                         "FROM tbl_clist) AS m WHERE tbl_clist.ID = m.old AND m.n <> m.old");
        remove_all = prepare("DELETE FROM tbl_clist");
    }
    ~RawWrites() {
        for (sqlite3_stmt *s : {begin, commit, pick, remove, shift, remove_type, number, remove_all}) sqlite3_finalize(s);
        sqlite3_close(conn);
    }
    sqlite3 *db() const { return conn; }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(conn, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(std::string("cannot prepare ") + sql + ": " + sqlite3_errmsg(conn));
        return stmt;
    }
    static void done(sqlite3_stmt *stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE) fail("a plain statement failed");
        sqlite3_reset(stmt);
    }
    void run(const Op &op, int position) {
        done(begin);
        switch (op.kind) {
            case Op::Position: {
                sqlite3_bind_int(pick, 1, position - 1);
                if (sqlite3_step(pick) == SQLITE_ROW) {
                    const sqlite3_int64 id = sqlite3_column_int64(pick, 0);
                    sqlite3_reset(pick);
                    sqlite3_bind_int64(remove, 1, id);
                    done(remove);
                    sqlite3_bind_int64(shift, 1, id);
                    done(shift);
                } else {
                    sqlite3_reset(pick);
                }
                break;
            }
            case Op::Type:
                sqlite3_bind_int(remove_type, 1, CLIST_TYPE_MISSED);
                done(remove_type);
                done(number);
                break;
            case Op::All: done(remove_all); break;
        }
        done(commit);
    }
};

template <typename Writes> void measure(Writes &writes, const Op &op, int n) {
    const int position = position_of(op, calls_in(writes.db()));
    Quiet quiet;  // the library's trace lines go to /dev/null
    for (int i = 0; i <= n; ++i) {
        exec(writes.db(), kRestore);
        if (i > 0) CALLGRIND_TOGGLE_COLLECT;  // the first one prepares the statements, uncounted
        writes.run(op, position);
        if (i > 0) CALLGRIND_TOGGLE_COLLECT;
    }
}

// Every row of the caller list, afterwards.
std::uint64_t rows_sum(const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) fail("cannot reopen the database");
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM tbl_clist ORDER BY ID", -1, &stmt, nullptr) != SQLITE_OK)
        fail("cannot read tbl_clist");
    Sum sum;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *t = sqlite3_column_text(stmt, c);
            sum.add(t != nullptr ? t : reinterpret_cast<const unsigned char *>(""),
                    t != nullptr ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) + 1 : 0);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sum.h;
}

// ---- pages written: a VFS that counts the writes to the database file and its journal --------

long g_db_pages = 0, g_journal_writes = 0;
bool g_counting = false;

struct CountingHooks : dectlia::vfs_shim::Forward {
    static int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
        if (g_counting) ++(dectlia::vfs_shim::file_of(f)->id == SQLITE_OPEN_MAIN_DB ? g_db_pages : g_journal_writes);
        return Forward::xWrite(f, buf, n, off);
    }
    static void opened(dectlia::vfs_shim::File *file, sqlite3_filename, int flags, int) {
        file->id = flags & SQLITE_OPEN_MAIN_DB;
    }
};

template <typename Writes> void count_pages(Writes &writes, const Op &op, const char *way) {
    const int position = position_of(op, calls_in(writes.db()));
    {
        Quiet quiet;
        exec(writes.db(), kRestore);
        g_db_pages = g_journal_writes = 0;
        g_counting = true;
        writes.run(op, position);
        g_counting = false;
    }
    std::printf("%s db_pages=%ld journal_writes=%ld\n", way, g_db_pages, g_journal_writes);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 4) {
        make(std::atoi(argv[2]), argv[3]);
        return 0;
    }
    if (command == "pages" && argc == 5) {
        const Op &op = op_named(argv[2]);
        const std::string base = argv[3];
        sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs = dectlia::vfs_shim::make<CountingHooks>(real, "writecost-pages");
        if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) fail("cannot register the counting VFS");
        Library lib(argv[4]);
        for (const char *way : {"raw", "lib"}) {
            const std::string path = base + "." + way;
            std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
            if (std::strcmp(way, "lib") == 0) {
                LibWrites writes(lib, path.c_str());
                count_pages(writes, op, way);
            } else {
                RawWrites writes(path.c_str());
                count_pages(writes, op, way);
            }
            std::printf("%s sum=%016llx\n", way, static_cast<unsigned long long>(rows_sum(path.c_str())));
        }
        return 0;
    }
    if (command != "run" || argc != 7) {
        std::fprintf(stderr,
                     "usage: writecost make CALLS DB | writecost run MODE OP DB N LIB | writecost pages OP DB LIB\n");
        return 2;
    }
    const std::string mode = argv[2];
    const Op &op = op_named(argv[3]);
    const char *path = argv[4];
    const int n = std::atoi(argv[5]);
    if (mode == "lib") {
        Library lib(argv[6]);
        LibWrites writes(lib, path);
        measure(writes, op, n);
    } else if (mode == "raw") {
        RawWrites writes(path);
        measure(writes, op, n);
    } else {
        fail("unknown mode " + mode);
    }
    std::printf("sqlite=%s sum=%016llx\n", sqlite3_libversion(), static_cast<unsigned long long>(rows_sum(path)));
    return 0;
}
