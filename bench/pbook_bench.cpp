// pbook_bench.cpp - the phonebook window read of handset 1 over a book of 255 entries, near the
// start of the list and near its end, with and without the handset-order index; beside each,
// the same read on plain SQLite at its best: one statement prepared once, bound, stepped and
// packed straight into the buffer (the count only for a read that packed nothing), so that
// the library's cost on top of the SQL work shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_db.hpp"

namespace {

using dectlia::bench::put_field;

// 255 entries of handset 1 (every third also of handset 2) under 26 initials in both cases,
// names of up to 22 bytes, numbers of up to 19; ids scattered over the handset order.
std::string book(bool order_index) {
    std::string fill =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 255) "
        "INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
        "SELECT i, printf('%c%s-%03d', CASE WHEN i % 2 THEN 65 ELSE 97 END + (i * 7) % 26, "
        "substr('ertmannschwarzenberg', 1, 3 + i % 15), i), printf('First%d', i), printf('0301%07d', i), "
        "CASE WHEN i % 3 THEN '' ELSE printf('+49 (0)30 %09d', i) END, printf('0170%07d', i), "
        "CASE WHEN i % 3 = 0 THEN '12' ELSE '1' END FROM k;";
    if (!order_index) fill += "DROP INDEX idx_pbook_order;";
    return fill;
}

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

// The read on plain SQLite: the window and the entry before it (its initial decides the first
// new-letter flag), packed as the library packs it.
class PlainRead {
public:
    explicit PlainRead(const std::string &path)
        : db_(path),
          read_(db_.prepare("SELECT ID, LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ACCRIGHTS LIKE "
                            "'%' || ?1 || '%' ORDER BY LNAME COLLATE NOCASE, FNAME, ID LIMIT ?2 OFFSET ?3")),
          count_(db_.prepare("SELECT COUNT(ID) FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || '%'")) {
        sqlite3_bind_int(read_, 1, 1);
        sqlite3_bind_int(count_, 1, 1);
    }
    ~PlainRead() {
        sqlite3_finalize(read_);
        sqlite3_finalize(count_);
    }
    PlainRead(const PlainRead &) = delete;
    PlainRead &operator=(const PlainRead &) = delete;

    // Entries packed; 0 for a window past the end or an empty list (told apart by the count).
    int read(int start, int end, uint8_t *buffer) {
        const int from = start > 1 ? start - 1 : 1;
        sqlite3_bind_int(read_, 2, end - from + 1);
        sqlite3_bind_int(read_, 3, from - 1);
        int position = from - 1, pos = 0, packed = 0;
        unsigned char last = 0;
        while (sqlite3_step(read_) == SQLITE_ROW) {
            const char *lname = text(1);
            if (++position < start) {
                last = static_cast<unsigned char>(lname[0]);
                continue;
            }
            pos = put_field(buffer, pos, 35, "", 0);
            pos = marked(buffer, pos, 23, lname);
            pos = marked(buffer, pos, 24, text(2));
            for (int c = 3; c <= 5; ++c) {
                const char *number = text(c);
                pos = put_field(buffer, pos, static_cast<uint8_t>(16 + c), number, length(number, 18));
            }
            const bool flag = last == 0 || position == 1 || upper(lname[0]) != upper(static_cast<char>(last));
            if (flag) last = static_cast<unsigned char>(lname[0]);
            pos = put_field(buffer, pos, 45, flag ? "1" : "0", 1);
            buffer[pos++] = 0x00;
            ++packed;
        }
        sqlite3_reset(read_);
        if (packed == 0) {
            sqlite3_step(count_);
            sqlite3_reset(count_);
        }
        return packed;
    }

private:
    const char *text(int column) const {
        const unsigned char *t = sqlite3_column_text(read_, column);
        return t != nullptr ? reinterpret_cast<const char *>(t) : "";
    }
    static int length(const char *t, int max) {
        int n = 0;
        while (n < max && t[n] != '\0') ++n;
        return n;
    }
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
    static int marked(uint8_t *buffer, int pos, uint8_t id, const char *t) {
        if (length(t, 19) <= 18) return put_field(buffer, pos, id, t, length(t, 18));
        pos = put_field(buffer, pos, id, t, 18);
        buffer[pos - 2] = 0x85;
        return pos;
    }

    dectlia::bench::Connection db_;
    sqlite3_stmt *read_, *count_;
};

void plain_sqlite_read(benchmark::State &state) {
    dectlia::bench::TempDb db(book(state.range(1) != 0));
    PlainRead plain(db.path());
    const int start = static_cast<int>(state.range(0));
    uint8_t buffer[kWindow * IFDB_PBOOK_RECORD_MAX] = {};
    for (auto _ : state) {
        if (plain.read(start, start + kWindow - 1, buffer) != kWindow) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(plain_sqlite_read)->Apply(args);

}  // namespace
