// writecost.cpp - one measured run of a write for bench/readcost.sh: an operation done N times,
// either by the library (loaded with dlopen and called by name, as the host calls it) or by the
// same change on plain SQLite at its best (statements prepared once, bound, the least SQL that
// gives the same outputs, rows and commits, synchronous as the library sets it, the same trace
// lines printed). Before each operation the rows it starts from are put back on the same
// connection (a warm cache, as in a running host); only the operation itself is counted, between
// callgrind's client requests. It prints a sum of every output and of the rows afterwards and the
// commits the operations made, so that the two ways can be checked equal, and with `pages` the
// pages each way writes.
//
//   writecost make calls N DB            a caller list of N calls, IDs 1..N in time order
//   writecost make book N DB             a phonebook of N entries, all of handset 1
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
#include <vector>

#include "bench_db.hpp"
#include "cost_sum.hpp"
#include "plain_reads.hpp"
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
        look(store, "ifdb_liaAddCallerListEntry");
        look(pbook_open, "ifdb_liaPBookOpen");
        look(pbook_get, "ifdb_liaPBookEntryGet");
        look(pbook_add, "ifdb_liaPBookEntryAdd");
        look(pbook_copy, "ifdb_liaPBookCopy");
        look(pbook_share, "ifdb_liaPBookUpdate");
        look(pbook_search, "ifdb_liaPBookEntryBeginningWithLetterSearch");
        look(pbook_delete, "ifdb_liaPBookEntryDelete");
        db = static_cast<sqlite3 **>(dlsym(handle, "pdb_mgnt"));
        if (db == nullptr) fail("the library has no pdb_mgnt");
    }
    template <typename Fn>
    void look(Fn &fn, const char *name) {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        if (fn == nullptr) fail(std::string("the library has no ") + name);
    }
    void *handle = nullptr;
    decltype(&ifdb_liaInitialize) initialize = nullptr;
    decltype(&ifdb_liaDestroy) destroy = nullptr;
    decltype(&ifdb_liaDeleteCallerListEntry) delete_entry = nullptr;
    decltype(&ifdb_liaDeleteCallerListAll) delete_all = nullptr;
    decltype(&ifdb_liaAddCallerListEntry) store = nullptr;
    decltype(&ifdb_liaPBookOpen) pbook_open = nullptr;
    decltype(&ifdb_liaPBookEntryGet) pbook_get = nullptr;
    decltype(&ifdb_liaPBookEntryAdd) pbook_add = nullptr;
    decltype(&ifdb_liaPBookCopy) pbook_copy = nullptr;
    decltype(&ifdb_liaPBookUpdate) pbook_share = nullptr;
    decltype(&ifdb_liaPBookEntryBeginningWithLetterSearch) pbook_search = nullptr;
    decltype(&ifdb_liaPBookEntryDelete) pbook_delete = nullptr;
    sqlite3 **db = nullptr;
};

void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        fail(std::string("statement failed: ") + (error != nullptr ? error : "?") + ": " + sql);
}

// ---- the databases -------------------------------------------------------------------------

// The calls: one a minute, of the four types in turn, half of them read; or the phonebook of
// plain_reads.hpp's book() cut to N entries (ids 1..N, all of handset 1, every third shared with
// handset 2), with the schema's indexes. The rows each operation starts from are kept in a table
// of their own and put back from it.
void make(const std::string &kind, int n, const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) fail(std::string("cannot create ") + path);
    exec(db, dectlia::schema::kSql);
    std::string fill;
    if (kind == "calls") {
        fill = "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
               ") INSERT INTO tbl_clist(ID,TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT i, 1700000000 + "
               "60 * i, printf('0301%07d', i), 'HS1', i % 2, 1 + i % 4 FROM k;";
    } else if (kind == "book") {
        if (n > 0) fill = book(true, n);
    } else {
        fail("unknown kind " + kind);
    }
    fill += "CREATE TABLE bench_calls AS SELECT * FROM tbl_clist; CREATE TABLE bench_pbook AS SELECT * FROM tbl_pbook;";
    exec(db, fill.c_str());
    sqlite3_close(db);
}

