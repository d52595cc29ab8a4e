// fuzz_db.hpp - the management database of the fuzz targets that call the library: made once
// from the schema and a few rows, in a temporary folder of its own that goes when the run ends
// (the library's connection is closed first).
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dectlia.h"
#include "fuzz_util.hpp"
#include "schema.hpp"

namespace fuzz {

namespace detail {
inline std::string g_database_dir;
inline void remove_database() {
    ifdb_liaDestroy();
    const std::string path = g_database_dir + "/mgnt.db";
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
    rmdir(g_database_dir.c_str());
}
}  // namespace detail

// Makes mgnt.db from the schema and `rows` (statements) in a new folder under TMPDIR (or /tmp)
// and returns its path. Once per process.
inline std::string make_database(const char *rows) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dectlia-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    detail::g_database_dir = pattern;
    const std::string path = pattern + "/mgnt.db";
    sqlite3 *db = nullptr;
    FUZZ_CHECK(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_exec(db, dectlia::schema::kSql, nullptr, nullptr, nullptr) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_exec(db, rows, nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_close(db);
    std::atexit(detail::remove_database);
    return path;
}

}  // namespace fuzz
