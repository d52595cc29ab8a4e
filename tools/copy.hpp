// copy.hpp - whole databases copied by SQLite's online backup (every table, every handset's
// access rights), and SQLite's integrity check of a copy: for liactl backup and restore, dry
// runs and the self-test on a copy.
#pragma once

#include <string>

struct sqlite3;

namespace liactl {

// Copies the main database of `from` into `to`, replacing what `to` held, in one read
// transaction of `from`: the copy is whole and consistent while another process writes the
// file. Fails with one line naming the file `from_name`, or `to_name` for a failed write.
void copy_database(sqlite3 *from, sqlite3 *to, const std::string &from_name, const std::string &to_name = "");

// SQLite's integrity check of the main database of `db`: empty when it says "ok", else the
// first problem it names (or why it could not run).
std::string integrity_problem(sqlite3 *db);

}  // namespace liactl
