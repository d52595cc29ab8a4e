// cost_sum.hpp - what the cost programs compare between the library and plain SQLite doing the
// same work: a checksum (FNV-1a) of everything an operation gave, and of the rows a database
// holds afterwards.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace dectlia::bench {

struct Sum {
    std::uint64_t h = 1469598103934665603ull;
    void add(const void *data, std::size_t n) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(int v) { add(&v, sizeof v); }
};

// Adds every column of every row `sql` gives (NULL apart from an empty text); false when the
// statement cannot be prepared.
inline bool add_rows(Sum &sum, sqlite3 *db, const char *sql) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char *t = sqlite3_column_text(stmt, c);
            sum.add(t != nullptr ? t : reinterpret_cast<const unsigned char *>(""),
                    t != nullptr ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) + 1 : 0);
        }
    }
    sqlite3_finalize(stmt);
    return true;
}

}  // namespace dectlia::bench
