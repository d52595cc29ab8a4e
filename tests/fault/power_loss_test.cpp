// Power loss: every write of the library, and every read that marks what it read, with the
// power cut at each write, truncate, sync and delete it makes, in rollback-journal and WAL
// files, with the unsynced data lost whole or with the last sector torn. Reopened as a host
// that starts anew: the file is intact and holds the rows of before or of after, never a mix;
// a cut right after a call returned success keeps what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "fixture.hpp"
#include "harness.hpp"
#include "power.hpp"
#include "rows.hpp"

namespace dectlia::fault {
namespace {

enum class Journal { Rollback, Wal };

struct Cut {
    Journal journal;
    bool torn;
};

const char *name_of(Journal journal) { return journal == Journal::Wal ? "wal" : "rollback"; }

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// True when each line (a schema entry or a row) is that line of before or of after.
bool each_line_old_or_new(const std::string &rows, const std::string &before, const std::string &after) {
    const auto now = lines(rows), old = lines(before), fresh = lines(after);
    if (now.size() != old.size() || now.size() != fresh.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] != old[i] && now[i] != fresh[i]) return false;
    return true;
}

// Lines of `after` that `rows` lacks.
long lines_lost(const std::string &rows, const std::string &after) {
    auto have = lines(rows), want = lines(after);
    std::sort(have.begin(), have.end());
    std::sort(want.begin(), want.end());
    std::vector<std::string> missing;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
    return static_cast<long>(missing.size());
}

struct Figures {
    long points = 0;  // cut points of the call
    long lost = 0;    // rows of after missing from the file cut right after the call returned
};

// Runs `op` once on a copy of its base database while every disk call is recorded, then
// examines the files as a cut at each point leaves them. `tune` runs on the library's
// connection before the call (settings a host might choose).
Figures power_sweep(const Operation &op, Cut cut, const std::string &tune = {}) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    const std::string base = dir.file("base"), work = dir.file("work"), after = dir.file("cut");
    fs::create_directories(base);
    fs::create_directories(work);
    make_base(base + "/mgnt.db", op.arrange);
    if (cut.journal == Journal::Wal) {
        sqlite3 *db = nullptr;
        sqlite3_open(dir.file("base/mgnt.db").c_str(), &db);
        EXPECT_EQ(test::query_value(db, "PRAGMA journal_mode = WAL"), "wal");
        sqlite3_close(db);
    }
    const std::string old_rows = examine(base + "/mgnt.db", op.name + " (before)");
    fs::copy_file(base + "/mgnt.db", work + "/mgnt.db");

    std::vector<DiskEvent> events;
    Observed got;
    {
        PowerRecorder recorder;
        EXPECT_EQ(ifdb_liaInitialize((work + "/mgnt.db").c_str()), 0);
        if (!tune.empty()) test::exec_sql(pdb_mgnt, tune);
        reset_process_state();
        test::Capture capture;
        got = op.call();
        events = recorder.stop();
        ifdb_liaDestroy();
    }
    const std::string new_rows = examine(work + "/mgnt.db", op.name + " (after)");
    // The recorded call met no fault: it must tell its caller it succeeded.
    if (const std::string why = op.judge(got, got, After::New); !why.empty())
        ADD_FAILURE() << op.name << ": the call without a power cut: " << why;

    Figures figures;
    figures.points = cut_points(events);
    for (long point = 0; point <= figures.points; ++point) {
        const std::string where = op.name + ", " + name_of(cut.journal) + (cut.torn ? " torn" : "") + " cut at " +
                                  std::to_string(point) + " of " + std::to_string(figures.points);
        fs::remove_all(after);
        fs::create_directories(after);
        files_after_cut(events, point, cut.torn, base, after);
        const std::string rows = examine(after + "/mgnt.db", where);
        if (rows != old_rows && rows != new_rows && !(op.row_by_row && each_line_old_or_new(rows, old_rows, new_rows)))
            ADD_FAILURE() << where << ": the rows are neither those of before nor of after";
        if (point == figures.points) figures.lost = lines_lost(rows, new_rows);
    }
    return figures;
}

// The writes of the fault tests and the reads that mark what they read (these on the rows of
// the writes, which hold new calls).
const std::vector<Operation> &writing_operations() {
    static const std::vector<Operation> ops = [] {
        std::vector<Operation> v = writes();
        for (const Operation &op : reads())
            if (!op.idempotent) {
                v.push_back(op);
                v.back().arrange = arrange_rows;
            }
        return v;
    }();
    return ops;
}

