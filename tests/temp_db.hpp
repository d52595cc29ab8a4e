// temp_db.hpp - the one maker of temporary management databases, shared by the tests, the
// benchmarks, the write-cost table, the soak test and the fuzz targets: a folder of its own under
// TMPDIR (or /tmp), removed with everything in it, and in it a database made from the schema and
// the rows a caller gives. Plain C++ without GoogleTest, so that the programs outside the test
// suite take it too.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "schema.hpp"

namespace dectlia::test {

// A fresh temporary folder "<prefix>-XXXXXX", removed with everything in it at the end of the
// scope. Aborts when no folder can be made: nothing could run without one.
class TempDir {
public:
    explicit TempDir(const char *prefix = "dectlia-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes the management database `path` from the schema and `rows` (statements, none by default)
// on a connection of its own, closed afterwards. One transaction without syncs: only what comes
// after is tested or measured. The file keeps SQLite's default journal mode. Gives "" when it is
// made, else what failed.
inline std::string make_database(const std::string &path, const std::string &rows = "") {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot create " + path;
    }
    std::string error;
    for (const char *sql : {"PRAGMA synchronous = OFF; BEGIN", schema::kSql, rows.c_str(), "COMMIT"}) {
        char *message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            error = message != nullptr ? message : "the schema or the rows could not be written";
            sqlite3_free(message);
            break;
        }
    }
    sqlite3_close(db);
    return error;
}

}  // namespace dectlia::test
