// errors.cpp - SQLite's result codes worded for a user.
#include "errors.hpp"

#include <sqlite3.h>

#include <cerrno>

#include "dectlia.h"
#include "locks.hpp"

namespace liactl {

// Turns an SQLite result code, or only its message text, into one line that names the database
// path. explain_message finds the code whose sqlite3_errstr text equals the message and hands it
// to explain, so both ways in word the same error alike.
std::string explain(const std::string &path, int code, const std::string &message, bool hint, int system_error) {
    // Extended codes carry their primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778
    // & 0xFF is 10, SQLITE_IOERR.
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
        case SQLITE_IOERR:
            if (system_error == ENOSPC) return "cannot write " + path + ": the disk is full";
            return path + ": input/output error: " + message;
        default: return path + ": " + message;
    }
}

std::string explain_message(const std::string &path, const std::string &message, bool hint) {
    for (const int code :
         {SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_FULL, SQLITE_IOERR, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_READONLY})
        if (message == sqlite3_errstr(code)) return explain(path, code, message, hint);
    // SQLITE_ERROR has no case of its own in explain, so unmatched text comes out unchanged after
    // the path.
    return explain(path, SQLITE_ERROR, message, hint);
}

}  // namespace liactl
