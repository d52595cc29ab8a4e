// pbook_bench.cpp - the phonebook window read of handset 1 over a book of 255 entries, near the
// start of the list and near its end, with and without the handset-order index; beside each,
// the same read on plain SQLite at its best: one statement prepared once, bound, stepped and
// packed straight into the buffer (the count only for a read that packed nothing), so that
// the library's cost on top of the SQL work shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "plain_reads.hpp"

namespace {

using dectlia::bench::book;
using PlainRead = dectlia::bench::PhonebookRead;

constexpr int kWindow = 7;

void args(benchmark::internal::Benchmark *b) {
    b->ArgNames({"start", "order_index"});
    for (const int index : {1, 0})
        for (const int start : {1, 240}) b->Args({start, index});
}

void library_read(benchmark::State &state) {
    dectlia::bench::TempDb db(book(state.range(1) != 0));
    const auto start = static_cast<uint8_t>(state.range(0));
    uint8_t buffer[kWindow * IFDB_PBOOK_RECORD_MAX] = {};
    ifdb_liaPBookOpen(1, nullptr);
    for (auto _ : state) {
        ListAccessParam param{};
        param.u8_StartIndex = start;
        param.u8_EndIndex = static_cast<uint8_t>(start + kWindow - 1);
        param.pu8_Data = buffer;
        if (ifdb_liaPBookEntryGet(1, &param) != 1 || param.u8_EntryNum != kWindow) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(library_read)->Apply(args);

void plain_sqlite_read(benchmark::State &state) {
    dectlia::bench::TempDb db(book(state.range(1) != 0));
    dectlia::bench::Connection conn(db.path());
    PlainRead plain(conn);
    const int start = static_cast<int>(state.range(0));
    uint8_t buffer[kWindow * IFDB_PBOOK_RECORD_MAX] = {};
    for (auto _ : state) {
        if (plain.read(start, start + kWindow - 1, buffer) != kWindow) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(plain_sqlite_read)->Apply(args);

}  // namespace