class PowerLoss : public ::testing::TestWithParam<std::tuple<std::size_t, Journal, bool>> {};

TEST_P(PowerLoss, KeepsTheRowsOfBeforeOrOfAfterAndWhatWasAcknowledged) {
    const auto [index, journal, torn] = GetParam();
    const Operation &op = writing_operations()[index];
    const Figures f = power_sweep(op, {journal, torn});
    EXPECT_EQ(f.lost, 0) << op.name << ": a cut right after the call returned lost rows it wrote";
    std::printf("power figures: %s %s%s: %ld points, %ld rows lost\n", op.name.c_str(), name_of(journal),
                torn ? " torn" : "", f.points, f.lost);
}

INSTANTIATE_TEST_SUITE_P(Writes, PowerLoss,
                         ::testing::Combine(::testing::Range<std::size_t>(0, writing_operations().size()),
                                            ::testing::Values(Journal::Rollback, Journal::Wal), ::testing::Bool()),
                         [](const auto &info) {
                             return writing_operations()[std::get<0>(info.param)].name + "_" +
                                    name_of(std::get<1>(info.param)) + (std::get<2>(info.param) ? "_torn" : "");
                         });

// What the acknowledged write owes to the settings: a rollback journal's commit holds only once
// the journal's deletion is synced to its folder (synchronous EXTRA, as the library sets it),
// and a WAL commit only when the WAL is synced at every commit (FULL or EXTRA). With the
// weaker settings a cut right after the call returned takes the write back; the recording VFS
// shows it.
TEST(PowerLossSettings, AnAcknowledgedWriteHoldsOnlyWithTheLibrarysSyncSetting) {
    const Operation *add = nullptr;
    for (const Operation &op : writes())
        if (op.name == "PhonebookAdd") add = &op;
    ASSERT_NE(add, nullptr);
    const struct {
        Journal journal;
        const char *tune;
        bool holds;
    } cases[] = {
        {Journal::Rollback, "", true},
        {Journal::Wal, "", true},
        {Journal::Rollback, "PRAGMA synchronous = FULL", false},
        {Journal::Wal, "PRAGMA synchronous = NORMAL", false},
        {Journal::Wal, "PRAGMA synchronous = FULL", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(name_of(c.journal)) + " " + c.tune);
        const Figures f = power_sweep(*add, {c.journal, false}, c.tune);
        EXPECT_EQ(f.lost == 0, c.holds) << f.lost << " rows lost";
    }
}

// ---- both sides writing ----------------------------------------------------------------------

// Cut points at which the rebuilt file was damaged, or lacked a call the library had reported
// stored before the cut.
struct TwoWriterFigures {
    long points = 0;
    long damaged = 0;
    long lost = 0;
};

