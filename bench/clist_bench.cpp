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

#include "plain_reads.hpp"
#include "sql.hpp"

namespace {

using dectlia::bench::calls_fill;
using PlainRead = dectlia::bench::CallsRead;
using dectlia::bench::Quiet;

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

void plain_sqlite_read(benchmark::State &state) {
    Calls calls(99);
    dectlia::bench::Connection conn(calls.path());
    PlainRead plain(conn);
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