constexpr const char *kRestoreCalls =
    "BEGIN; DELETE FROM tbl_clist; INSERT INTO tbl_clist SELECT * FROM bench_calls; COMMIT";
constexpr const char *kRestoreBook =
    "BEGIN; DELETE FROM tbl_pbook; INSERT INTO tbl_pbook SELECT * FROM bench_pbook; COMMIT";

// ---- the operations --------------------------------------------------------------------------

// A call of the all-calls list by its position (1 the newest), a whole type or every call; a
// call stored; and the phonebook writes of handset 1: an add, the whole-phonebook copy (to
// handsets 2 and 3) and share (with handset 4), the letter search (j), and the delete of an own
// and of a shared entry of the window the handset shows.
struct Op {
    const char *name;
    enum Kind { Position, Type, All, Store, Add, Copy, Share, Search, Delete, DeleteShared } kind;
    bool book() const { return kind >= Add; }
};
constexpr Op kOps[] = {{"newest", Op::Position}, {"middle", Op::Position}, {"oldest", Op::Position},
                       {"type", Op::Type},       {"all", Op::All},         {"store", Op::Store},
                       {"add", Op::Add},         {"copy", Op::Copy},       {"share", Op::Share},
                       {"search", Op::Search},   {"delete", Op::Delete},   {"delete_shared", Op::DeleteShared}};

const Op &op_named(const std::string &name) {
    for (const Op &op : kOps)
        if (name == op.name) return op;
    fail("unknown operation " + name);
}

constexpr int kHandset = 1;
constexpr std::size_t kBuffer = 4096;

// The requests, field records as the host hands them in.
constexpr std::uint8_t kAddRequest[] = "\x17Weber\0\x18"
                                       "Eva\0\x15"
                                       "01719876543\0";
constexpr std::uint8_t kCopyRequest[] = "\x2E"
                                        "23\0";
constexpr std::uint8_t kShareRequest[] = "\x2E"
                                         "4\0";
constexpr char kSearchLetter = 'j';

// The call stored: a new missed call.
st_liaCallerListEntry stored_call() {
    st_liaCallerListEntry entry{};
    entry.u8_Validity = '0';
    entry.u32_Type = CLIST_TYPE_MISSED;
    std::strcpy(entry.sz_Device, "HS1");
    entry.psz_CallerId = "03019876543";
    entry.u32_Date = 1800000000u;
    return entry;
}

// What the operations start from, read from the rows before the first one: the caller-list
// position a delete removes, and the position of handset 1's window (1..7) that a phonebook
// delete removes (the first own entry, or the first shared one).
struct Start {
    int position = 0;
};

int count_of(sqlite3 *db, const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (n < 0) fail(std::string("cannot read ") + sql);
    return n;
}

Start start_of(sqlite3 *db, const Op &op) {
    Start start;
    if (op.kind == Op::Position) {
        const int calls = count_of(db, "SELECT count(*) FROM bench_calls");
        start.position = std::strcmp(op.name, "newest") == 0   ? 1
                         : std::strcmp(op.name, "middle") == 0 ? (calls + 1) / 2
                                                               : calls;
    } else if (op.kind == Op::Delete || op.kind == Op::DeleteShared) {
        start.position = count_of(db, op.kind == Op::Delete
                                          ? "SELECT min(p) FROM (SELECT ACCRIGHTS, row_number() OVER (ORDER BY LNAME "
                                            "COLLATE NOCASE, FNAME, ID) AS p FROM bench_pbook WHERE ACCRIGHTS LIKE "
                                            "'%1%') WHERE p <= 7 AND ACCRIGHTS = '1'"
                                          : "SELECT min(p) FROM (SELECT ACCRIGHTS, row_number() OVER (ORDER BY LNAME "
                                            "COLLATE NOCASE, FNAME, ID) AS p FROM bench_pbook WHERE ACCRIGHTS LIKE "
                                            "'%1%') WHERE p <= 7 AND ACCRIGHTS = '12'");
        if (start.position == 0) fail("the phonebook's window has no entry to delete");
    }
    return start;
}

