// A second writer on the same file: the management side holds a write transaction of its own for
// a while, and the library's reads and edits started meanwhile wait for it and succeed instead
// of failing at once with "database is locked"; while one waits, the library holds the turn,
// and beside a management side that commits back to back and takes turns no write fails.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "fixture.hpp"
#include "forked_side.hpp"

namespace dectlia::test {
namespace {

using Clock = std::chrono::steady_clock;

// How long the other process keeps its transaction: well within the second the library
// waits at most for a writer.
constexpr auto kHold = std::chrono::milliseconds(600);

class BusyWriter : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec("INSERT INTO tbl_dectdev VALUES(1,'11','0011223344',1,'Mobilteil 1',1,1);"
             "INSERT INTO tbl_dectdev VALUES(2,'12','00AABBCCDD',2,'Flur',1,1);"
             "INSERT INTO tbl_inhomedev VALUES(NULL,'f5','DOOR','Hoftor','d5','yes','yes','yes');"
             "INSERT INTO tbl_pbook VALUES(NULL,'Meyer','Eva','0301234','','','12',NULL);"
             "INSERT INTO tbl_pbook VALUES(NULL,'Adler','Jan','0401234','','','1',NULL);");
    }

    // Runs `call` while a second process holds an exclusive write transaction on the file,
    // which it began before the call and commits kHold later; returns how long the call took.
    Clock::duration while_locked(const std::function<void()> &call) {
        ForkedSide side([this](ForkedSide::Child &child) {
            // A connection of its own, never the library's.
            sqlite3 *db = nullptr;
            if (sqlite3_open(db_path_.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE tbl_inhomedev SET CAMERA='no'", nullptr, nullptr, nullptr) !=
                    SQLITE_OK)
                return 2;
            if (!child.ready()) return 3;
            usleep(static_cast<useconds_t>(std::chrono::microseconds(kHold).count()));
            return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 4;
        });
        EXPECT_TRUE(side.started()) << "the second writer could not take its lock";

        const auto start = Clock::now();
        call();
        const auto took = Clock::now() - start;
        EXPECT_EQ(side.finish(), 0) << "the second writer failed";
        return took;
    }
};

TEST_F(BusyWriter, ReadsAndEditsWaitForTheOtherWriterAndSucceed) {
    const struct {
        const char *what;
        std::function<bool()> call;  // true when the call succeeded
    } cases[] = {
        {"internal names read",
         [] {
             uint8_t buf[4 * IFDB_INAMES_RECORD_MAX];
             int count = 0;
             ifdb_liaInternalNameslistReadByIndex(1, 1, 4, buf, 0, &count, 0);
             return count == 2;
         }},
        {"in-home door read",
         [] {
             uint8_t buf[2 * IFDB_DOORDEV_RECORD_MAX];
             int count = 0;
             ifdb_liaInhomeDoorDevRead(buf, 0, &count);
             return count == 1;
         }},
        {"phonebook count",
         [] {
             uint8_t count = 0;
             return ifdb_liaPBookOpen(1, &count) == 1 && count == 2;
         }},
        {"phonebook read",
         [] {
             uint8_t data[256];
             ListAccessParam param{};
             param.u8_StartIndex = 1;
             param.u8_EndIndex = 2;
             param.pu8_Data = data;
             return ifdb_liaPBookEntryGet(2, &param) == 1 && param.u8_EntryNum == 1;
         }},
        {"DECT device edit", [] { return ifdb_liaUpdateDectDevEntry(2, 32, "Diele") == 0; }},
        {"phonebook add",
         [] {
             uint8_t data[] = "\x17Weber\0\x18"
                              "Eva\0";  // the literal's zero closes the record
             ListAccessParam param{};
             param.pu8_Data = data;
             ifdb_liaPBookEntryAdd(3, &param);
             return param.u8_Result == 1;
         }},
        {"in-home reset",
         [] {
             ifdb_liaResetInhomeDevicelist();
             return true;
         }},
    };
    for (const auto &c : cases) {
        bool ok = false;
        Capture quiet;
        const auto took = while_locked([&] { ok = c.call(); });
        quiet.stop();
        EXPECT_TRUE(ok) << c.what << " failed while the other process wrote: " << quiet.out() << quiet.err();
        EXPECT_GE(took, kHold / 2) << c.what << " did not wait for the other writer";
    }
    // The edits are there, after the other writer's change.
    EXPECT_EQ(value("SELECT NAME FROM tbl_dectdev WHERE ID=2"), "Diele");
    EXPECT_EQ(value("SELECT ACCRIGHTS FROM tbl_pbook WHERE LNAME='Weber'"), "3");
    EXPECT_EQ(value("SELECT count(*) FROM tbl_inhomedev"), "8");
}

// The management side in a second process, committing one transaction after another with no
// pause (BEGIN IMMEDIATE, three updates over about 6 ms, COMMIT) on a connection of its own that
// ifdb_liaMgntConnectionSetup set up, until stop(), which gives the number of its commits (-1
// when it failed).
class BackToBack {
public:
    explicit BackToBack(const std::string &path)
        : side_([path](ForkedSide::Child &child) {
              // It stops when the parent lets it go, and when the parent ends.
              sqlite3 *db = nullptr;
              if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || ifdb_liaMgntConnectionSetup(db) != SQLITE_OK)
                  return 2;
              if (!child.ready()) return 3;
              long commits = 0;
              for (long serial = 0; !child.released();) {
                  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) continue;
                  for (int i = 0; i < 3; ++i) {
                      const std::string edit = "UPDATE tbl_dectdev SET NAME = 'M" + std::to_string(++serial) +
                                               "' WHERE ID = " + std::to_string(1 + i % 2);
                      sqlite3_exec(db, edit.c_str(), nullptr, nullptr, nullptr);
                      usleep(2000);
                  }
                  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
                      ++commits;
                  else
                      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
              }
              sqlite3_close(db);
              return child.report(commits) ? 0 : 4;
          }) {
        EXPECT_TRUE(side_.started()) << "the management side could not start";
    }
    long stop() { return side_.finish() == 0 ? side_.result() : -1; }