// The library stores calls while the management side (a connection of its own, at synchronous
// OFF as a management side may have set it, checkpointing after every commit in a WAL file)
// commits transactions of its own between them, touching the caller list too; optionally the
// management connection was set up with ifdb_liaMgntConnectionSetup. Every cut point of the
// recording is examined.
TwoWriterFigures two_writers_sweep(Journal journal, bool helper, bool torn) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    const std::string base = dir.file("base"), work = dir.file("work"), after = dir.file("cut");
    fs::create_directories(base);
    fs::create_directories(work);
    make_base(base + "/mgnt.db", arrange_rows);
    if (journal == Journal::Wal) {
        sqlite3 *db = nullptr;
        sqlite3_open((base + "/mgnt.db").c_str(), &db);
        EXPECT_EQ(test::query_value(db, "PRAGMA journal_mode = WAL"), "wal");
        sqlite3_close(db);
    }
    fs::copy_file(base + "/mgnt.db", work + "/mgnt.db");

    struct Stored {
        std::string number;
        long from_point;  // a cut at this point or later comes after the call returned
    };
    std::vector<Stored> stored;
    std::vector<DiskEvent> events;
    {
        PowerRecorder recorder;
        EXPECT_EQ(ifdb_liaInitialize((work + "/mgnt.db").c_str()), 0);
        sqlite3 *mgnt = nullptr;
        EXPECT_EQ(sqlite3_open((work + "/mgnt.db").c_str(), &mgnt), SQLITE_OK);
        test::exec_sql(mgnt, "PRAGMA synchronous = OFF; PRAGMA wal_autocheckpoint = 1");
        if (helper) {
            EXPECT_EQ(ifdb_liaMgntConnectionSetup(mgnt), SQLITE_OK);
        }
        test::Capture quiet;
        for (int round = 1; round <= 4; ++round) {
            const std::string number = "0800" + std::to_string(round);
            st_liaCallerListEntry entry{};
            entry.u8_Validity = '0';
            entry.u32_Type = CLIST_TYPE_MISSED;
            entry.psz_CallerId = number.c_str();
            entry.u32_Date = static_cast<uint32_t>(1700001000 + round);
            if (ifdb_liaAddCallerListEntry(&entry) == 1) stored.push_back({number, recorder.points()});
            const std::string r = std::to_string(round);
            test::exec_sql(mgnt, "BEGIN; UPDATE tbl_clist SET DEVICE = 'seen " + r +
                                     "' WHERE VALIDITY = 0; INSERT INTO tbl_pbook(LNAME, FNAME, ACCRIGHTS) VALUES('M" +
                                     r + "', zeroblob(600), '1'); UPDATE tbl_dectdev SET NAME = 'D" + r + "'; COMMIT");
        }
        quiet.stop();
        events = recorder.stop();
        sqlite3_close(mgnt);
        ifdb_liaDestroy();
    }
    EXPECT_EQ(stored.size(), 4u) << "a store failed without a power cut";

    TwoWriterFigures figures;
    figures.points = cut_points(events);
    for (long point = 0; point <= figures.points; ++point) {
        fs::remove_all(after);
        fs::create_directories(after);
        files_after_cut(events, point, torn, base, after);
        sqlite3 *db = nullptr;
        bool intact = sqlite3_open_v2((after + "/mgnt.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        std::string numbers;
        if (intact) {
            sqlite3_stmt *check = nullptr;
            intact = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
                     sqlite3_step(check) == SQLITE_ROW &&
                     std::string(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))) == "ok";
            sqlite3_finalize(check);
            sqlite3_stmt *calls = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT group_concat(CALLERID, ' ') FROM tbl_clist", -1, &calls, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(calls) == SQLITE_ROW && sqlite3_column_text(calls, 0) != nullptr)
                numbers = reinterpret_cast<const char *>(sqlite3_column_text(calls, 0));
            else
                intact = false;
            sqlite3_finalize(calls);
        }
        sqlite3_close(db);
        if (!intact) ++figures.damaged;
        for (const Stored &call : stored)
            if (point >= call.from_point && (" " + numbers + " ").find(" " + call.number + " ") == std::string::npos) {
                ++figures.lost;
                break;
            }
    }
    return figures;
}

// A management side at synchronous OFF takes the library's acknowledged calls with it: in a WAL
// file its checkpoint copies them into the database without a sync, and the library's next
// commit reuses the WAL that held them. Set up with ifdb_liaMgntConnectionSetup (NORMAL in WAL,
// FULL with a rollback journal), no cut damages the file or loses a call the library reported
// stored.
TEST(PowerLossTwoWriters, TheManagementSidesSetupKeepsTheLibrarysCallsThroughEveryCut) {
    for (const Journal journal : {Journal::Rollback, Journal::Wal}) {
        for (const bool torn : {false, true}) {
            SCOPED_TRACE(std::string(name_of(journal)) + (torn ? " torn" : ""));
            const TwoWriterFigures with = two_writers_sweep(journal, true, torn);
            EXPECT_EQ(with.damaged, 0) << "of " << with.points << " cut points";
            EXPECT_EQ(with.lost, 0) << "of " << with.points << " cut points";
            // The same without the set-up shows that the sweep reaches the cuts that matter (the
            // recording VFS loses unsynced writes whole, so a rollback journal's damage, which
            // needs writes that reach the disk out of order, does not show there).
            const TwoWriterFigures without = two_writers_sweep(journal, false, torn);
            if (journal == Journal::Wal) {
                EXPECT_GT(without.lost, 0) << "the sweep no longer meets a lost call";
            }
            std::printf("power figures: two writers %s%s: synchronous OFF: %ld points, %ld damaged, %ld lost; set up: "
                        "%ld points, %ld damaged, %ld lost\n",
                        name_of(journal), torn ? " torn" : "", without.points, without.damaged, without.lost,
                        with.points, with.damaged, with.lost);
        }
    }
}

}  // namespace
}  // namespace dectlia::fault