void add_param(Sum &sum, const ListAccessParam &p) {
    const std::uint8_t fields[] = {p.u8_EntryNum, p.u8_StartIndex, p.u8_EndIndex,
                                   p.u8_EntryId,  p.u8_Position,   p.u8_Result};
    sum.add(fields, sizeof fields);
    sum.add(p.u16_DataLen);
}

// The parameter record of an operation that hands the library a request (add, copy, share) or
// a search letter, the same for both sides.
void set_request(const Op &op, ListAccessParam &param, std::vector<std::uint8_t> &request,
                 std::vector<std::uint8_t> &buffer) {
    auto request_of = [&](const std::uint8_t *data, std::size_t n) {
        std::memcpy(request.data(), data, n);
        param.pu8_Data = request.data();
    };
    if (op.kind == Op::Add) request_of(kAddRequest, sizeof kAddRequest);
    if (op.kind == Op::Copy) request_of(kCopyRequest, sizeof kCopyRequest);
    if (op.kind == Op::Share) request_of(kShareRequest, sizeof kShareRequest);
    if (op.kind == Op::Search) {
        param.u8_FieldId = IFDB_FIELD_LAST_NAME;
        param.sz_SearchText[0] = kSearchLetter;
        param.pu8_Data = buffer.data();
    }
}

// The operations as the library does them.
struct LibWrites {
    Library &lib;
    std::vector<std::uint8_t> request = std::vector<std::uint8_t>(256), buffer = std::vector<std::uint8_t>(kBuffer);
    ListAccessParam param{};
    LibWrites(Library &l, const char *path) : lib(l) {
        if (lib.initialize(path) != 0) fail("the library cannot open the database");
    }
    ~LibWrites() { lib.destroy(); }
    sqlite3 *db() const { return *lib.db; }

    // Uncounted: the state the handset is in before the operation.
    void before(const Op &op) {
        std::fill(buffer.begin(), buffer.end(), 0);
        param = ListAccessParam{};
        if (op.kind == Op::Delete || op.kind == Op::DeleteShared) {
            std::uint8_t count = 0;
            lib.pbook_open(kHandset, &count);
            param.u8_StartIndex = 1;
            param.u8_EndIndex = 7;
            param.pu8_Data = buffer.data();
            lib.pbook_get(kHandset, &param);
            param = ListAccessParam{};
        }
        set_request(op, param, request, buffer);
    }

    int run(const Op &op, const Start &start) {
        switch (op.kind) {
            case Op::Position: return lib.delete_entry(start.position, CLIST_DELETE_ALL);
            case Op::Type: return lib.delete_all(CLIST_TYPE_MISSED);
            case Op::All: return lib.delete_all(CLIST_DELETE_ALL);
            case Op::Store: {
                const st_liaCallerListEntry entry = stored_call();
                return lib.store(&entry);
            }
            case Op::Add: lib.pbook_add(kHandset, &param); return 0;
            case Op::Copy: lib.pbook_copy(kHandset, &param); return 0;
            case Op::Share: lib.pbook_share(kHandset, &param); return 0;
            case Op::Search: return lib.pbook_search(kHandset, &param);
            case Op::Delete:
            case Op::DeleteShared: return lib.pbook_delete(kHandset, start.position);
        }
        return -1;
    }
};

// Field record reading, as the host's requests are written: [id][text][0x00] ... 0x00.
template <std::size_t N>
const std::uint8_t *take(const std::uint8_t *at, char (&dest)[N]) {
    std::size_t n = 0;
    for (++at; *at != 0; ++at)
        if (n < N - 1) dest[n++] = static_cast<char>(*at);
    dest[n] = '\0';
    return at + 1;
}