private:
    ForkedSide side_;
};

// The entry points at `number`, which must outlive it.
st_liaCallerListEntry missed_call(const char *number, uint32_t date) {
    st_liaCallerListEntry entry{};
    entry.u8_Validity = '0';
    entry.u32_Type = CLIST_TYPE_MISSED;
    entry.psz_CallerId = number;
    entry.u32_Date = date;
    return entry;
}

// With no gap between the management side's transactions, the library's own wait alone would
// fail most writes after the busy timeout; taking turns, every store, renumbering delete and
// marking read succeeds, in both journal modes, and the management side goes on committing.
TEST_F(BusyWriter, BesideAManagementSideThatCommitsBackToBackAndTakesTurnsNoWriteFails) {
    for (const char *journal : {"delete", "wal"}) {
        SCOPED_TRACE(journal);
        EXPECT_EQ(value(std::string("PRAGMA journal_mode = ") + journal), journal);
        BackToBack management(db_path_);
        int failed = 0, calls = 0;
        std::string errors;
        const auto end = Clock::now() + std::chrono::seconds(2);
        for (uint32_t n = 1; Clock::now() < end; ++n, ++calls) {
            Capture quiet;
            bool ok = true;
            switch (n % 4) {
                case 1:
                case 2: {
                    const std::string number = "0301" + std::to_string(n);
                    const st_liaCallerListEntry entry = missed_call(number.c_str(), 1700000000 + n);
                    ok = ifdb_liaAddCallerListEntry(&entry) == 1;
                    break;
                }
                case 3: ok = ifdb_liaDeleteCallerListEntry(1, CLIST_DELETE_ALL) == 1; break;
                default: {
                    uint8_t buf[5 * IFDB_CLIST_RECORD_MAX];
                    int count = 0;
                    ifdb_liaMissedCallslistReadByIndex(1, 1, 5, buf, 0, &count);
                    break;
                }
            }
            quiet.stop();
            // A read reports a marking it could not do as the executor's line only.
            if (!ok || quiet.out().find("Error:") != std::string::npos) {
                ++failed;
                errors += quiet.out();
            }
            usleep(3000);
        }
        const long commits = management.stop();
        EXPECT_EQ(failed, 0) << "of " << calls << " calls: " << errors;
        EXPECT_GT(commits, 0) << "the management side did not go on committing";
        EXPECT_FALSE(TurnFile(db_path_).write_locked()) << "the library kept the turn";
        exec("PRAGMA journal_mode = delete");
    }
}

