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

#include "bench_db.hpp"

namespace {

using dectlia::bench::put_field;

// Eight devices, names of 4 to 28 bytes, and the default in-home installation with one more
// intercom phone on screen.
std::string devices() {
    std::string fill;
    const char *const names[] = {"$1 1",
                                 "K\xc3\xbc"
                                 "che",
                                 "Arbeitszimmer Oben1",
                                 "Kinderzimmer Links 2",
                                 "Schlafzimmer im Dachgeschoss",
                                 "Garage",
                                 "Keller",
                                 "$1 8"};
    for (int i = 1; i <= 8; ++i)
        fill += "INSERT INTO tbl_dectdev VALUES(" + std::to_string(i) + ", '" + std::to_string(i) +
                "', '0123456789', " + std::to_string(i % 4 + 1) + ", '" + names[i - 1] + "', 1, " +
                std::to_string(i % 3 + 1) + ");";
    return fill;
}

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

const char *text(sqlite3_stmt *stmt, int column) {
    const unsigned char *t = sqlite3_column_text(stmt, column);
    return t != nullptr ? reinterpret_cast<const char *>(t) : "";
}

// A name of up to 19 bytes whole, a longer one as 18 bytes and THREE_DOT.
int fitted(uint8_t *buffer, int pos, uint8_t id, const char *name) {
    constexpr int kWidth = IFDB_HANDSET_NAME_WIDTH;
    const int n = static_cast<int>(strnlen(name, kWidth + 1));
    if (n <= kWidth) return put_field(buffer, pos, id, name, n);
    pos = put_field(buffer, pos, id, name, kWidth);
    buffer[pos - 2] = 0x85;
    return pos;
}

// An in-home row in the window: the name converted to Latin-9 (the two-byte forms this data
// holds) and fitted, the call code, "9", empty and "0".
int inhome_record(sqlite3_stmt *rows, uint8_t *buffer, int pos) {
    char name[64];
    int n = 0;
    for (const char *s = text(rows, 3); *s != '\0' && n < 63; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if ((c == 0xC2 || c == 0xC3) && s[1] != '\0') {
            name[n++] = static_cast<char>(c == 0xC3 ? static_cast<unsigned char>(s[1]) + 0x40 : s[1]);
            ++s;
        } else {
            name[n++] = *s;
        }
    }
    name[n] = '\0';
    pos = fitted(buffer, pos, 32, name);
    const char *code = text(rows, 4);
    pos = put_field(buffer, pos, 33, code, static_cast<int>(std::strlen(code)));
    pos = put_field(buffer, pos, 34, "9", 1);
    pos = put_field(buffer, pos, 35, "", 0);
    pos = put_field(buffer, pos, 44, "0", 1);
    buffer[pos++] = 0x00;
    return pos;
}

// Steps the in-home rows, packing those up to index `last`; returns the write position.
int inhome_rows(sqlite3_stmt *rows, int last, uint8_t *buffer, int pos, int &index) {
    while (sqlite3_step(rows) == SQLITE_ROW)
        if (++index <= last) pos = inhome_record(rows, buffer, pos);
    sqlite3_reset(rows);
    return pos;
}

void plain_sqlite_internal_names(benchmark::State &state) {
    Installation db;
    dectlia::bench::Connection plain(db.path());
    sqlite3_stmt *devices = plain.prepare("SELECT ID, EXT, IPEI, MODEL, NAME, STATUS, TYPE FROM tbl_dectdev");
    sqlite3_stmt *phones = plain.prepare("SELECT * FROM tbl_inhomedev WHERE KINDOF = 'PHONE' AND SCOPESCREEN = 'yes'");
    uint8_t buffer[4096];
    dectlia::bench::Quiet quiet;
    for (auto _ : state) {
        int index = 0, pos = 0;
        while (sqlite3_step(devices) == SQLITE_ROW) {
            const char *ext = text(devices, 1), *name = text(devices, 4), *type = text(devices, 6);
            std::printf("s%d,e%d->%d\n", 1, 10, ++index);
            std::printf("Entry = %d|%s|%s|%d|%s|%d|%d\n", sqlite3_column_int(devices, 0), ext, text(devices, 2),
                        sqlite3_column_int(devices, 3), name, sqlite3_column_int(devices, 5), std::atoi(type));
            if (index > 10) continue;
            pos = fitted(buffer, pos, 32, name);
            pos = put_field(buffer, pos, 33, ext, static_cast<int>(std::strlen(ext)));
            pos = put_field(buffer, pos, 34, type, static_cast<int>(std::strlen(type)));
            pos = put_field(buffer, pos, 35, "", 0);
            pos = put_field(buffer, pos, 44, std::atoi(ext) == 1 ? "1" : "0", 1);
            buffer[pos++] = 0x00;
        }
        sqlite3_reset(devices);
        pos = inhome_rows(phones, 10, buffer, pos, index);
        benchmark::DoNotOptimize(pos);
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
