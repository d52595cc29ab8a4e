// errors.cpp - SQLite's result codes worded for a user.
#include "errors.hpp"

#include <sqlite3.h>

#include "dectlia.h"
#include "locks.hpp"

namespace liactl {

std::string explain(const std::string &path, int code, const std::string &message, bool hint) {
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: {
            const std::string who = lock_holder(path);
            return path + ": locked by another process for more than " + std::to_string(IFDB_BUSY_TIMEOUT_MS / 1000) +
                   " s" + (who.empty() ? "" : "; " + who);
        }
        case SQLITE_READONLY: return "cannot write " + path + ": read-only";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return path + " is damaged: " + message + (hint ? " (liactl check tells more)" : "");
        case SQLITE_FULL: return "cannot write " + path + ": the disk is full";
        case SQLITE_IOERR: return path + ": input/output error: " + message;
        default: return path + ": " + message;
    }
}

}  // namespace liactl
