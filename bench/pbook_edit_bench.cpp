// pbook_edit_bench.cpp - phonebook editing: one add, one update, one delete, and the copy of a
// whole phonebook of 255 entries (one transaction), beside the same 255 shares committed one
// by one as separate statements would be.
//
// The database lives in a temporary folder that is removed when each benchmark ends. The
// library's diagnostic lines go to /dev/null; the results go to the terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dectlia.h"
#include "temp_db.hpp"
#include "sql.hpp"

namespace {

using dectlia::sql::Param;

// A management database in a temporary folder whose phonebook holds entries 1..n of handset 1.
class Phonebook {
public:
    explicit Phonebook(int n) {
        const std::string path = dir_.file("mgnt.db");
        if (!dectlia::test::make_database(path).empty() || ifdb_liaInitialize(path.c_str()) != 0) std::abort();
        run("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
            "INSERT INTO tbl_pbook (ID, LNAME, FNAME, HOME, MOBILE, ACCRIGHTS) "
            "SELECT i, printf('%c%s%03d', 65 + (i * 11) % 26, 'uster', i), 'Vorname', printf('0301%07d', i), "
            "printf('0170%07d', i), '1' FROM k",
            {Param(std::int64_t{n})});
        ifdb_liaPBookOpen(1, nullptr);
    }
    ~Phonebook() { ifdb_liaDestroy(); }
    Phonebook(const Phonebook &) = delete;
    Phonebook &operator=(const Phonebook &) = delete;

    static void run(const char *sql, std::initializer_list<Param> params) {
        if (!dectlia::sql::run(pdb_mgnt, sql, params).ok()) std::abort();
    }

private:
    dectlia::test::TempDir dir_{"dectlia-edit-bench"};
};

// A request record of two fields.
struct Request {
    std::string bytes;
    Request(char id1, const std::string &text1, char id2, const std::string &text2) {
        bytes = std::string(1, id1) + text1 + '\0' + id2 + text2 + '\0' + '\0';
    }
    ListAccessParam param() {
        ListAccessParam p{};
        p.pu8_Data = reinterpret_cast<std::uint8_t *>(bytes.data());
        return p;
    }
};

void add_entry(benchmark::State &state) {
    Phonebook book(150);
    Request req(23, "Neumann", 21, "01701234567");
    for (auto _ : state) {
        ListAccessParam p = req.param();
        ifdb_liaPBookEntryAdd(1, &p);
        if (p.u8_Result != 1) state.SkipWithError("add failed");
        state.PauseTiming();
        Phonebook::run("DELETE FROM tbl_pbook WHERE ID = ?1", {Param(std::int64_t{p.u8_EntryId})});
        state.ResumeTiming();
    }
}
BENCHMARK(add_entry)->Unit(benchmark::kMicrosecond);

void update_entry(benchmark::State &state) {
    Phonebook book(150);
    const auto position = static_cast<std::uint8_t>(state.range(0));
    Request even(23, "Ahrens", 21, "0170111"), odd(23, "Zander", 21, "0170222");
    bool flip = false;
    for (auto _ : state) {
        ListAccessParam p = (flip = !flip) ? even.param() : odd.param();
        p.u8_Position = position;
        if (ifdb_liaPBookEntryUpdate(1, &p) != 1) state.SkipWithError("update failed");
    }
}
BENCHMARK(update_entry)->ArgName("position")->Arg(1)->Arg(150)->Unit(benchmark::kMicrosecond);

void delete_entry(benchmark::State &state) {
    Phonebook book(150);
    Phonebook::run("CREATE TEMP TABLE kept AS SELECT * FROM tbl_pbook", {});
    for (auto _ : state) {
        if (ifdb_liaPBookEntryDelete(1, 75) != 1) state.SkipWithError("delete failed");
        state.PauseTiming();
        Phonebook::run("INSERT INTO tbl_pbook SELECT * FROM kept WHERE ID NOT IN (SELECT ID FROM tbl_pbook)", {});
        ifdb_liaPBookOpen(1, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(delete_entry)->Unit(benchmark::kMicrosecond);

// The whole phonebook of handset 1 shared with handset 2: one collecting query, 255 shares,
// one commit.
void copy_phonebook_255(benchmark::State &state) {
    Phonebook book(255);
    Request req(46, "2", 35, "");
    for (auto _ : state) {
        ListAccessParam p = req.param();
        ifdb_liaPBookCopy(1, &p);
        if (p.u8_Result != 1 || p.u8_EntryNum != 255) state.SkipWithError("copy failed");
        state.PauseTiming();
        Phonebook::run("UPDATE tbl_pbook SET ACCRIGHTS = '1'", {});
        state.ResumeTiming();
    }
}
BENCHMARK(copy_phonebook_255)->Unit(benchmark::kMillisecond);

// The same 255 shares, each its own commit.
void share_255_commit_each(benchmark::State &state) {
    Phonebook book(255);
    for (auto _ : state) {
        for (int id = 1; id <= 255; ++id)
            if (_ifdb_PBookEntryCopy(1, "2", id) != 1) state.SkipWithError("share failed");
        state.PauseTiming();
        Phonebook::run("UPDATE tbl_pbook SET ACCRIGHTS = '1'", {});
        state.ResumeTiming();
    }
}
BENCHMARK(share_255_commit_each)->Unit(benchmark::kMillisecond);

}  // namespace

// The results go to the terminal through a descriptor of their own; the library's lines on
// standard output and standard error go to /dev/null.
int main(int argc, char **argv) {
    const int terminal = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (terminal < 0 || null < 0) return 1;
    std::ofstream results("/proc/self/fd/" + std::to_string(terminal));
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&results);
    reporter.SetErrorStream(&results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
