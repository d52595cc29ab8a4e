// errors.hpp - what went wrong on the library's connection, said for a user: a lock with the
// process that holds it, a read-only, full or damaged file named as such.
#pragma once

#include <string>

namespace liactl {

// The line for SQLite's result `code` and error `message` on the database `path`. `hint` adds
// "(liactl check tells more)" to a damaged file's line. `system_error` is the errno of the
// failed system call, when known (sqlite3_system_errno): an input/output error of a full disk
// is said to be one.
std::string explain(const std::string &path, int code, const std::string &message, bool hint = true,
                    int system_error = 0);
// The same for an error known only by SQLite's message (an executor's "Error: ..." line).
std::string explain_message(const std::string &path, const std::string &message, bool hint = true);

}  // namespace liactl
