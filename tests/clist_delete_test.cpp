// Caller lists: deletes of one call and of a whole list with the renumbering that follows, also
// over work tables left by an interrupted renumbering, with a step that fails, on a full disk,
// inside the host's transaction, and beside the management side's own columns and views.
#include <algorithm>
#include <cstring>
#include <functional>

#include "clist_fixture.hpp"

namespace dectlia::test {
namespace {

// Rows inserted with TDATE out of ID order, and a gap in the IDs.
class ClistDeleteTest : public ClistTest {
protected:
    void SetUp() override {
        ClistTest::SetUp();
        fill();
    }
    void fill() {
        // ID, TDATE, number, type: all-calls order by TDATE is 5, 3, 6, 1, 2, 7 (IDs).
        exec("INSERT INTO tbl_clist VALUES(1, '400', 'a', '', 0, 1), (2, '300', 'b', '', 0, 2), "
             "(3, '600', 'c', '', 0, 2), (5, '700', 'd', '', 0, 1), (6, '500', 'e', '', 1, 2), "
             "(7, '200', 'f', '', 0, 4)");
    }
    // The remaining calls by number, in ID order, with IDs 1..N.
    Rows expect_remaining(const std::string &numbers) {
        Rows expected;
        const Rows before = rows("SELECT TDATE, CALLERID FROM tbl_clist ORDER BY ID");
        int id = 1;
        for (const auto &row : before)
            if (numbers.find(row[1]) != std::string::npos) expected.push_back({std::to_string(id++), row[0], row[1]});
        return expected;
    }
    void check_rebuilt(const Rows &expected) {
        EXPECT_EQ(clist_rows(), expected);
        EXPECT_EQ(columns(), kDeclared);
        EXPECT_EQ(work_tables(), "0");
    }
};

TEST_F(ClistDeleteTest, DeleteOneEntryByListAndPosition) {
    const struct {
        int type;
        int position;
        int result;
        const char *remaining;
        const char *command;
    } cases[] = {
        {2, 1, 1, "abdef",
         "delete from tbl_clist  where ID in (select ID from tbl_clist WHERE type=\"2\" ORDER BY "
         "TDATE DESC limit 1 offset 0);"},
        {2, 3, 1, "acdef", nullptr},  // the oldest outgoing call
        {1, 2, 1, "bcdef", nullptr},
        {4, 1, 1, "abcde", nullptr},
        {255, 3, 1, "abcdf",
         "DELETE FROM tbl_clist WHERE ID in ( SELECT ID FROM tbl_clist ORDER BY TDATE DESC limit 1 "
         "offset 2)"},
        {255, 6, 1, "abcde", nullptr},
        {2, 4, 1, "abcdef", nullptr},  // past the end of the list
        {3, 1, 1, "abcdef", nullptr},  // an empty list
        {0, 1, 1, "abcdef", ""},
        {5, 1, 1, "abcdef", ""},
        {6, 1, 1, "abcdef", ""},
        {254, 1, 1, "abcdef", ""},
        {1, 0, 0, "abcdef", ""},  // no position 0: the first entry stays
        {255, -1, 0, "abcdef", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.position);
        exec("DELETE FROM tbl_clist");
        fill();
        const Rows expected = expect_remaining(c.remaining);
        Capture cap;
        EXPECT_EQ(ifdb_liaDeleteCallerListEntry(c.position, c.type), c.result);
        cap.stop();
        check_rebuilt(expected);
        if (c.command != nullptr) {
            EXPECT_EQ(cap.out(), std::string("Delete caller List command = ") + c.command + "\n");
        }
        EXPECT_EQ(cap.err(), "");
    }
}

TEST_F(ClistDeleteTest, DeleteAWholeList) {
    const struct {
        int type;
        const char *remaining;
        const char *command;
    } cases[] = {
        {1, "bcef", "delete from tbl_clist WHERE TYPE=\"1\""},
        {2, "adf", "delete from tbl_clist WHERE TYPE=\"2\""},
        {4, "abcde", "delete from tbl_clist WHERE TYPE=\"4\""},
        {255, "", "delete from tbl_clist"},
        {0, "abcdef", ""},
        {7, "abcdef", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        exec("DELETE FROM tbl_clist");
        fill();
        const Rows expected = expect_remaining(c.remaining);
        Capture cap;
        EXPECT_EQ(ifdb_liaDeleteCallerListAll(c.type), 1);
        cap.stop();
        check_rebuilt(expected);
        EXPECT_EQ(cap.out(), std::string("Delete caller List all command = ") + c.command + "\n");
    }
    Capture quiet;
    ifdb_liaDeleteCallerListAll(255);
    EXPECT_EQ(ifdb_liaCListNumGet(7), 0);
}

TEST_F(ClistDeleteTest, RenumberingKeepsEveryColumnOfEveryRow) {
    exec("UPDATE tbl_clist SET DEVICE = 'dev' || ID, VALIDITY = ID % 2");
    const Rows before = rows("SELECT TDATE, CALLERID, DEVICE, VALIDITY, TYPE FROM tbl_clist WHERE ID <> 3 ORDER BY ID");
    Capture quiet;
    ASSERT_EQ(ifdb_liaDeleteCallerListEntry(2, 255), 1);  // TDATE 600, ID 3
    quiet.stop();
    EXPECT_EQ(rows("SELECT TDATE, CALLERID, DEVICE, VALIDITY, TYPE FROM tbl_clist ORDER BY ID"), before);
    EXPECT_EQ(value("SELECT group_concat(ID) FROM tbl_clist"), "1,2,3,4,5");
}

// Work tables of a rebuild that an earlier, non-transactional version left behind never replace
// the real rows: a delete leaves them be, and the renumbering called alone removes them.
TEST_F(ClistDeleteTest, LeftoverWorkTablesNeverReplaceRealRows) {
    const char *stale_copy = "CREATE TABLE tmp_tbl_clist AS SELECT '1' AS TDATE, 'stale' AS CALLERID, '' AS DEVICE, "
                             "0 AS VALIDITY, 1 AS TYPE";
    const char *stale_work =
        "CREATE TABLE tbl_test (ID integer primary key, TDATE text, CALLERID text, DEVICE "
        "text,VALIDITY integer, TYPE integer); INSERT INTO tbl_test VALUES(9, '2', 'old', '', 0, 1)";
    const char *odd_work = "CREATE TABLE tbl_test (X); INSERT INTO tbl_test VALUES('junk')";
    const struct {
        const char *what;
        std::vector<std::string> setup;
    } cases[] = {
        {"stale copy", {stale_copy}},
        {"stale new table", {stale_work}},
        {"new table of another shape", {odd_work}},
        {"both", {stale_copy, stale_work}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec("DROP TABLE IF EXISTS tmp_tbl_clist; DROP TABLE IF EXISTS tbl_test; DELETE FROM tbl_clist");
        fill();
        for (const auto &sql : c.setup) exec(sql);
        const Rows expected = expect_remaining("abcef");
        Capture quiet;
        EXPECT_EQ(ifdb_liaDeleteCallerListEntry(1, 255), 1);  // TDATE 700, number d
        EXPECT_EQ(clist_rows(), expected);
        EXPECT_EQ(_ifdb_liaCallerlistReorganize(), 1);
        quiet.stop();
        check_rebuilt(expected);
    }
}

// Without tbl_clist, the list that a cut-off rebuild left in its work tables comes back, by the
// renumbering alone and before a delete, which then deletes from it.
TEST_F(ClistDeleteTest, AnInterruptedRenumberingIsCompletedFromItsWorkTables) {
    const Rows all = expect_remaining("abcdef");
    Rows without_d;  // the delete of the newest call, from the list that came back
    for (const auto &row : all)
        if (row[2] != "d") without_d.push_back({std::to_string(without_d.size() + 1), row[1], row[2]});
    const char *copy = "CREATE TABLE tmp_tbl_clist AS SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM tbl_clist";
    const char *work = "CREATE TABLE tbl_test (ID integer primary key, TDATE text, CALLERID text, DEVICE text,"
                       "VALIDITY integer, TYPE integer); INSERT INTO tbl_test(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) "
                       "SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM tbl_clist";
    const struct {
        const char *what;
        std::vector<std::string> steps;
    } cases[] = {
        {"cut after the drop", {copy, work, "DROP TABLE tbl_clist"}},
        {"cut before the rename", {work, "DROP TABLE tbl_clist"}},
        {"only the copy is left", {copy, "DROP TABLE tbl_clist"}},
    };
    for (const auto &c : cases) {
        for (const int by : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (by == 1   ? ", delete"
                                                : by == 2 ? ", delete all"
                                                          : ", renumbering alone"));
            exec("DROP TABLE IF EXISTS tmp_tbl_clist; DROP TABLE IF EXISTS tbl_test; DROP TABLE IF EXISTS tbl_clist;"
                 "CREATE TABLE tbl_clist (ID integer primary key, TDATE text, CALLERID text, DEVICE text, VALIDITY "
                 "integer, TYPE integer)");
            fill();
            for (const auto &sql : c.steps) exec(sql);
            Capture cap;
            EXPECT_EQ(by == 1   ? ifdb_liaDeleteCallerListEntry(1, 255)
                      : by == 2 ? ifdb_liaDeleteCallerListAll(CLIST_DELETE_ALL)
                                : _ifdb_liaCallerlistReorganize(),
                      1);
            cap.stop();
            check_rebuilt(by == 1 ? without_d : by == 2 ? Rows{} : all);
            EXPECT_EQ(cap.out().find("Error: "), std::string::npos) << cap.out();
        }
    }
}

// The shapes of IDs the renumbering meets, from the fixture's 1, 2, 3, 5, 6, 7: 1..N (the IDs
// above a deleted call move down by one), gaps (each call takes its place), and IDs below 1 (the
// two-step form).
struct IdShape {
    const char *what;
    const char *arrange;
};
const IdShape kIdShapes[] = {
    {"IDs 1..N", "UPDATE tbl_clist SET ID = ID - 1 WHERE ID > 4"},
    {"gaps", ""},
    {"IDs below 1", "UPDATE tbl_clist SET ID = ID - 3"},
};

// A renumbering update that fails (refused here): nothing is kept, the delete is undone with it
// and reported as failed, in each form of the renumbering.
int deny(void *action, int code, const char *, const char *, const char *, const char *) {
    return code == *static_cast<int *>(action) ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(ClistDeleteTest, AFailingRenumberingRollsBackTheDelete) {
    for (const IdShape &shape : kIdShapes) {
        SCOPED_TRACE(shape.what);
        exec("DELETE FROM tbl_clist");
        fill();
        exec(shape.arrange);
        const Rows before = clist_rows();
        int denied = SQLITE_UPDATE;
        ASSERT_EQ(sqlite3_set_authorizer(pdb_mgnt, deny, &denied), SQLITE_OK);
        Capture cap;
        const int result = ifdb_liaDeleteCallerListEntry(2, 255);  // TDATE 600, number c
        cap.stop();
        sqlite3_set_authorizer(pdb_mgnt, nullptr, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(clist_rows(), before);
        EXPECT_NE(cap.out().find("Error: not authorized"), std::string::npos) << cap.out();
    }
    // A caller list of another shape (no DEVICE) is renumbered like any.
    exec("DROP TABLE tbl_clist; CREATE TABLE tbl_clist (ID integer primary key, TDATE, CALLERID, VALIDITY, TYPE);"
         "INSERT INTO tbl_clist VALUES(4, '100', 'x', 0, 1)");
    Capture quiet;
    EXPECT_EQ(ifdb_liaDeleteCallerListAll(2), 1);
    quiet.stop();
    EXPECT_EQ(clist_rows(), (Rows{{"1", "100", "x"}}));
}

// The management side's own caller list: its columns in its own order and one more, an index,
// and a trigger that logs every ID that moves, in a table that replaces rows on a conflict or
// not. Every kind of delete over every shape of IDs keeps all of it: the schema as it was (no
// statement changed it, so neither connection prepares its statements again), each call with its
// own columns, the IDs 1..N in the old order, and, where the IDs were 1 and more, one move logged
// for exactly each call whose ID changed, the only rows written.
TEST_F(ClistDeleteTest, EveryKindOfDeleteKeepsTheManagementSidesTableWhole) {
    const struct {
        const char *what;
        std::function<int()> run;
        std::string remaining;  // numbers of the calls that stay
    } deletes[] = {
        {"the newest call", [] { return ifdb_liaDeleteCallerListEntry(1, 255); }, "abcef"},
        {"a middle call", [] { return ifdb_liaDeleteCallerListEntry(3, 255); }, "abcdf"},
        {"the oldest call", [] { return ifdb_liaDeleteCallerListEntry(6, 255); }, "abcde"},
        {"the oldest outgoing call", [] { return ifdb_liaDeleteCallerListEntry(3, 2); }, "acdef"},
        {"past the end of a list", [] { return ifdb_liaDeleteCallerListEntry(4, 2); }, "abcdef"},
        {"a whole list", [] { return ifdb_liaDeleteCallerListAll(2); }, "adf"},
        {"all calls", [] { return ifdb_liaDeleteCallerListAll(255); }, ""},
        {"an unsupported type", [] { return ifdb_liaDeleteCallerListAll(7); }, "abcdef"},
        {"the renumbering alone", [] { return _ifdb_liaCallerlistReorganize(); }, "abcdef"},
    };
    for (const char *conflict : {"", " ON CONFLICT REPLACE"}) {
        for (const IdShape &shape : kIdShapes) {
            for (const auto &d : deletes) {
                SCOPED_TRACE(std::string(shape.what) + conflict + ": " + d.what);
                exec(
                    "DROP TABLE IF EXISTS tbl_clist; DROP TABLE IF EXISTS clist_moves;"
                    "CREATE TABLE tbl_clist (ID integer primary key" +
                    std::string(conflict) +
                    ", NOTE text, TYPE integer, TDATE text, CALLERID text, DEVICE text, VALIDITY integer, KEPT integer "
                    "DEFAULT 7);"
                    "CREATE INDEX idx_clist_date ON tbl_clist (TDATE);"
                    "CREATE TABLE clist_moves (move text);"
                    "CREATE TRIGGER clist_moved AFTER UPDATE OF ID ON tbl_clist BEGIN "
                    "INSERT INTO clist_moves VALUES (old.ID || '>' || new.ID); END;"
                    "INSERT INTO tbl_clist(ID, TDATE, CALLERID, DEVICE, VALIDITY, TYPE) VALUES(1, '400', 'a', '', 0, "
                    "1), "
                    "(2, '300', 'b', '', 0, 2), (3, '600', 'c', '', 0, 2), (5, '700', 'd', '', 0, 1), "
                    "(6, '500', 'e', '', 1, 2), (7, '200', 'f', '', 0, 4);");
                exec(shape.arrange);
                exec("UPDATE tbl_clist SET NOTE = 'note ' || CALLERID, KEPT = 10 * ID; DELETE FROM clist_moves");
                const std::string schema = value("SELECT group_concat(sql, ';') FROM sqlite_master");
                const std::string version = value("PRAGMA schema_version");
                const Rows before = rows("SELECT ID, NOTE, CALLERID, KEPT FROM tbl_clist ORDER BY ID");
                Rows expected;
                std::vector<std::string> moves;
                for (const auto &row : before) {
                    if (d.remaining.find(row[2]) == std::string::npos) continue;
                    const std::string id = std::to_string(expected.size() + 1);
                    expected.push_back({id, row[1], row[2], row[3]});
                    if (id != row[0]) moves.push_back(row[0] + ">" + id);
                }

                Capture quiet;
                EXPECT_EQ(d.run(), 1);
                quiet.stop();
                EXPECT_EQ(rows("SELECT ID, NOTE, CALLERID, KEPT FROM tbl_clist ORDER BY ID"), expected);
                EXPECT_EQ(value("SELECT group_concat(sql, ';') FROM sqlite_master"), schema);
                EXPECT_EQ(value("PRAGMA schema_version"), version);
                if (std::string(shape.what) != "IDs below 1") {
                    std::vector<std::string> logged;
                    for (const auto &row : rows("SELECT move FROM clist_moves")) logged.push_back(row[0]);
                    std::sort(logged.begin(), logged.end());
                    std::sort(moves.begin(), moves.end());
                    EXPECT_EQ(logged, moves);
                }
            }
        }
    }
}

// The renumbering moves IDs within the pages the calls already take: a delete succeeds on a
// disk without room for one more page, where a copy of the list would not fit.
TEST_F(ClistDeleteTest, ARenumberingNeedsNoRoomOnAFullDisk) {
    exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2000) "
         "INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT 1000 + i, printf('%0200d', i), '', 0, 3 "
         "FROM k");
    Rows expected;
    for (const auto &row : clist_rows())
        if (row[1] != "700") expected.push_back({std::to_string(expected.size() + 1), row[1], row[2]});
    exec("PRAGMA max_page_count = " + value("PRAGMA page_count"));
    Capture cap;
    EXPECT_EQ(ifdb_liaDeleteCallerListEntry(1, 255), 1);  // TDATE 700: the gaps close, 2005 calls move
    cap.stop();
    EXPECT_EQ(cap.out().find("Error: "), std::string::npos) << cap.out();
    exec("PRAGMA max_page_count = 1073741823");
    EXPECT_EQ(clist_rows(), expected);
}

// An interrupt in the statement that writes a table (the renumbering's update of tbl_clist
// unless told otherwise), armed when the statement is prepared.
struct Interrupt {
    bool armed = false;
    bool done = false;
    int code = SQLITE_UPDATE;
    const char *table = "tbl_clist";
};

int arm_at_write(void *arg, int code, const char *table, const char *, const char *, const char *) {
    auto *interrupt = static_cast<Interrupt *>(arg);
    if (code == interrupt->code && table != nullptr && std::strcmp(table, interrupt->table) == 0 && !interrupt->done)
        interrupt->armed = true;
    return SQLITE_OK;
}

int interrupt_once(void *arg) {
    auto *interrupt = static_cast<Interrupt *>(arg);
    if (!interrupt->armed) return 0;
    interrupt->armed = false;
    interrupt->done = true;
    return 1;
}

// An interrupted renumbering ends the whole transaction (SQLite rolls it back by itself): the
// delete is undone, in each form of the renumbering.
TEST_F(ClistDeleteTest, AnInterruptedRenumberingEndsTheDelete) {
    for (const IdShape &shape : kIdShapes) {
        SCOPED_TRACE(shape.what);
        ifdb_liaDestroy();  // the statements are prepared anew, so that the interrupt is armed
        ASSERT_EQ(ifdb_liaInitialize(db_path_.c_str()), 0);
        exec("DELETE FROM tbl_clist");
        fill();
        exec(shape.arrange);
        const Rows before = clist_rows();
        Interrupt interrupt;
        sqlite3_set_authorizer(pdb_mgnt, arm_at_write, &interrupt);
        sqlite3_progress_handler(pdb_mgnt, 1, interrupt_once, &interrupt);
        Capture cap;
        EXPECT_EQ(ifdb_liaDeleteCallerListEntry(2, 255), 0);
        cap.stop();
        sqlite3_progress_handler(pdb_mgnt, 0, nullptr, nullptr);
        sqlite3_set_authorizer(pdb_mgnt, nullptr, nullptr);
        EXPECT_TRUE(interrupt.done);
        EXPECT_NE(cap.out().find("Error: interrupted"), std::string::npos) << cap.out();
        EXPECT_EQ(clist_rows(), before);
        EXPECT_EQ(sqlite3_get_autocommit(pdb_mgnt), 1);
    }
}

// A delete is kept with its renumbering or not at all: a transaction that cannot begin or
// commit, or a delete that the database fails under (an interrupt), changes nothing, gives 0
// and prints the executor's line; so does the renumbering called alone.
int refuse_transactions(void *, int code, const char *, const char *, const char *, const char *) {
    return code == SQLITE_TRANSACTION ? SQLITE_DENY : SQLITE_OK;
}

int veto_commit(void *) { return 1; }

TEST_F(ClistDeleteTest, ADeleteIsKeptWithItsRenumberingOrNotAtAll) {
    const Rows before = clist_rows();  // IDs 1, 2, 3, 5, 6, 7: a renumbering alone would show
    Interrupt at_delete{false, false, SQLITE_DELETE, "tbl_clist"};
    const struct {
        const char *what;
        std::function<void()> arrange;
        const char *error;
        bool delete_only;
    } cases[] = {
        {"no BEGIN", [&] { sqlite3_set_authorizer(pdb_mgnt, refuse_transactions, nullptr); }, "Error: not authorized\n",
         false},
        {"no COMMIT", [&] { sqlite3_commit_hook(pdb_mgnt, veto_commit, nullptr); }, "Error: constraint failed\n",
         false},
        {"delete interrupted",
         [&] {
             sqlite3_set_authorizer(pdb_mgnt, arm_at_write, &at_delete);
             sqlite3_progress_handler(pdb_mgnt, 1, interrupt_once, &at_delete);
         },
         "Error: interrupted\n", true},
    };
    for (const auto &c : cases) {
        for (const bool alone : {false, true}) {
            if (alone && c.delete_only) continue;
            SCOPED_TRACE(std::string(c.what) + (alone ? ", renumbering alone" : ", delete"));
            c.arrange();
            Capture cap;
            const int result = alone ? _ifdb_liaCallerlistReorganize() : ifdb_liaDeleteCallerListEntry(1, 255);
            cap.stop();
            sqlite3_set_authorizer(pdb_mgnt, nullptr, nullptr);
            sqlite3_commit_hook(pdb_mgnt, nullptr, nullptr);
            sqlite3_progress_handler(pdb_mgnt, 0, nullptr, nullptr);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(clist_rows(), before);
            EXPECT_EQ(work_tables(), "0");
            EXPECT_NE(cap.out().find(c.error), std::string::npos) << cap.out();
            EXPECT_EQ(sqlite3_get_autocommit(pdb_mgnt), 1);
        }
    }
    EXPECT_TRUE(at_delete.done);
}

// Inside a transaction the host holds, nothing can be rolled back for the library: a renumbering
// that fails leaves every ID as it was, also when the second of its two steps is the one that
// fails (refused here by a trigger of the management side), so that the host's commit keeps no
// call parked below the others.
TEST_F(ClistDeleteTest, InTheHostsTransactionAFailedRenumberingLeavesEveryIdAsItWas) {
    exec("UPDATE tbl_clist SET ID = ID - 3");  // -2, -1, 0, 2, 3, 4: the two-step form
    const Rows before = clist_rows();
    const struct {
        const char *what;
        const char *when;  // the moves the trigger refuses
    } cases[] = {
        {"first step refused", "1"},
        {"second step refused", "new.ID > 0 AND old.ID < -2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(std::string("CREATE TRIGGER refuse BEFORE UPDATE OF ID ON tbl_clist WHEN ") + c.when +
             " BEGIN SELECT RAISE(ABORT, 'not now'); END");
        exec("BEGIN");
        Capture cap;
        EXPECT_EQ(_ifdb_liaCallerlistReorganize(), 0);
        cap.stop();
        exec("COMMIT; DROP TRIGGER refuse");
        EXPECT_EQ(cap.out(), "Error: not now\n");
        EXPECT_EQ(clist_rows(), before);
    }
}

// Views of the management side, one over the caller list and one that bears the name of an
// earlier version's work table (a view, no table to bring back or remove), stay and hinder
// nothing.
TEST_F(ClistDeleteTest, ViewsOfTheManagementSideStayAndHinderNothing) {
    exec("CREATE VIEW clist_view AS SELECT * FROM tbl_clist;"
         "CREATE VIEW tmp_tbl_clist AS SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM tbl_clist LIMIT 2");
    const Rows expected = expect_remaining("abcef");
    Capture quiet;
    EXPECT_EQ(_ifdb_liaCallerlistReorganize(), 1);
    EXPECT_EQ(ifdb_liaDeleteCallerListEntry(1, 255), 1);
    quiet.stop();
    EXPECT_EQ(clist_rows(), expected);
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name"),
              (Rows{{"clist_view"}, {"tmp_tbl_clist"}}));
}

// On a database without tables a delete and the renumbering fail as a statement on a missing
// table fails, and create none: the management side owns the schema.
TEST_F(ClistDeleteTest, OnADatabaseWithoutTablesNothingIsCreated) {
    ifdb_liaDestroy();
    const std::string empty = dir_.file("empty.db");
    ASSERT_EQ(ifdb_liaInitialize(empty.c_str()), 0);
    const struct {
        const char *what;
        std::function<int()> run;
        std::string out;
    } cases[] = {
        {"delete", [] { return ifdb_liaDeleteCallerListEntry(1, 1); },
         "Delete caller List command = delete from tbl_clist  where ID in (select ID from tbl_clist WHERE type=\"1\" "
         "ORDER BY TDATE DESC limit 1 offset 0);\nError: no such table: tbl_clist\n"},
        {"list delete", [] { return ifdb_liaDeleteCallerListAll(255); },
         "Delete caller List all command = delete from tbl_clist\nError: no such table: tbl_clist\n"},
        {"renumbering", [] { return _ifdb_liaCallerlistReorganize(); }, "Error: no such table: tbl_clist\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Capture cap;
        EXPECT_EQ(c.run(), 0);
        cap.stop();
        EXPECT_EQ(cap.out(), c.out);
        EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master"), "0");
    }
}

}  // namespace
}  // namespace dectlia::test