// The library holds the turn while one of its own calls waits for the other side's lock, and
// gives it back when the call returns; a statement the host runs on pdb_mgnt by itself waits
// the same but takes no turn. The other process holds its write transaction until it has seen
// the turn taken, or for half a second.
TEST_F(BusyWriter, TheLibraryHoldsTheTurnOnlyWhileOneOfItsCallsWaits) {
    const struct {
        const char *what;
        std::function<bool()> call;
        bool takes_turn;
    } cases[] = {
        {"library edit", [] { return ifdb_liaUpdateDectDevEntry(2, 32, "Diele") == 0; }, true},
        {"host's own statement",
         [] { return sqlite3_exec(pdb_mgnt, "UPDATE tbl_dectdev SET NAME='Flur'", nullptr, nullptr, nullptr) == 0; },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ForkedSide side([this](ForkedSide::Child &child) {
            // Its commit waits for the moment a try of the library's holds a read lock, as any
            // management side's does.
            sqlite3 *db = nullptr;
            if (sqlite3_open(db_path_.c_str(), &db) != SQLITE_OK ||
                sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE tbl_inhomedev SET CAMERA='no'", nullptr, nullptr, nullptr) !=
                    SQLITE_OK)
                return 2;
            TurnFile turn(db_path_);
            if (!child.ready()) return 3;
            bool seen = false;
            for (int ms = 0; ms < (IFDB_BUSY_TIMEOUT_MS / 4) && !seen; ++ms) {
                seen = turn.write_locked();
                if (!seen) usleep(1000);
            }
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return 4;
            return seen ? 10 : 11;
        });
        ASSERT_TRUE(side.started()) << "the other process could not take its lock";
        Capture quiet;
        EXPECT_TRUE(c.call()) << "the call failed while the other process wrote";
        quiet.stop();
        const int status = side.finish();
        ASSERT_NE(status, -1) << "the other process did not exit";
        EXPECT_EQ(status, c.takes_turn ? 10 : 11) << "10: the turn was taken, 11: it was not";
        EXPECT_FALSE(TurnFile(db_path_).write_locked()) << "the turn was kept after the call";
    }
}

// A write of the library inside a transaction the host holds open on pdb_mgnt, beside a
// management side that takes turns: it succeeds or fails, but within the busy timeout's reach,
// the turn is back when it returns, and once the host's transaction ends the library's writes
// go on and the management side ends without a failure.
TEST_F(BusyWriter, AWriteInsideTheHostsTransactionNeverDeadlocksWithTheTurn) {
    for (const char *journal : {"delete", "wal"}) {
        SCOPED_TRACE(journal);
        EXPECT_EQ(value(std::string("PRAGMA journal_mode = ") + journal), journal);
        BackToBack management(db_path_);
        const auto start = Clock::now();
        Capture quiet;
        sqlite3_exec(pdb_mgnt, "BEGIN", nullptr, nullptr, nullptr);
        uint8_t count = 0;
        ifdb_liaPBookOpen(1, &count);  // a read inside the host's transaction
        const st_liaCallerListEntry inside = missed_call("0300", 1700000000);
        ifdb_liaAddCallerListEntry(&inside);
        const bool turn_kept = TurnFile(db_path_).write_locked();
        if (sqlite3_exec(pdb_mgnt, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(pdb_mgnt, "ROLLBACK", nullptr, nullptr, nullptr);
        const auto took = Clock::now() - start;
        const st_liaCallerListEntry after = missed_call("0301", 1700000001);
        const int stored = ifdb_liaAddCallerListEntry(&after);
        quiet.stop();
        EXPECT_FALSE(turn_kept);
        EXPECT_LT(took, std::chrono::milliseconds(3 * IFDB_BUSY_TIMEOUT_MS));
        EXPECT_EQ(stored, 1) << quiet.out();
        EXPECT_GE(management.stop(), 0) << "the management side failed";
        exec("PRAGMA journal_mode = delete");
    }
}

}  // namespace
}  // namespace dectlia::test
