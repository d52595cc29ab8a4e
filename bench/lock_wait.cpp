// lock_wait.cpp - how the library's writes fare beside a management side that commits one
// transaction after another: for each journal mode, each pause of the management side between
// its transactions and each management side (a plain connection with SQLite's busy timeout, or
// one set up with ifdb_liaMgntConnectionSetup), the calls stored through the library as the
// DECT stack stores them, the calls that failed, and the p50/p99/max time of a store.
//
//   lock_wait [--seconds S] [--pauses 0,1,2,5,20] [--journals delete,wal] [--sides plain,helper]
//             [--wait library|sqlite]
//
// The management side is a forked process with a connection of its own: BEGIN IMMEDIATE, 2 to 4
// writes spread over a hold of 1 to 30 ms, COMMIT, then the pause. The library stores a call,
// then waits 0 to 50 ms for the next one. --wait sqlite gives the library's connection SQLite's
// own busy timeout of IFDB_BUSY_TIMEOUT_MS in place of the library's wait, for comparison.
// Exit status 1 when a cell could not be run.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_db.hpp"
#include "dectlia.h"
#include "temp_db.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using dectlia::bench::Quiet;

struct Options {
    double seconds = 60;
    std::vector<int> pauses{0, 1, 2, 5, 20};
    std::vector<std::string> journals{"delete", "wal"};
    std::vector<std::string> sides{"plain", "helper"};
    bool sqlite_wait = false;
};

std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: lock_wait [--seconds S] [--pauses 0,1,2,5,20] [--journals delete,wal]"
                         " [--sides plain,helper] [--wait library|sqlite]\n");
    std::exit(2);
}

Options parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        const std::string value = argv[++i];
        if (arg == "--seconds") {
            o.seconds = std::atof(value.c_str());
            if (o.seconds <= 0) usage();
        } else if (arg == "--pauses") {
            o.pauses.clear();
            for (const std::string &p : split(value)) o.pauses.push_back(std::atoi(p.c_str()));
        } else if (arg == "--journals") {
            o.journals = split(value);
        } else if (arg == "--sides") {
            o.sides = split(value);
        } else if (arg == "--wait") {
            if (value != "library" && value != "sqlite") usage();
            o.sqlite_wait = value == "sqlite";
        } else {
            usage();
        }
    }
    for (const std::string &j : o.journals)
        if (j != "delete" && j != "wal") usage();
    for (const std::string &s : o.sides)
        if (s != "plain" && s != "helper") usage();
    return o;
}

void sleep_us(long us) {
    if (us > 0) usleep(static_cast<useconds_t>(us));
}

// A fresh database from the schema, in the journal mode asked for, with a few DECT devices for
// the management side to edit.
bool make_database(const std::string &path, const std::string &journal) {
    std::string rows;
    for (int id = 1; id <= 8; ++id)
        rows += "INSERT INTO tbl_dectdev VALUES(" + std::to_string(id) + ",'" + std::to_string(10 + id) +
                "','00112233" + std::to_string(10 + id) + "',1,'Mobilteil',1,1);";
    if (!dectlia::test::make_database(path, rows).empty()) return false;
    sqlite3 *db = nullptr;
    const std::string setup = "PRAGMA journal_mode = " + journal;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The management side, in the forked child: transactions one after another until `end`.
[[noreturn]] void management(const std::string &path, bool helper, int pause_ms, Clock::time_point end, int ready_fd) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(2);
    if (helper) {
        if (ifdb_liaMgntConnectionSetup(db) != 0) _exit(3);
    } else {
        sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS);
    }
    sqlite3_stmt *edit = nullptr;
    if (sqlite3_prepare_v2(db, "UPDATE tbl_dectdev SET NAME = ?1, STATUS = 1 - STATUS WHERE ID = ?2", -1, &edit,
                           nullptr) != SQLITE_OK)
        _exit(4);
    std::mt19937 rng(static_cast<unsigned>(getpid()));
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    const char byte = 1;
    if (write(ready_fd, &byte, 1) != 1) _exit(5);
    close(ready_fd);
    long serial = 0;
    while (Clock::now() < end) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) continue;
        const int writes = pick(2, 4);
        const long hold_us = pick(1000, 30000);
        for (int w = 0; w < writes; ++w) {
            std::string name = "M";  // appended: GCC 12 warns falsely on "literal" + std::string at -O3
            name += std::to_string(++serial);
            sqlite3_bind_text(edit, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(edit, 2, pick(1, 8));
            sqlite3_step(edit);
            sqlite3_reset(edit);
            sleep_us(hold_us / writes);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sleep_us(pause_ms * 1000L);
    }
    sqlite3_finalize(edit);
    sqlite3_close(db);
    _exit(0);
}