// The same changes on plain SQLite.
struct RawWrites {
    sqlite3 *conn = nullptr;
    std::vector<sqlite3_stmt *> stmts;
    sqlite3_stmt *begin, *commit, *pick, *remove, *shift, *remove_type, *number, *remove_all, *store, *max_id, *insert,
        *count_before, *count, *append, *walk, *rights, *remove_entry, *write_rights;
    std::vector<std::uint8_t> request = std::vector<std::uint8_t>(256), buffer = std::vector<std::uint8_t>(kBuffer);
    ListAccessParam param{};
    int view[7] = {};  // the ids of the window the handset shows, positions 1..7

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
        store = prepare("INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES(?1,?2,?3,?4,?5)");
        max_id = prepare("SELECT max(ID) FROM tbl_pbook");
        insert = prepare("INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        count_before = prepare("SELECT count(*), count(*) FILTER (WHERE (LNAME COLLATE NOCASE, FNAME, ID) < (?2, ?3, "
                               "?4)) FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || '%'");
        count = prepare("SELECT count(*) FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || '%'");
        append = prepare("UPDATE tbl_pbook SET ACCRIGHTS = ACCRIGHTS || ?2 WHERE ACCRIGHTS LIKE '%' || ?1 || '%' AND "
                         "instr(ACCRIGHTS, ?2) = 0");
        walk = prepare("SELECT ID, LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || "
                       "'%' ORDER BY LNAME COLLATE NOCASE, FNAME, ID");
        rights = prepare("SELECT ACCRIGHTS FROM tbl_pbook WHERE ID = ?1");
        remove_entry = prepare("DELETE FROM tbl_pbook WHERE ID = ?1");
        write_rights = prepare("UPDATE tbl_pbook SET ACCRIGHTS = ?2 WHERE ID = ?1");
    }
    ~RawWrites() {
        for (sqlite3_stmt *s : stmts) sqlite3_finalize(s);
        sqlite3_close(conn);
    }
    sqlite3 *db() const { return conn; }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(conn, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(std::string("cannot prepare ") + sql + ": " + sqlite3_errmsg(conn));
        stmts.push_back(stmt);
        return stmt;
    }
    static void done(sqlite3_stmt *stmt) {
        if (sqlite3_step(stmt) != SQLITE_DONE) fail("a plain statement failed");
        sqlite3_reset(stmt);
    }
    static const char *text(sqlite3_stmt *stmt, int column) {
        const unsigned char *t = sqlite3_column_text(stmt, column);
        return t != nullptr ? reinterpret_cast<const char *>(t) : "";
    }

    void before(const Op &op) {
        std::fill(buffer.begin(), buffer.end(), 0);
        param = ListAccessParam{};
        if (op.kind == Op::Delete || op.kind == Op::DeleteShared) {
            // The window 1..7 the handset was shown.
            sqlite3_bind_int(walk, 1, kHandset);
            for (int &id : view) id = sqlite3_step(walk) == SQLITE_ROW ? sqlite3_column_int(walk, 0) : 0;
            sqlite3_reset(walk);
        }
        set_request(op, param, request, buffer);
    }

    int run(const Op &op, const Start &start) {
        switch (op.kind) {
            case Op::Position:
            case Op::Type:
            case Op::All: delete_calls(op, start.position); return 1;
            case Op::Store: store_call(); return 1;
            case Op::Add: add(); return 0;
            case Op::Copy:
            case Op::Share: share(); return 0;
            case Op::Search: return search();
            case Op::Delete:
            case Op::DeleteShared: return delete_entry(start.position);
        }
        return -1;
    }

    // The delete and the IDs above the deleted one moved down by one, or, after a delete of a
    // whole type, each call numbered by its place in the ID order; with the library's line.
    void delete_calls(const Op &op, int position) {
        if (op.kind == Op::Position)
            std::printf(
                "Delete caller List command = DELETE FROM tbl_clist WHERE ID in ( SELECT ID FROM tbl_clist ORDER "
                "BY TDATE DESC limit 1 offset %d)\n",
                position - 1);
        else if (op.kind == Op::Type)
            std::printf("Delete caller List all command = delete from tbl_clist WHERE TYPE=\"%d\"\n",
                        CLIST_TYPE_MISSED);
        else
            std::printf("Delete caller List all command = delete from tbl_clist\n");
        if (op.kind == Op::All) {
            done(remove_all);  // nothing is left to number
            return;
        }
        done(begin);
        if (op.kind == Op::Position) {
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
        } else {
            sqlite3_bind_int(remove_type, 1, CLIST_TYPE_MISSED);
            done(remove_type);
            done(number);
        }
        done(commit);
    }

    // The insert, with the library's line.
    void store_call() {
        const st_liaCallerListEntry e = stored_call();
        char date[16];
        std::snprintf(date, sizeof date, "%u", e.u32_Date);
        const int validity = e.u8_Validity - '0';
        std::fprintf(stderr,
                     "dectlia/ifdb_lia_clist: Add Caller List: , INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,"
                     "TYPE) VALUES('%s','%s','%s',%d,%u) (%d)\n",
                     date, e.psz_CallerId, e.sz_Device, validity, e.u32_Type, 1);
        sqlite3_bind_text(store, 1, date, -1, SQLITE_STATIC);
        sqlite3_bind_text(store, 2, e.psz_CallerId, -1, SQLITE_STATIC);
        sqlite3_bind_text(store, 3, e.sz_Device, -1, SQLITE_STATIC);
        sqlite3_bind_int(store, 4, validity);
        sqlite3_bind_int64(store, 5, e.u32_Type);
        done(store);
    }

    // The entry takes the next id (the book holds ids 1..N, below 200, and no view shows one
    // above them); then the handset's count and the entry's place in its list, in one walk.
    void add() {
        char lname[30] = "", fname[30] = "", home[30] = "", office[30] = "", mobile[50] = "";
        for (const std::uint8_t *at = param.pu8_Data; *at != 0;) {
            switch (*at) {
                case IFDB_FIELD_HOME: at = take(at, home); break;
                case IFDB_FIELD_OFFICE: at = take(at, office); break;
                case IFDB_FIELD_MOBILE: at = take(at, mobile); break;
                case IFDB_FIELD_LAST_NAME: at = take(at, lname); break;
                case IFDB_FIELD_FIRST_NAME: at = take(at, fname); break;
                default: {
                    char skipped[1];
                    at = take(at, skipped);
                }
            }
        }
        std::printf("Adding New Phone Book Entry [%s %s %s %s %s]\n", lname, fname, home, office, mobile);
        sqlite3_step(max_id);
        const int id = sqlite3_column_int(max_id, 0) + 1;
        sqlite3_reset(max_id);
        if (id > LIA_PBOOK_MAX_ENTRY_ID) fail("the plain add has no id below 200");
        const char rights[2] = {static_cast<char>('0' + kHandset), '\0'};
        sqlite3_bind_int(insert, 1, id);
        const char *values[] = {lname, fname, home, office, mobile, rights};
        for (int i = 0; i < 6; ++i) sqlite3_bind_text(insert, i + 2, values[i], -1, SQLITE_STATIC);
        param.u8_Result = sqlite3_step(insert) == SQLITE_DONE ? 1 : 0;
        sqlite3_reset(insert);
        param.u8_EntryId = static_cast<std::uint8_t>(id);
        sqlite3_bind_int(count_before, 1, kHandset);
        sqlite3_bind_text(count_before, 2, lname, -1, SQLITE_STATIC);
        sqlite3_bind_text(count_before, 3, fname, -1, SQLITE_STATIC);
        sqlite3_bind_int(count_before, 4, id);
        sqlite3_step(count_before);
        param.u8_EntryNum = static_cast<std::uint8_t>(sqlite3_column_int(count_before, 0));
        param.u8_Position = static_cast<std::uint8_t>(sqlite3_column_int(count_before, 1) + 1);
        sqlite3_reset(count_before);
    }

    // One update per handset digit to add (the rows hold digits only, fewer than eight) and the
    // handset's count, in one transaction.
    void share() {
        char rights[19] = "";
        for (const std::uint8_t *at = param.pu8_Data; *at != 0;) {
            if (*at == IFDB_FIELD_SHARE_ALL) {
                at = take(at, rights);
            } else {
                char skipped[1];
                at = take(at, skipped);
            }
        }
        done(begin);
        sqlite3_bind_int(count, 1, kHandset);
        sqlite3_step(count);
        const int entries = sqlite3_column_int(count, 0);
        sqlite3_reset(count);
        bool seen[10] = {};
        for (const char *c = rights; *c != '\0'; ++c) {
            if (*c < '1' || *c > '8' || seen[*c - '0']) continue;
            seen[*c - '0'] = true;
            sqlite3_bind_int(append, 1, kHandset);
            sqlite3_bind_text(append, 2, c, 1, SQLITE_STATIC);
            done(append);
        }
        done(commit);
        param.u8_EntryNum = static_cast<std::uint8_t>(entries);
        param.u8_Result = 1;
    }

    // One walk of the handset's list in its order: the first entry whose last name begins with
    // the letter (either case) and the six after it packed as the read packs them.
    int search() {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        const char letter = upper(param.sz_SearchText[0]);
        param.sz_SearchText[1] = '\0';
        sqlite3_bind_int(walk, 1, kHandset);
        int position = 0, start = 0, packed = 0, pos = 0;
        char last = 0;
        while (sqlite3_step(walk) == SQLITE_ROW) {
            ++position;
            const char *lname = text(walk, 1);
            if (start == 0) {
                if (upper(lname[0]) != letter) {
                    last = lname[0];
                    continue;
                }
                start = position;
            }
            uint8_t *data = param.pu8_Data;
            pos = put_field(data, pos, IFDB_FIELD_ENTRY, "", 0);
            pos = fit(data, pos, IFDB_FIELD_LAST_NAME, lname);
            pos = fit(data, pos, IFDB_FIELD_FIRST_NAME, text(walk, 2));
            for (int c = 3; c <= 5; ++c) {
                const char *number = text(walk, c);
                pos = put_field(data, pos, static_cast<uint8_t>(IFDB_FIELD_HOME + c - 3), number,
                                static_cast<int>(strnlen(number, 18)));
            }
            const bool flag = last == 0 || position == 1 || upper(lname[0]) != upper(last);
            if (flag) last = lname[0];
            pos = put_field(data, pos, IFDB_FIELD_NEW_LETTER, flag ? "1" : "0", 1);
            data[pos++] = 0x00;
            if (++packed == 7) break;
        }
        sqlite3_reset(walk);
        if (start == 0) {
            param.u8_EntryNum = 0;
            return 0;
        }
        param.u8_Position = static_cast<std::uint8_t>(start);
        param.u8_StartIndex = static_cast<std::uint8_t>(start);
        param.u8_EndIndex = static_cast<std::uint8_t>(start + 6);
        param.u8_EntryId = static_cast<std::uint8_t>(start + packed - 1);
        param.u8_EntryNum = static_cast<std::uint8_t>(packed);
        param.u16_DataLen = static_cast<std::uint16_t>(pos);
        param.u8_Result = 1;
        return 1;
    }
    static int fit(uint8_t *data, int pos, uint8_t id, const char *t) {
        const int n = static_cast<int>(strnlen(t, 19));
        if (n <= 18) return put_field(data, pos, id, t, n);
        pos = put_field(data, pos, id, t, 18);
        data[pos - 2] = 0x85;
        return pos;
    }

    // The id from the view, its access rights read, then the row deleted or the handset's digit
    // removed, with the library's lines.
    int delete_entry(int position) {
        std::fprintf(stderr, "%s: %s, %d (%d)\n", "dectlia/ifdb_lia_pbook", "From entry index: position", position, 1);
        std::fprintf(stderr, "%s: %s, %d (%d)\n", "dectlia/ifdb_lia_pbook", "Cash view", position - 1, 1);
        const int id = view[position - 1];
        sqlite3_bind_int(rights, 1, id);
        if (sqlite3_step(rights) != SQLITE_ROW) fail("no such entry");
        char held[9];
        std::snprintf(held, sizeof held, "%s", text(rights, 0));
        sqlite3_reset(rights);
        if (std::strlen(held) <= 1) {
            char shown[64];
            std::snprintf(shown, sizeof shown, "DELETE FROM tbl_pbook WHERE ID=%d", id);
            std::fprintf(stderr, "%s: %s = %s (%d)\n", "dectlia/ifdb_lia_pbook", "sz_SqlCmd", shown, 1);
            sqlite3_bind_int(remove_entry, 1, id);
            done(remove_entry);
            std::fprintf(stderr, "%s: %s, %d (%d)\n", "dectlia/ifdb_lia_pbook", "Deleted entry from DB", id, 1);
            return 1;
        }
        if (char *digit = std::strchr(held, '0' + kHandset)) std::memmove(digit, digit + 1, std::strlen(digit));
        sqlite3_bind_int(write_rights, 1, id);
        sqlite3_bind_text(write_rights, 2, held, -1, SQLITE_STATIC);
        done(write_rights);
        std::fprintf(stderr, "%s: %s (%d)\n", "dectlia/ifdb_lia_pbook",
                     "Deleted entry from access right reference counter", 1);
        return 1;
    }
};

// Commits on the connection while the operations run.
int g_commits = 0;
bool g_counting_commits = false;
int count_commit(void *) {
    if (g_counting_commits) ++g_commits;
    return 0;
}

template <typename Writes>
void restore(Writes &writes, const Op &op) {
    exec(writes.db(), op.book() ? kRestoreBook : kRestoreCalls);
    writes.before(op);
}

template <typename Writes>
void add_outputs(Sum &sum, Writes &writes, int result, const Op &op) {
    sum.add(result);
    add_param(sum, writes.param);
    if (op.kind == Op::Search) sum.add(writes.buffer.data(), writes.buffer.size());
}

template <typename Writes>
void measure(Writes &writes, const Op &op, int n, Sum &sum) {
    const Start start = start_of(writes.db(), op);
    sqlite3_commit_hook(writes.db(), count_commit, nullptr);
    Quiet quiet;  // the trace lines of both ways go to /dev/null
    for (int i = 0; i <= n; ++i) {
        restore(writes, op);
        g_counting_commits = true;
        if (i > 0) CALLGRIND_TOGGLE_COLLECT;  // the first one prepares the statements, uncounted
        const int result = writes.run(op, start);
        if (i > 0) CALLGRIND_TOGGLE_COLLECT;
        g_counting_commits = false;
        add_outputs(sum, writes, result, op);
    }
    sqlite3_commit_hook(writes.db(), nullptr, nullptr);
}

// Every row of the caller list and the phonebook, afterwards.
void add_database(Sum &sum, const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) fail("cannot reopen the database");
    for (const char *sql : {"SELECT * FROM tbl_clist ORDER BY ID", "SELECT * FROM tbl_pbook ORDER BY ID"}) {
        if (!add_rows(sum, db, sql)) fail(std::string("cannot run ") + sql);
    }
    sqlite3_close(db);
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

template <typename Writes>
void count_pages(Writes &writes, const Op &op, const char *way) {
    const Start start = start_of(writes.db(), op);
    {
        Quiet quiet;
        restore(writes, op);
        g_db_pages = g_journal_writes = 0;
        g_counting = true;
        writes.run(op, start);
        g_counting = false;
    }
    std::printf("%s db_pages=%ld journal_writes=%ld\n", way, g_db_pages, g_journal_writes);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 5) {
        make(argv[2], std::atoi(argv[3]), argv[4]);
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
            Sum rows;
            add_database(rows, path.c_str());
            std::printf("%s sum=%016llx\n", way, static_cast<unsigned long long>(rows.h));
        }
        return 0;
    }
    if (command != "run" || argc != 7) {
        std::fprintf(stderr, "usage: writecost make calls|book N DB | writecost run MODE OP DB N LIB | "
                             "writecost pages OP DB LIB\n");
        return 2;
    }
    const std::string mode = argv[2];
    const Op &op = op_named(argv[3]);
    const char *path = argv[4];
    const int n = std::atoi(argv[5]);
    Library lib(argv[6]);  // loaded in both modes, so that both run the same SQLite
    Sum sum;
    if (mode == "lib") {
        LibWrites writes(lib, path);
        measure(writes, op, n, sum);
    } else if (mode == "raw") {
        RawWrites writes(path);
        measure(writes, op, n, sum);
    } else {
        fail("unknown mode " + mode);
    }
    add_database(sum, path);
    std::printf("sqlite=%s commits=%d sum=%016llx\n", sqlite3_libversion(), g_commits,
                static_cast<unsigned long long>(sum.h));
    return 0;
}
