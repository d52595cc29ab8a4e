// Caller lists: a read marks what it packs as read, in one commit and none when all were read,
// joins the host's transaction, and beside another writer's lock or renumbering marks only the
// calls it delivered.
#include <unistd.h>

#include <algorithm>

#include "clist_fixture.hpp"
#include "forked_side.hpp"

namespace dectlia::test {
namespace {

TEST_F(ClistTest, ReadMarksWhatItPacksAsRead) {
    call(kMarch5, "1", 1, 0);  // new missed
    call(kMarch5 + 1, "2", 1, 0);
    call(kMarch5 + 2, "3", 3, 1);  // read accepted
    call(kMarch5 + 3, "4", 5, 0);  // type 5: only in all calls
    EXPECT_EQ(counted(6), 3);

    std::string out;
    int count = 0;
    read(ifdb_liaMissedCallslistReadByIndex, 1, 1, out, count);
    EXPECT_EQ(out, record("050315140700", "01", "", 18, "2"));
    EXPECT_EQ(counted(6), 2);  // only the packed entry was marked
    read(ifdb_liaMissedCallslistReadByIndex, 1, 2, out, count);
    EXPECT_EQ(out, record("050315140700", "11", "", 18, "2") + record("050315140700", "01", "", 18, "1"));

    EXPECT_EQ(read_all(), record("050315140700", "05", "", 18, "4") + record("050315140700", "13", "", 18, "3") +
                              record("050315140700", "11", "", 18, "2") + record("050315140700", "11", "", 18, "1"));
    EXPECT_EQ(counted(6), 0);
    EXPECT_EQ(value("SELECT group_concat(VALIDITY) FROM tbl_clist"), "1,1,1,1");
}

// Commits on the library's connection while the counter lives.
class Commits {
public:
    Commits() { sqlite3_commit_hook(pdb_mgnt, count, &n_); }
    ~Commits() { sqlite3_commit_hook(pdb_mgnt, nullptr, nullptr); }
    Commits(const Commits &) = delete;
    Commits &operator=(const Commits &) = delete;
    int n() const { return n_; }

private:
    static int count(void *n) {
        ++*static_cast<int *>(n);
        return 0;
    }
    int n_ = 0;
};

// A read marks the calls it packs that were not read yet, all in one commit, and commits
// nothing when there are none; the records show each call as it was before the read.
TEST_F(ClistTest, AReadMarksItsCallsInOneCommitAndNoneWhenAllWereRead) {
    const struct {
        const char *before;  // VALIDITY of the six missed calls, newest first
        int first, last;
        int commits;
        const char *after;
    } cases[] = {
        {"000000", 1, 5, 1, "111110"}, {"011111", 1, 5, 1, "111111"}, {"111111", 1, 5, 0, "111111"},
        {"111110", 1, 5, 0, "111110"}, {"000000", 7, 9, 0, "000000"}, {"000000", 6, 6, 1, "000001"},
        {"121010", 1, 6, 1, "111111"},  // a VALIDITY of the host's other than 0 and 1 is marked as ever
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.first << ".." << c.last);
        exec("DELETE FROM tbl_clist");
        for (int i = 0; i < 6; ++i) call(kMarch5 - 60 * i, 'n' + std::to_string(i), 1, c.before[i] - '0');
        std::string expected;
        for (int i = c.first - 1; i < c.last && i < 6; ++i) {
            const std::string date =
                "05031514" + std::string(1, '0') + std::to_string(7 - i) + "00";  // 14:07, 14:06, ...
            expected += record(date, std::string(1, c.before[i]) + "1", "", 18, 'n' + std::to_string(i));
        }
        const int new_before = counted(CLIST_LIST_NEW_MISSED);
        std::string out;
        int count = 0;
        Commits commits;
        read(ifdb_liaMissedCallslistReadByIndex, c.first, c.last, out, count);
        EXPECT_EQ(commits.n(), c.commits);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(count, 6);
        std::string after;
        for (const auto &row : rows("SELECT VALIDITY FROM tbl_clist ORDER BY TDATE DESC")) after += row[0];
        EXPECT_EQ(after, c.after);
        const int marked =
            static_cast<int>(std::count(c.before, c.before + 6, '0') - std::count(c.after, c.after + 6, '0'));
        EXPECT_EQ(counted(CLIST_LIST_NEW_MISSED), new_before - marked);
    }
}

// Inside a transaction of the host the marking joins it: the host's commit is the one commit.
TEST_F(ClistTest, InTheHostsTransactionTheReadCommitsNothingOfItsOwn) {
    call(kMarch5, "1", 1, 0);
    call(kMarch5 + 1, "2", 1, 0);
    Commits commits;
    exec("BEGIN");
    read_all();
    EXPECT_EQ(commits.n(), 0);
    exec("COMMIT");
    EXPECT_EQ(commits.n(), 1);
    EXPECT_EQ(value("SELECT group_concat(VALIDITY) FROM tbl_clist"), "1,1");
}

// The management side in a second process: a connection of its own that holds the write lock
// (BEGIN IMMEDIATE: others may still read) from construction until release(), or for `hold_ms`
// when that is given, with the changes of `work` made in it and committed at the end; finish()
// waits for it and tells whether it committed.
class OtherWriter {
public:
    OtherWriter(const std::string &path, int hold_ms, const std::string &work = "UPDATE tbl_dectdev SET STATUS=0")
        : side_([=](ForkedSide::Child &child) {
              // Its commit waits for the moment a try of the library's holds a read lock, as any
              // management side's does.
              sqlite3 *db = nullptr;
              if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
                  sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS) != SQLITE_OK ||
                  sqlite3_exec(db, ("BEGIN IMMEDIATE; " + work).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                  return 2;
              if (!child.ready()) return 3;
              if (hold_ms > 0)
                  usleep(static_cast<useconds_t>(hold_ms) * 1000);
              else if (!child.wait_release())
                  return 3;
              return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 4;
          }) {}
    bool locked() { return side_.started(); }
    bool finish() { return side_.finish() == 0; }

private:
    ForkedSide side_;
};

// A read while the management side holds the write lock: the marking waits for it up to the
// busy timeout. Held longer, the read still gives its records and count, prints one line for
// the marking it could not do and marks nothing (the next read marks the calls); held for a
// moment, the marking waits and marks them.
TEST_F(ClistTest, AReadGivesItsCallsWhileAnotherWriterHoldsTheLockAndMarksThemOnceItMay) {
    const struct {
        int hold_ms;  // 0: until the read has returned
        const char *printed;
        const char *validity_after;
    } cases[] = {
        {0, "Error: database is locked\n", "0,0"},
        {IFDB_BUSY_TIMEOUT_MS / 4, "", "1,1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hold_ms);
        exec("DELETE FROM tbl_clist");
        call(kMarch5, "1", 1, 0);
        call(kMarch5 + 60, "2", 1, 0);
        OtherWriter other(db_path_, c.hold_ms);
        ASSERT_TRUE(other.locked()) << "the other writer could not take its lock";

        const WindowRead r = read_window(
            [](uint8_t *buf, int *count) { return ifdb_liaMissedCallslistReadByIndex(1, 1, 5, buf, 0, count); },
            4 * IFDB_CLIST_RECORD_MAX);
        EXPECT_TRUE(other.finish()) << "the other writer failed";

        EXPECT_EQ(r.bytes, record("050315140800", "01", "", 18, "2") + record("050315140700", "01", "", 18, "1"));
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.out, c.printed);
        EXPECT_EQ(value("SELECT group_concat(VALIDITY) FROM tbl_clist"), c.validity_after);
        read_all(ifdb_liaMissedCallslistReadByIndex);
        EXPECT_EQ(value("SELECT group_concat(VALIDITY) FROM tbl_clist"), "1,1");
    }
}

// The management side deletes a call the read packed and renumbers the list while the marking
// waits for its lock: the call that then holds the packed call's ID was not delivered and stays
// new, and so does every call the read did not pack.
TEST_F(ClistTest, AMarkingAfterAnotherWritersRenumberingMarksNoOtherCall) {
    call(kMarch5, "n1", 1, 0);        // ID 1, the oldest
    call(kMarch5 + 60, "n2", 1, 0);   // ID 2, packed
    call(kMarch5 + 120, "n3", 1, 0);  // ID 3, the newest: ID 2 after the renumbering
    OtherWriter other(db_path_, IFDB_BUSY_TIMEOUT_MS / 4,
                      "DELETE FROM tbl_clist WHERE ID=2; UPDATE tbl_clist SET ID=ID-1 WHERE ID>2");
    ASSERT_TRUE(other.locked()) << "the other writer could not take its lock";

    std::string out;
    int count = 0;
    read(ifdb_liaMissedCallslistReadByIndex, 2, 2, out, count);
    EXPECT_TRUE(other.finish()) << "the other writer failed";
    EXPECT_EQ(out, record("050315140800", "01", "", 18, "n2"));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rows("SELECT ID, CALLERID, VALIDITY FROM tbl_clist ORDER BY ID"),
              (Rows{{"1", "n1", "0"}, {"2", "n3", "0"}}));
}

}  // namespace
}  // namespace dectlia::test