struct Cell {
    long writes = 0, failed = 0;
    double p50 = 0, p99 = 0, max = 0;  // milliseconds
};

double percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

bool run_cell(const Options &o, const std::string &journal, bool helper, int pause_ms, Cell &cell) {
    const dectlia::test::TempDir folder("dectlia-lockwait");
    const std::string path = folder.file("mgnt.db");
    bool ok = make_database(path, journal);

    const auto duration = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    int ready[2] = {-1, -1};
    pid_t child = -1;
    if (ok && pipe(ready) == 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        // The management side goes on a little past the library's last store.
        const auto end = Clock::now() + duration + std::chrono::milliseconds(500);
        child = fork();
        if (child == 0) {
            close(ready[0]);
            management(path, helper, pause_ms, end, ready[1]);
        }
        close(ready[1]);
        char byte = 0;
        ok = child > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    } else {
        ok = false;
    }

    std::vector<double> took;
    if (ok && ifdb_liaInitialize(path.c_str()) == 0) {
        if (o.sqlite_wait) sqlite3_busy_timeout(pdb_mgnt, IFDB_BUSY_TIMEOUT_MS);
        std::mt19937 rng(1);
        const auto end = Clock::now() + duration;
        long serial = 0;
        Quiet quiet;  // the library's trace and error lines
        while (Clock::now() < end) {
            const std::string number = "0301" + std::to_string(++serial);
            st_liaCallerListEntry entry{};
            entry.u8_Validity = '0';
            entry.u32_Type = CLIST_TYPE_MISSED;
            std::snprintf(entry.sz_Device, sizeof entry.sz_Device, "%s", "Mobilteil");
            entry.psz_CallerId = number.c_str();
            entry.u32_Date = static_cast<uint32_t>(1700000000 + serial);
            const auto start = Clock::now();
            const int result = ifdb_liaAddCallerListEntry(&entry);
            took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++cell.writes;
            if (result != 1) ++cell.failed;
            sleep_us(static_cast<long>(rng() % 50001));
        }
        ifdb_liaDestroy();
    } else {
        ok = false;
    }
    if (child > 0) {
        int status = -1;
        waitpid(child, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::sort(took.begin(), took.end());
    cell.p50 = percentile(took, 0.50);
    cell.p99 = percentile(took, 0.99);
    cell.max = took.empty() ? 0 : took.back();
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    const Options o = parse(argc, argv);
    std::printf("library writes beside a management side committing one transaction after another\n");
    std::printf("(BEGIN IMMEDIATE, 2-4 writes held 1-30 ms, COMMIT, pause; %g s per cell; the library's %s;"
                " SQLite %s)\n",
                o.seconds, o.sqlite_wait ? "connection with SQLite's busy timeout" : "own wait", sqlite3_libversion());
    std::printf("%-8s %6s  %-11s %7s %7s %8s %8s %8s\n", "journal", "pause", "management", "writes", "failed", "p50 ms",
                "p99 ms", "max ms");
    int status = 0;
    for (const std::string &journal : o.journals)
        for (const std::string &side : o.sides)
            for (const int pause : o.pauses) {
                Cell cell;
                const bool ok = run_cell(o, journal, side == "helper", pause, cell);
                if (!ok) status = 1;
                std::printf("%-8s %3d ms  %-11s %7ld %7ld %8.1f %8.1f %8.1f%s\n", journal.c_str(), pause,
                            side == "helper" ? "takes turns" : "plain", cell.writes, cell.failed, cell.p50, cell.p99,
                            cell.max, ok ? "" : "  (the cell could not be run)");
                std::fflush(stdout);
            }
    return status;
}
