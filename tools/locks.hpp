// locks.hpp - which lock another process holds on a database file, for the lines that say why
// a file is busy (liactl check, a command that waited too long).
#pragma once

#include <string>

namespace liactl {

// Who holds a lock on the database file and of which kind ("process 12 holds a reserved lock:
// ..."), or "" when no other process holds one. Reads the byte-range locks of the file (of its
// -shm in WAL mode) only; the files are opened for reading and never locked.
std::string lock_holder(const std::string &path);

}  // namespace liactl
