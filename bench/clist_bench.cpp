// clist_bench.cpp - the caller lists: a read of the window 1..5 of 99 missed calls with a
// phonebook of 255 entries (names looked up, entries marked as read), storing one call, and
// deleting one entry from a list of 99 with its renumbering; beside the read, the same read on
// plain SQLite at its best: statements prepared once, bound, stepped, packed straight into the
// buffer.
//
// The database lives in a temporary folder that is removed when the benchmark ends. The
// diagnostic lines the functions print go to /dev/null while a benchmark runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "bench_db.hpp"
#include "sql.hpp"

namespace {

using dectlia::bench::put_field;
using dectlia::bench::Quiet;

// A management database with a phonebook of 255 entries and `calls` missed calls, one minute
// apart: every third call is from a home number of the book, every third from a mobile number,
// the rest from numbers the book does not hold (three lookups each). Opened through the library.
std::string calls_fill(int calls) {
    return "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 255) "
           "INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
           "SELECT i, printf('Name%03d', i), 'First', printf('0301%07d', i), printf('0302%07d', i), "
           "printf('0170%07d', i), '1' FROM k;"
           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
           std::to_string(calls) +
           ") INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT 1425560853 + 60 * i, "
           "CASE i % 3 WHEN 0 THEN printf('0301%07d', i) WHEN 1 THEN printf('0170%07d', i) "
           "ELSE printf('0999%07d', i) END, '', 0, 1 FROM k;";
}

class Calls {
public:
    explicit Calls(int calls) : db_(calls_fill(calls)) {}
    const std::string &path() const { return db_.path(); }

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
    dectlia::bench::TempDb db_;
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

// The read on plain SQLite: the list walked to its end for the count, the rows of the window
// named by the bound lookups (home, office, mobile) and marked by the bound update.
class PlainRead {
public:
    explicit PlainRead(const std::string &path)
        : db_(path),
          list_(db_.prepare("SELECT ID, TDATE, CALLERID, VALIDITY, TYPE FROM tbl_clist WHERE TYPE = 1 "
                            "ORDER BY TDATE DESC")),
          mark_(db_.prepare("UPDATE tbl_clist SET VALIDITY = 1 WHERE ID = ?1")) {
        const char *const lookups[] = {"SELECT LNAME FROM tbl_pbook WHERE HOME = ?1",
                                       "SELECT LNAME FROM tbl_pbook WHERE OFFICE = ?1",
                                       "SELECT LNAME FROM tbl_pbook WHERE MOBILE = ?1"};
        for (int i = 0; i < 3; ++i) lookup_[i] = db_.prepare(lookups[i]);
    }
    ~PlainRead() {
        sqlite3_finalize(list_);
        sqlite3_finalize(mark_);
        for (sqlite3_stmt *s : lookup_) sqlite3_finalize(s);
    }
    PlainRead(const PlainRead &) = delete;
    PlainRead &operator=(const PlainRead &) = delete;

    int read(int first, int last, uint8_t *buffer, int &count) {
        int index = 0, pos = 0;
        while (sqlite3_step(list_) == SQLITE_ROW) {
            if (++index < first || index > last) continue;
            const std::time_t when = sqlite3_column_int64(list_, 1);
            std::tm local{};
            localtime_r(&when, &local);
            char date[64];
            std::snprintf(date, sizeof date, "%02d%02d%02d%02d%02d00", local.tm_mday, local.tm_mon + 1,
                          local.tm_year % 100, local.tm_hour, local.tm_min);
            pos = put_field(buffer, pos, 2, date, 12);
            const char state[2] = {static_cast<char>('0' + sqlite3_column_int(list_, 3)),
                                   static_cast<char>('0' + sqlite3_column_int(list_, 4))};
            pos = put_field(buffer, pos, 28, state, 2);
            pos = put_field(buffer, pos, 29, "0", 1);
            const char *number = reinterpret_cast<const char *>(sqlite3_column_text(list_, 2));
            char name[30] = {};
            int id = 18;
            for (int i = 0; i < 3 && id == 18; ++i) {
                sqlite3_bind_text(lookup_[i], 1, number, -1, SQLITE_STATIC);
                while (sqlite3_step(lookup_[i]) == SQLITE_ROW) {
                    const unsigned char *lname = sqlite3_column_text(lookup_[i], 0);
                    if (lname == nullptr || *lname == '\0') break;
                    std::snprintf(name, sizeof name, "%s", reinterpret_cast<const char *>(lname));
                }
                sqlite3_reset(lookup_[i]);
                if (name[0] != '\0') id = 19 + i;
            }
            constexpr std::size_t kWidth = IFDB_HANDSET_NAME_WIDTH;
            if (std::strlen(name) > kWidth) name[kWidth - 1] = static_cast<char>(0x85), name[kWidth] = '\0';
            pos = put_field(buffer, pos, 23, name, static_cast<int>(std::strlen(name)));
            pos = put_field(buffer, pos, static_cast<uint8_t>(id), number, static_cast<int>(std::strlen(number)));
            sqlite3_bind_int64(mark_, 1, sqlite3_column_int64(list_, 0));
            sqlite3_step(mark_);
            sqlite3_reset(mark_);
            buffer[pos++] = 0x00;
        }
        sqlite3_reset(list_);
        count = index;
        return pos;
    }

private:
    dectlia::bench::Connection db_;
    sqlite3_stmt *list_, *mark_, *lookup_[3] = {};
};

void plain_sqlite_read(benchmark::State &state) {
    Calls calls(99);
    PlainRead plain(calls.path());
    uint8_t buffer[5 * IFDB_CLIST_RECORD_MAX] = {};
    tzset();
    for (auto _ : state) {
        int count = 0;
        if (plain.read(1, 5, buffer, count) <= 0 || count != 99) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(plain_sqlite_read);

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
