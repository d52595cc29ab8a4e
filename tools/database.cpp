// database.cpp - opening and closing the library's connection for a command, its error state
// said for a user, and the tool's own statements and transactions on it.
#include "database.hpp"

#include <sys/stat.h>

#include <sqlite3.h>

#include <algorithm>

#include "copy.hpp"
#include "errors.hpp"
#include "files.hpp"
#include "report.hpp"
#include "table_check.hpp"

namespace liactl {

const Tables kAllTables(std::begin(schema::kTables), std::end(schema::kTables));

namespace {

// Fails with the first problem of the verdicts, which the check of an open connection gave:
// the connection's own error, or the table that is missing or not as the library reads it.
void refuse_tables(const std::string &path, const std::vector<TableVerdict> &verdicts) {
    const bool none = std::all_of(verdicts.begin(), verdicts.end(), [](const TableVerdict &v) {
        return v.problems.size() == 1 && v.problems[0] == "missing";
    });
    for (const TableVerdict &verdict : verdicts) {
        if (verdict.problems.empty()) continue;
        if (verdict.error) throw Failure(*verdict.error);
        if (none) throw Failure(path + " is not a management database: it has no table " + verdict.table);
        throw Failure(path + ": " + verdict.table + " " + verdict.problems[0] + " (liactl check tells more)");
    }
}

// A connection as the library's statements need it: double-quoted literals taken as literals,
// and the library's wait for another process's lock.
sqlite3 *open_as_library(const std::string &path, int flags) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS);
    return db;
}

// True when SQLite could not begin a read of the file without writing beside it: a WAL file
// whose -shm cannot be made or grown (a read-only folder, a full disk), or a file with a hot
// journal to roll back.
bool needs_a_write(int code) {
    return code == SQLITE_CANTOPEN || (code & 0xFF) == SQLITE_READONLY || code == SQLITE_IOERR_SHMOPEN ||
           code == SQLITE_IOERR_SHMSIZE;
}

}  // namespace

// The read-only connection of a read. SQLite reads a file read-only without writing it, but it
// cannot begin a read where that needs a file written beside it: the -shm of a WAL file in a
// folder it cannot write or on a full disk, or the rollback of a journal a crashed writer left. No process has
// such a file open in WAL mode (an open WAL connection keeps its -shm), and none writes it while
// its journal is hot: the read goes to a copy of the file and its journal in a scratch folder,
// where SQLite makes what it needs and the user's file stays as it was. The first statement
// takes no wait, so that a locked file waits once, in the statements that follow.
sqlite3 *Database::open_read_only(const std::string &path) {
    sqlite3 *db = open_as_library(path, SQLITE_OPEN_READONLY);
    if (db == nullptr) return nullptr;
    sqlite3_busy_timeout(db, 0);
    const int code = sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS);
    if (!needs_a_write(sqlite3_extended_errcode(db)) || code == SQLITE_OK) return db;
    sqlite3_close(db);
    copy_.emplace();
    const std::string copy = copy_->file("mgnt.db");
    copy_file(path, copy);
    for (const char *journal : {"-wal", "-journal", "-shm"}) {
        const std::string beside = copy_->file(std::string("mgnt.db") + journal);  // removed with the folder
        if (std::string(journal) != "-shm" && exists(path + journal)) copy_file(path + journal, beside);
    }
    return open_as_library(copy, SQLITE_OPEN_READWRITE);
}

Database::Database(const std::string &path, const Tables &tables, Access access, bool trace)
    : path_(path), trace_(trace) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw Failure(path + ": no such file");
    if (!S_ISREG(st.st_mode)) throw Failure(path + ": not a database file");
    if (access == Access::kWrite) need_writable(path);
    LibraryOutput output = quiet();
    if (access == Access::kWrite) {
        if (ifdb_liaInitialize(path.c_str()) != 0) {
            ifdb_liaDestroy();
            throw Failure(path + ": cannot be opened");
        }
    } else {
        // The library works on whatever connection pdb_mgnt holds, and closes it at the end.
        ifdb_liaDestroy();
        pdb_mgnt = open_read_only(path);
        if (pdb_mgnt == nullptr) throw Failure(path + ": cannot be opened");
        if (access == Access::kCopy) {
            sqlite3 *file = pdb_mgnt;
            pdb_mgnt = open_as_library(":memory:", SQLITE_OPEN_READWRITE);
            if (pdb_mgnt == nullptr) {
                sqlite3_close(file);
                throw Failure(path + ": cannot be copied: out of memory");
            }
            try {
                copy_database(file, pdb_mgnt, path);
            } catch (...) {
                sqlite3_close(file);
                ifdb_liaDestroy();
                throw;
            }
            sqlite3_close(file);
        }
    }
    try {
        refuse_tables(path, check_tables(*this, tables));
    } catch (...) {
        ifdb_liaDestroy();
        throw;
    }
}

Database::~Database() {
    LibraryOutput output = quiet();
    ifdb_liaDestroy();
}

std::optional<std::string> Database::error(bool hint) const {
    if (pdb_mgnt == nullptr) return std::nullopt;
    const int code = sqlite3_errcode(pdb_mgnt);
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return std::nullopt;
    return explain(path_, code, sqlite3_errmsg(pdb_mgnt), hint, sqlite3_system_errno(pdb_mgnt));
}

void Database::check() const {
    if (const auto why = error()) throw Failure(*why);
}

void Database::fail(const std::string &what, const std::string &printed) const {
    check();
    const std::string line = last_error_line(printed);
    throw Failure(what + (line.empty() ? "" : ": " + line));
}

void Database::exec(const char *sql, ifdb_RowCallback rows, void *arg, const std::string &what) const {
    LibraryOutput output = quiet();
    const int ok = _ifdb_liaSQLCommandExec(sql, rows, arg);
    const std::string printed = output.stop();
    if (!ok) fail(what, printed);
}

Transaction::Transaction(const Database &db, const char *begin, const std::string &what) : db_(db) {
    db_.exec(begin, nullptr, nullptr, what);
    open_ = true;
}

Transaction::~Transaction() {
    if (!open_) return;
    LibraryOutput output = db_.quiet();
    _ifdb_liaSQLCommandExec("ROLLBACK", nullptr, nullptr);
}

void Transaction::commit(const std::string &what) {
    db_.exec("COMMIT", nullptr, nullptr, what);  // a failed COMMIT leaves the guard to roll back
    open_ = false;
}

void Transaction::rollback(const std::string &what) {
    open_ = false;
    // A statement that failed for a full disk or memory may have rolled the transaction back
    // already: then there is nothing left to undo.
    if (pdb_mgnt != nullptr && sqlite3_get_autocommit(pdb_mgnt) != 0) return;
    db_.exec("ROLLBACK", nullptr, nullptr, what);
}

}  // namespace liactl
