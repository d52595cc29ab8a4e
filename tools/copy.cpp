// copy.cpp - SQLite's online backup of a whole database, and its integrity check.
#include "copy.hpp"

#include <sqlite3.h>

#include "errors.hpp"
#include "report.hpp"

namespace liactl {

void copy_database(sqlite3 *from, sqlite3 *to, const std::string &from_name, const std::string &to_name) {
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr)
        throw Failure(explain(to_name.empty() ? from_name : to_name, sqlite3_errcode(to), sqlite3_errmsg(to)));
    // All pages in one step: one read transaction of the source, so no write of another process
    // falls between two pages.
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped == SQLITE_DONE) return;
    // The step's error is the source's when the source's connection holds one, else the
    // destination's.
    const int from_code = sqlite3_errcode(from);
    if (from_code != SQLITE_OK && from_code != SQLITE_DONE && from_code != SQLITE_ROW)
        throw Failure(explain(from_name, from_code, sqlite3_errmsg(from)));
    const std::string &name = to_name.empty() ? from_name : to_name;
    throw Failure(explain(name, stepped, sqlite3_errstr(stepped)));
}

std::string integrity_problem(sqlite3 *db) {
    std::string first;
    char *error = nullptr;
    const int code = sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void *arg, int n, char **values, char **) {
            auto &found = *static_cast<std::string *>(arg);
            if (found.empty() && n > 0) found = values[0] ? values[0] : "";
            return 0;
        },
        &first, &error);
    if (code != SQLITE_OK) first = error ? error : sqlite3_errstr(code);
    sqlite3_free(error);
    return first == "ok" ? std::string() : first;
}

}  // namespace liactl
