// clist_bench.cpp - the caller lists: a read of the window 1..5 of 99 missed calls with a
// phonebook of 255 entries (names looked up, entries marked as read), storing one call, and
// deleting one entry from a list of 99 with its renumbering; beside the read, the same
// statements run by a bare sqlite3_exec loop.
//
// The database lives in a temporary folder that is removed when the benchmark ends. The
// diagnostic lines the functions print go to /dev/null while a benchmark runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dectlia.h"
#include "schema.hpp"
#include "sql.hpp"

namespace {

// Standard output and error go to /dev/null for the life of the object.
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        out_ = dup(STDOUT_FILENO);
        err_ = dup(STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(out_, STDOUT_FILENO);
        dup2(err_, STDERR_FILENO);
        close(out_);
        close(err_);
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    int out_ = -1, err_ = -1;
};

// A management database with a phonebook of 255 entries and `calls` missed calls, one minute
// apart: every third call is from a home number of the book, every third from a mobile number,
// the rest from numbers the book does not hold (three lookups each). Opened through the library.
class Calls {
public:
    explicit Calls(int calls) {
        std::string folder = (std::filesystem::temp_directory_path() / "dectlia-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr || ifdb_liaInitialize((folder + "/mgnt.db").c_str()) != 0) std::abort();
        folder_ = folder;
        run(dectlia::schema::kSql);
        run("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 255) "
            "INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
            "SELECT i, printf('Name%03d', i), 'First', printf('0301%07d', i), printf('0302%07d', i), "
            "printf('0170%07d', i), '1' FROM k");
        run("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
            "INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT 1425560853 + 60 * i, "
            "CASE i % 3 WHEN 0 THEN printf('0301%07d', i) WHEN 1 THEN printf('0170%07d', i) "
            "ELSE printf('0999%07d', i) END, '', 0, 1 FROM k",
            {std::int64_t{calls}});
    }
    ~Calls() {
        ifdb_liaDestroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Calls(const Calls &) = delete;
    Calls &operator=(const Calls &) = delete;

    static void run(const char *sql, std::initializer_list<dectlia::sql::Param> params = {}) {
        if (!dectlia::sql::run(pdb_mgnt, sql, params).ok()) std::abort();
    }

    // A new missed call from a number the phonebook does not hold.
    static st_liaCallerListEntry missed_call() {
        st_liaCallerListEntry entry{};
        entry.u8_Validity = '0';
        entry.u32_Type = CLIST_TYPE_MISSED;
        entry.psz_CallerId = "03011234567";
        entry.u32_Date = 1425560853;
        return entry;
    }

private:
    std::string folder_;
};

void read_window(benchmark::State &state) {
    Calls calls(99);
    uint8_t buffer[5 * IFDB_CLIST_RECORD_MAX] = {};
    Quiet quiet;
    for (auto _ : state) {
        int count = 0;
        const int written = ifdb_liaMissedCallslistReadByIndex(1, 1, 5, buffer, 0, &count);
        if (count != 99 || written <= 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(read_window);

// The same read of five calls that are still new: every mark-as-read changes a row.
void read_window_new(benchmark::State &state) {
    Calls calls(99);
    uint8_t buffer[5 * IFDB_CLIST_RECORD_MAX] = {};
    Quiet quiet;
    for (auto _ : state) {
        state.PauseTiming();
        Calls::run("UPDATE tbl_clist SET VALIDITY = 0");
        state.ResumeTiming();
        int count = 0;
        const int written = ifdb_liaMissedCallslistReadByIndex(1, 1, 5, buffer, 0, &count);
        if (count != 99 || written <= 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(read_window_new);

// The floor: the list query through sqlite3_exec, and for each of the first five rows the
// three number lookups and the mark-as-read update, each a sqlite3_exec of its own.
struct Walk {
    sqlite3 *db;
    int row = 0;
};

int first_value(void *arg, int, char **values, char **) {
    *static_cast<std::string *>(arg) = values[0] ? values[0] : "";
    return 0;
}

int walk_row(void *arg, int, char **values, char **) {
    auto *walk = static_cast<Walk *>(arg);
    if (++walk->row > 5) return 0;
    std::string name;
    for (const char *column : {"HOME", "OFFICE", "MOBILE"}) {
        char *sql = sqlite3_mprintf("SELECT LNAME FROM tbl_pbook WHERE %s=%Q", column, values[2]);
        sqlite3_exec(walk->db, sql, first_value, &name, nullptr);
        sqlite3_free(sql);
        if (!name.empty()) break;
    }
    char *update = sqlite3_mprintf("update tbl_clist set VALIDITY=1 where ID=%s ", values[0]);
    sqlite3_exec(walk->db, update, nullptr, nullptr, nullptr);
    sqlite3_free(update);
    return 0;
}

void raw_sqlite_read(benchmark::State &state) {
    Calls calls(99);
    for (auto _ : state) {
        Walk walk{pdb_mgnt};
        sqlite3_exec(pdb_mgnt, "select * from tbl_clist where TYPE=\"1\" ORDER BY TDATE DESC", walk_row, &walk,
                     nullptr);
        benchmark::DoNotOptimize(walk.row);
    }
}
BENCHMARK(raw_sqlite_read);

void store(benchmark::State &state) {
    Calls calls(99);
    st_liaCallerListEntry entry = Calls::missed_call();
    Quiet quiet;
    for (auto _ : state) {
        ++entry.u32_Date;
        if (ifdb_liaAddCallerListEntry(&entry) != 1) state.SkipWithError("store failed");
    }
}
BENCHMARK(store);

// One delete in the middle of the all-calls list of 99; the deleted call is stored again
// between the timed deletes.
void delete_one(benchmark::State &state) {
    Calls calls(99);
    const st_liaCallerListEntry entry = Calls::missed_call();
    Quiet quiet;
    for (auto _ : state) {
        if (ifdb_liaDeleteCallerListEntry(50, CLIST_DELETE_ALL) != 1) state.SkipWithError("delete failed");
        state.PauseTiming();
        ifdb_liaAddCallerListEntry(&entry);
        state.ResumeTiming();
    }
}
BENCHMARK(delete_one);

}  // namespace
