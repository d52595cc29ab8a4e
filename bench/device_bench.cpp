// device_bench.cpp - the internal names list of handset 1 (eight DECT devices and the intercom
// phones of the default installation, window 1..10) and the in-home list (window 1..5); beside
// each, the same read on plain SQLite at its best: statements prepared once, stepped, packed
// straight into the buffer, with the same trace lines. Trace lines go to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plain_reads.hpp"

namespace {

using namespace dectlia::bench;

class Installation {
public:
    Installation() : db_(devices()) {
        ifdb_liaResetInhomeDevicelist();
        sqlite3_exec(pdb_mgnt,
                     "INSERT INTO tbl_inhomedev VALUES(NULL, 'f40', 'PHONE', 'T\xc3\xbcrsprechstelle Garten', 'd5', "
                     "'yes', 'yes', 'no')",
                     nullptr, nullptr, nullptr);
    }
    const std::string &path() const { return db_.path(); }

private:
    dectlia::bench::TempDb db_;
};

void library_internal_names(benchmark::State &state) {
    Installation db;
    uint8_t buffer[4096];
    int count = 0;
    dectlia::bench::Quiet quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ifdb_liaInternalNameslistReadByIndex(1, 1, 10, buffer, 0, &count, 1));
        if (count != 9) state.SkipWithError("read failed");
    }
}
BENCHMARK(library_internal_names);

void library_inhome_list(benchmark::State &state) {
    Installation db;
    uint8_t buffer[4096];
    int count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ifdb_liaInhomelistReadByIndex(1, 1, 5, buffer, 0, &count));
        if (count != 7) state.SkipWithError("read failed");
    }
}
BENCHMARK(library_inhome_list);

void plain_sqlite_internal_names(benchmark::State &state) {
    Installation db;
    dectlia::bench::Connection plain(db.path());
    sqlite3_stmt *devices = plain.prepare(kDevicesSql);
    sqlite3_stmt *phones = plain.prepare(kPhonesSql);
    uint8_t buffer[4096];
    Quiet quiet;
    for (auto _ : state) {
        int index = 0;
        benchmark::DoNotOptimize(internal_names(devices, phones, buffer, index));
        if (index != 9) state.SkipWithError("read failed");
    }
    sqlite3_finalize(devices);
    sqlite3_finalize(phones);
}
BENCHMARK(plain_sqlite_internal_names);

void plain_sqlite_inhome_list(benchmark::State &state) {
    Installation db;
    dectlia::bench::Connection plain(db.path());
    sqlite3_stmt *rows = plain.prepare("SELECT * FROM tbl_inhomedev WHERE SCOPESCREEN = 'yes'");
    uint8_t buffer[4096];
    for (auto _ : state) {
        int index = 0;
        benchmark::DoNotOptimize(inhome_rows(rows, 5, buffer, 0, index));
        if (index != 7) state.SkipWithError("read failed");
    }
    sqlite3_finalize(rows);
}
BENCHMARK(plain_sqlite_inhome_list);

}  // namespace
