// bench_db.hpp - what the list-read benchmarks share: a management database from the schema in
// a temporary folder (removed at the end), opened through the library, and standard output and
// error sent to /dev/null while a benchmark loop prints its trace lines.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dectlia.h"
#include "temp_db.hpp"

namespace dectlia::bench {

// A database made from the schema and the given statements, opened through the library.
class TempDb {
public:
    explicit TempDb(const std::string &fill) : path_(dir_.file("mgnt.db")) {
        if (!test::make_database(path_, fill).empty() || ifdb_liaInitialize(path_.c_str()) != 0) std::abort();
    }
    ~TempDb() { ifdb_liaDestroy(); }
    TempDb(const TempDb &) = delete;
    TempDb &operator=(const TempDb &) = delete;

    const std::string &path() const { return path_; }

private:
    test::TempDir dir_{"dectlia-bench"};
    std::string path_;
};

// A connection of its own to the same file, for the plain SQLite side of a comparison.
class Connection {
public:
    explicit Connection(const std::string &path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) std::abort();
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Prepared once; the caller finalizes.
    sqlite3_stmt *prepare(const char *text) const {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, text, -1, &stmt, nullptr) != SQLITE_OK) std::abort();
        return stmt;
    }

private:
    sqlite3 *db_ = nullptr;
};

// Standard output and error go to /dev/null for the life of the object.
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0) return;
        out_ = dup(STDOUT_FILENO);
        err_ = dup(STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (out_ >= 0) dup2(out_, STDOUT_FILENO), close(out_);
        if (err_ >= 0) dup2(err_, STDERR_FILENO), close(err_);
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    int out_ = -1, err_ = -1;
};

// Appends [id][n bytes of text][0x00] and returns the position after it.
inline int put_field(uint8_t *buffer, int pos, uint8_t id, const char *text, int n) {
    buffer[pos] = id;
    std::memcpy(buffer + pos + 1, text, static_cast<std::size_t>(n));
    buffer[pos + 1 + n] = 0x00;
    return pos + n + 2;
}

}  // namespace dectlia::bench
