// errors.hpp - what went wrong on the library's connection, said for a user: a lock with the
// process that holds it, a read-only, full or damaged file named as such.
#pragma once

#include <string>

namespace liactl {

// The line for SQLite's result `code` and error `message` on the database `path`. `hint` adds
// "(liactl check tells more)" to a damaged file's line.
std::string explain(const std::string &path, int code, const std::string &message, bool hint = true);

}  // namespace liactl
