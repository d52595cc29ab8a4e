// readcost.cpp - one measured run for bench/readcost.sh: a list read done N times, either by the
// library (loaded with dlopen and called by name, as the host calls it) or by the same read on
// plain SQLite at its best (plain_reads.hpp), on a database that `make` wrote. It prints a sum
// of every output (result, count, the whole buffer, so bytes written past a record show) and of
// the database afterwards, so that the two ways can be checked equal.
//
//   readcost make OP FORM DB LIB [CALLS]   OP: pbread pbread_end inames clist session; FORM: plain
//                                          idx; CALLS: the missed calls of clist (default 99)
//   readcost run MODE OP DB N LIB      MODE: raw lib
//
// `session` is what the heap of a session holds: open, the phonebook opened and read at both
// ends, the caller list and the internal names read, then closed. The library is loaded in both
// modes, so that the loader's own heap is the same on both sides.
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cost_sum.hpp"
#include "plain_reads.hpp"

namespace {

using namespace dectlia::bench;

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "readcost: %s\n", what.c_str());
    std::exit(1);
}

// The library's functions, looked up by name.
struct Library {
    explicit Library(const char *path) {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) fail(std::string("cannot load ") + path + ": " + dlerror());
        look(initialize, "ifdb_liaInitialize");
        look(destroy, "ifdb_liaDestroy");
        look(pbook_open, "ifdb_liaPBookOpen");
        look(pbook_get, "ifdb_liaPBookEntryGet");
        look(missed, "ifdb_liaMissedCallslistReadByIndex");
        look(names, "ifdb_liaInternalNameslistReadByIndex");
        look(reset_inhome, "ifdb_liaResetInhomeDevicelist");
    }
    template <typename Fn>
    void look(Fn &fn, const char *name) {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        if (fn == nullptr) fail(std::string("the library has no ") + name);
    }
    void *handle = nullptr;
    decltype(&ifdb_liaInitialize) initialize = nullptr;
    decltype(&ifdb_liaDestroy) destroy = nullptr;
    decltype(&ifdb_liaPBookOpen) pbook_open = nullptr;
    decltype(&ifdb_liaPBookEntryGet) pbook_get = nullptr;
    decltype(&ifdb_liaMissedCallslistReadByIndex) missed = nullptr;
    decltype(&ifdb_liaInternalNameslistReadByIndex) names = nullptr;
    decltype(&ifdb_liaResetInhomeDevicelist) reset_inhome = nullptr;
};

constexpr int kWindow = 7;
constexpr std::size_t kBuffer = 4096;

void exec(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail("statement failed: " + std::string(error != nullptr ? error : "?"));
}

// The database of an operation: the schema, the op's rows, and the indexes of the form.
void make(const std::string &op, const std::string &form, const char *path, Library &lib, int calls) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) fail(std::string("cannot create ") + path);
    exec(db, dectlia::schema::kSql);
    if (op == "pbread" || op == "pbread_end")
        exec(db, book(true));
    else if (op == "clist" || op == "session")
        exec(db, calls_fill(op == "clist" ? calls : 99));
    else if (op == "inames")
        exec(db, devices());
    else
        fail("unknown operation " + op);
    if (form == "plain")
        exec(db, "DROP INDEX idx_pbook_home; DROP INDEX idx_pbook_office; DROP INDEX idx_pbook_mobile; "
                 "DROP INDEX idx_pbook_order;");
    else if (form != "idx")
        fail("unknown form " + form);
    sqlite3_close(db);
    if (op == "inames" || op == "session") {
        // The default in-home installation, with one more intercom phone on screen.
        if (lib.initialize(path) != 0) fail("the library cannot open the database");
        Quiet quiet;
        lib.reset_inhome();
        lib.destroy();
        sqlite3_open(path, &db);
        exec(db, "INSERT INTO tbl_inhomedev VALUES(NULL, 'f40', 'PHONE', 'T\xc3\xbcrsprechstelle Garten', 'd5', "
                 "'yes', 'yes', 'no')");
        sqlite3_close(db);
    }
}

// Every row of every table, after the run (a read that marks calls as read changes rows).
void add_database(Sum &sum, const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) fail("cannot reopen the database");
    for (const char *table : {"tbl_pbook", "tbl_clist", "tbl_dectdev", "tbl_inhomedev"}) {
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
        if (!add_rows(sum, db, sql.c_str())) fail("cannot read " + sql);
    }
    sqlite3_close(db);
}

