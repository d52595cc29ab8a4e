// database.cpp - opening and closing the library's connection for a command, its error state
// said for a user, and the tool's own statements and transactions on it.
#include "database.hpp"

#include <sys/stat.h>

#include <sqlite3.h>

#include <algorithm>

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

}  // namespace

Database::Database(const std::string &path, const Tables &tables, Access access, bool trace)
    : path_(path), trace_(trace) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw Failure(path + ": no such file");
    if (!S_ISREG(st.st_mode)) throw Failure(path + ": not a database file");
    if (access == Access::kWrite) need_writable(path);
    LibraryOutput output = quiet();
    if (ifdb_liaInitialize(path.c_str()) != 0) {
        ifdb_liaDestroy();
        throw Failure(path + ": cannot be opened");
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
    return explain(path_, code, sqlite3_errmsg(pdb_mgnt), hint);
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
    db_.exec("ROLLBACK", nullptr, nullptr, what);
}

}  // namespace liactl
