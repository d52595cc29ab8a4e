// The set-up of a management side's connection: its sync level, its turn file, where it yields
// to a waiting library operation (and where never), and that every wait ends.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::milliseconds(IFDB_BUSY_TIMEOUT_MS);

// A management connection of its own to the fixture's file.
class MgntConnection : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_EQ(sqlite3_open(db_path_.c_str(), &mgnt_), SQLITE_OK);
    }
    void TearDown() override {
        sqlite3_close(mgnt_);
        DbTest::TearDown();
    }
    std::string mgnt_value(const std::string &sql) { return query_value(mgnt_, sql); }
    // How long `sql` took on the management connection, which must succeed with it.
    Clock::duration timed(const std::string &sql) {
        const auto start = Clock::now();
        EXPECT_EQ(sqlite3_exec(mgnt_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(mgnt_);
        return Clock::now() - start;
    }

    sqlite3 *mgnt_ = nullptr;
};

// The sync level the library's writes need from the other side: NORMAL in WAL, FULL with a
// rollback journal; a higher one stays.
TEST_F(MgntConnection, TheSyncLevelIsRaisedToWhatTheJournalNeedsAndAHigherOneStays) {
    const struct {
        const char *journal;
        const char *before;
        const char *after;
    } cases[] = {
        {"delete", "OFF", "2"}, {"delete", "NORMAL", "2"}, {"delete", "EXTRA", "3"},
        {"wal", "OFF", "1"},    {"wal", "NORMAL", "1"},    {"wal", "FULL", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.journal) + " " + c.before);
        EXPECT_EQ(mgnt_value(std::string("PRAGMA journal_mode = ") + c.journal), c.journal);
        exec_sql(mgnt_, std::string("PRAGMA synchronous = ") + c.before);
        EXPECT_EQ(ifdb_liaMgntConnectionSetup(mgnt_), SQLITE_OK);
        EXPECT_EQ(mgnt_value("PRAGMA synchronous"), c.after);
        EXPECT_EQ(mgnt_value("SELECT dectlia_takes_turns()"), "1");
    }
    EXPECT_EQ(ifdb_liaMgntConnectionSetup(nullptr), SQLITE_MISUSE);
}

// The management side makes the turn file when there is none, with the database file's
// permission bits whatever its umask; a turn path it cannot use as a plain file (here a
// symbolic link, never followed, or a folder) leaves it waiting without taking turns.
TEST_F(MgntConnection, TheTurnFileIsMadeWithTheDatabasesPermissionsAndNeverThroughALink) {
    const std::string turn = db_path_ + "-turn";
    ASSERT_FALSE(std::filesystem::exists(turn));
    ASSERT_EQ(chmod(db_path_.c_str(), 0660), 0);
    const mode_t umask_before = umask(077);
    EXPECT_EQ(ifdb_liaMgntConnectionSetup(mgnt_), SQLITE_OK);
    umask(umask_before);
    struct stat st {};
    ASSERT_EQ(stat(turn.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(mgnt_value("SELECT dectlia_takes_turns()"), "1");

    const std::string elsewhere = dir_.file("elsewhere");
    const struct {
        const char *what;
        std::function<void()> make;
    } unusable[] = {
        {"a symbolic link", [&] { std::filesystem::create_symlink(elsewhere, turn); }},
        {"a folder", [&] { std::filesystem::create_directory(turn); }},
    };
    for (const auto &u : unusable) {
        SCOPED_TRACE(u.what);
        std::filesystem::remove(turn);
        u.make();
        EXPECT_EQ(ifdb_liaMgntConnectionSetup(mgnt_), SQLITE_OK);
        EXPECT_EQ(mgnt_value("SELECT dectlia_takes_turns()"), "0");
        EXPECT_LT(timed("UPDATE tbl_dectdev SET STATUS = 1"), kTimeout / 2);
        EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "the link was followed";
    }
}

// While the turn is held (as a waiting library operation holds it), the management side waits
// at the start of a write transaction, at most the busy timeout, once per statement of its own
// (not again for a trigger's); never inside a transaction or while another of its statements is
// under way, where it may hold a lock the library waits for.
TEST_F(MgntConnection, ItYieldsOnlyAtATransactionBoundaryAndAtMostTheBusyTimeout) {
    exec_sql(mgnt_, "INSERT INTO tbl_dectdev VALUES(1,'11','0011223344',1,'Mobilteil 1',1,1);"
                    "CREATE TABLE log(x);"
                    "CREATE TRIGGER logged AFTER UPDATE ON tbl_dectdev BEGIN INSERT INTO log VALUES(1); END");
    ASSERT_EQ(ifdb_liaMgntConnectionSetup(mgnt_), SQLITE_OK);
    TurnFile turn(db_path_);
    ASSERT_TRUE(turn.hold());

    const auto yields = timed("UPDATE tbl_dectdev SET STATUS = 0");  // its trigger runs a statement too
    EXPECT_GE(yields, kTimeout / 2) << "no yield while the library waited";
    EXPECT_LT(yields, kTimeout * 3 / 2) << "the yield is bounded, and a trigger adds none";

    turn.release();
    timed("BEGIN IMMEDIATE");
    ASSERT_TRUE(turn.hold());
    EXPECT_LT(timed("UPDATE tbl_dectdev SET STATUS = 1"), kTimeout / 2) << "a yield inside a transaction";
    EXPECT_LT(timed("COMMIT"), kTimeout / 2) << "a yield at the commit";

    sqlite3_stmt *walk = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(mgnt_, "SELECT ID FROM tbl_dectdev", -1, &walk, nullptr), SQLITE_OK);
    turn.release();
    ASSERT_EQ(sqlite3_step(walk), SQLITE_ROW);
    ASSERT_TRUE(turn.hold());
    EXPECT_LT(timed("UPDATE tbl_dectdev SET STATUS = 0"), kTimeout / 2) << "a yield during a walk of its own";
    sqlite3_finalize(walk);
}

// A lock the library holds makes the management side wait for it, and give up once the busy
// timeout has passed.
TEST_F(MgntConnection, ItWaitsForTheLibrarysLockUpToTheBusyTimeout) {
    ASSERT_EQ(ifdb_liaMgntConnectionSetup(mgnt_), SQLITE_OK);
    exec("BEGIN IMMEDIATE");  // the library's connection holds the write lock
    const auto start = Clock::now();
    EXPECT_EQ(sqlite3_exec(mgnt_, "UPDATE tbl_dectdev SET STATUS = 1", nullptr, nullptr, nullptr), SQLITE_BUSY);
    const auto took = Clock::now() - start;
    exec("COMMIT");
    EXPECT_GE(took, kTimeout * 9 / 10);
    EXPECT_LT(took, kTimeout * 3);
}

}  // namespace
}  // namespace dectlia::test
