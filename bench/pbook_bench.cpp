// pbook_bench.cpp - the phonebook window read over a book of 255 entries: a window at the
// start of the list and one near its end, with the view refilled on every read, beside the
// same two statements (count and read) run by a bare sqlite3_exec loop.
//
// The database lives in a temporary folder that is removed when the benchmark ends.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dectlia.h"
#include "schema.hpp"

namespace {

// A management database with `entries` phonebook entries seen by handset 1 (and every third
// one also by handset 2), opened through the library.
class Book {
public:
    explicit Book(int entries) {
        std::string pattern = (std::filesystem::temp_directory_path() / "dectlia-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        const std::string path = dir_ + "/mgnt.db";
        sqlite3 *db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
        const std::string fill =
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(entries) +
            ") INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
            "SELECT i, printf('%c%s%03d', 65 + (i * 7) % 26, 'ame', i), printf('First%d', i), "
            "printf('0301%07d', i), printf('0302%07d', i), printf('0170%07d', i), "
            "CASE WHEN i % 3 = 0 THEN '12' ELSE '1' END FROM k";
        if (sqlite3_exec(db, dectlia::schema::kSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_close(db);
        if (ifdb_liaInitialize(path.c_str()) != 0) std::abort();
    }
    ~Book() {
        ifdb_liaDestroy();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Book(const Book &) = delete;
    Book &operator=(const Book &) = delete;

private:
    std::string dir_;
};

void read_window(benchmark::State &state) {
    Book book(255);
    const auto start = static_cast<uint8_t>(state.range(0));
    uint8_t buffer[7 * 106] = {};
    ifdb_liaPBookOpen(1, nullptr);
    for (auto _ : state) {
        ListAccessParam param{};
        param.u8_StartIndex = start;
        param.u8_EndIndex = static_cast<uint8_t>(start + 6);
        param.pu8_Data = buffer;
        if (ifdb_liaPBookEntryGet(1, &param) != 1 || param.u8_EntryNum != 7) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(read_window)->ArgName("start")->Arg(1)->Arg(240);

// The floor: the count and the read statement of handset 1 through sqlite3_exec, with a
// callback that only counts rows and stops past the window.
struct Walk {
    int row = 0;
    int last = 0;
};

int walk_rows(void *arg, int, char **, char **) {
    auto *walk = static_cast<Walk *>(arg);
    return ++walk->row > walk->last ? 1 : 0;
}

void raw_sqlite_window(benchmark::State &state) {
    Book book(255);
    const int start = static_cast<int>(state.range(0));
    const char *count = "SELECT COUNT(ID) FROM tbl_pbook WHERE ACCRIGHTS LIKE '%1%'";
    const char *read =
        "SELECT * FROM tbl_pbook WHERE ID IN (SELECT ID FROM tbl_pbook WHERE ACCRIGHTS LIKE '%1%' "
        "ORDER BY LNAME COLLATE NOCASE ASC, FNAME ASC, ID ASC) ORDER BY LNAME COLLATE NOCASE ASC, FNAME ASC, ID ASC";
    for (auto _ : state) {
        Walk walk{0, start + 6};
        sqlite3_exec(pdb_mgnt, count, nullptr, nullptr, nullptr);
        sqlite3_exec(pdb_mgnt, read, walk_rows, &walk, nullptr);
        benchmark::DoNotOptimize(walk.row);
    }
}
BENCHMARK(raw_sqlite_window)->ArgName("start")->Arg(1)->Arg(240);

}  // namespace