// The reads as the library does them.
struct LibReads {
    Library &lib;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBuffer);
    LibReads(Library &l, const char *path) : lib(l) {
        if (lib.initialize(path) != 0) fail("the library cannot open the database");
    }
    ~LibReads() { lib.destroy(); }
    void pbook(int start, Sum &sum) {
        std::fill(buffer.begin(), buffer.end(), 0);
        ListAccessParam param{};
        param.u8_StartIndex = static_cast<uint8_t>(start);
        param.u8_EndIndex = static_cast<uint8_t>(start + kWindow - 1);
        param.pu8_Data = buffer.data();
        lib.pbook_get(1, &param);
        sum.add(param.u8_EntryNum);
        sum.add(buffer.data(), buffer.size());
    }
    void clist(Sum &sum) {
        std::fill(buffer.begin(), buffer.end(), 0);
        int count = 0;
        sum.add(lib.missed(1, 1, 5, buffer.data(), 0, &count));
        sum.add(count);
        sum.add(buffer.data(), buffer.size());
    }
    void names(Sum &sum) {
        std::fill(buffer.begin(), buffer.end(), 0);
        int count = 0;
        sum.add(lib.names(1, 1, 10, buffer.data(), 0, &count, 1));
        sum.add(count);
        sum.add(buffer.data(), buffer.size());
    }
    void open_pbook() { lib.pbook_open(1, nullptr); }
};

// The same reads on plain SQLite.
struct RawReads {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBuffer);
    Connection conn;
    PhonebookRead book;
    CallsRead calls;
    sqlite3_stmt *devices, *phones;
    explicit RawReads(const char *path)
        : conn(path), book(conn), calls(conn), devices(conn.prepare(kDevicesSql)), phones(conn.prepare(kPhonesSql)) {}
    ~RawReads() {
        sqlite3_finalize(devices);
        sqlite3_finalize(phones);
    }
    void pbook(int start, Sum &sum) {
        std::fill(buffer.begin(), buffer.end(), 0);
        sum.add(book.read(start, start + kWindow - 1, buffer.data()));
        sum.add(buffer.data(), buffer.size());
    }
    void clist(Sum &sum) {
        std::fill(buffer.begin(), buffer.end(), 0);
        int count = 0;
        sum.add(calls.read(1, 5, buffer.data(), count));
        sum.add(count);
        sum.add(buffer.data(), buffer.size());
    }
    void names(Sum &sum) {
        std::fill(buffer.begin(), buffer.end(), 0);
        int count = 0;
        sum.add(internal_names(devices, phones, buffer.data(), count));
        sum.add(count);
        sum.add(buffer.data(), buffer.size());
    }
    void open_pbook() {}
};

template <typename Reads>
void run(Reads &reads, const std::string &op, int n, Sum &sum) {
    Quiet quiet;  // the trace lines of both ways go to /dev/null
    if (op == "session") {
        reads.open_pbook();
        reads.pbook(1, sum);
        reads.pbook(240, sum);
        reads.clist(sum);
        reads.names(sum);
        return;
    }
    if (op == "pbread" || op == "pbread_end") reads.open_pbook();
    for (int i = 0; i < n; ++i) {
        if (op == "pbread")
            reads.pbook(1, sum);
        else if (op == "pbread_end")
            reads.pbook(240, sum);
        else if (op == "clist")
            reads.clist(sum);
        else if (op == "inames")
            reads.names(sum);
        else
            fail("unknown operation " + op);
    }
}

}  // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    tzset();
    if (command == "make" && (argc == 6 || argc == 7)) {
        Library lib(argv[5]);
        make(argv[2], argv[3], argv[4], lib, argc == 7 ? std::atoi(argv[6]) : 99);
        return 0;
    }
    if (command != "run" || argc != 7) {
        std::fprintf(stderr, "usage: readcost make OP FORM DB LIB [CALLS] | readcost run MODE OP DB N LIB\n");
        return 2;
    }
    const std::string mode = argv[2], op = argv[3];
    const char *path = argv[4];
    const int n = std::atoi(argv[5]);
    Library lib(argv[6]);
    Sum sum;
    if (mode == "lib") {
        LibReads reads(lib, path);
        run(reads, op, n, sum);
    } else if (mode == "raw") {
        RawReads reads(path);
        run(reads, op, n, sum);
    } else {
        fail("unknown mode " + mode);
    }
    add_database(sum, path);
    std::printf("sqlite=%s sum=%016llx\n", sqlite3_libversion(), static_cast<unsigned long long>(sum.h));
    return 0;
}
