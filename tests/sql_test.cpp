// The kept statements of the library's connection: one statement per text, idle between uses,
// bounded, finalized before the connection closes, prepared again after schema changes made on
// this connection or another one, and never shared by two uses at once.
#include "sql.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "ifdb_lia.hpp"

namespace dectlia::test {
namespace {

using SqlTest = DbTest;

// The texts of the statements the connection holds right now.
std::vector<std::string> statements_of(sqlite3 *db) {
    std::vector<std::string> texts;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
        texts.emplace_back(sqlite3_sql(s));
    return texts;
}

bool holds(sqlite3 *db, const std::string &text) {
    for (const std::string &t : statements_of(db))
        if (t == text) return true;
    return false;
}

// Statements of the connection in the middle of a walk, and how often SQLite prepared any of
// them again.
int busy_statements(sqlite3 *db) {
    int n = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
        n += sqlite3_stmt_busy(s) ? 1 : 0;
    return n;
}

int reprepares(sqlite3 *db) {
    int n = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
        n += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
    return n;
}

int int_of(const char *text, std::initializer_list<sql::Param> params) {
    const sql::Result<int> value = core::query_int(text, sql::Params(params.begin(), params.size()));
    return value.ok() ? value.value : -1;
}

struct Rows {
    std::vector<std::string> values;
};

int collect(void *arg, int n, char **values, char **) {
    static_cast<Rows *>(arg)->values.emplace_back(n > 0 && values[0] ? values[0] : "NULL");
    return 0;
}

TEST_F(SqlTest, ATextIsPreparedOnceAndItsStatementIdlesBetweenUses) {
    exec("INSERT INTO tbl_user(ID, LOGIN) VALUES(1, 'anna'), (2, 'bert'), (3, 'carl')");
    const char *text = "SELECT COUNT(*) FROM tbl_user WHERE ID >= ?1";
    const std::size_t before = sql::kept_statements();
    for (const int from : {1, 2, 3, 4, 1}) {
        EXPECT_EQ(int_of(text, {std::int64_t{from}}), from <= 3 ? 4 - from : 0);
        EXPECT_EQ(busy_statements(pdb_mgnt), 0);  // reset right after its use
    }
    EXPECT_EQ(sql::kept_statements(), before + 1);
    EXPECT_TRUE(holds(pdb_mgnt, text));
    EXPECT_EQ(reprepares(pdb_mgnt), 0);

    // The bindings are cleared after each use: an unbound parameter is NULL again.
    Rows rows;
    ASSERT_TRUE(sql::run(pdb_mgnt, "SELECT ?1 IS NULL", {std::int64_t{5}}, collect, &rows).ok());
    ASSERT_TRUE(sql::run(pdb_mgnt, "SELECT ?1 IS NULL", {}, collect, &rows).ok());
    EXPECT_EQ(rows.values, (std::vector<std::string>{"0", "1"}));
}

TEST_F(SqlTest, TheLeastRecentlyUsedTextMakesRoomAndTheHostsTextsAreNotKept) {
    const std::string hot = "SELECT 'hot'";
    ASSERT_TRUE(sql::run(pdb_mgnt, hot).ok());
    for (int i = 0; i < 3 * static_cast<int>(sql::kKeptStatements); ++i) {
        ASSERT_TRUE(sql::run(pdb_mgnt, "SELECT " + std::to_string(i)).ok());
        if (i % 4 == 0) {
            ASSERT_TRUE(sql::run(pdb_mgnt, hot).ok());  // stays in use, stays kept
        }
    }
    EXPECT_EQ(sql::kept_statements(), sql::kKeptStatements);
    EXPECT_EQ(statements_of(pdb_mgnt).size(), sql::kKeptStatements);
    EXPECT_TRUE(holds(pdb_mgnt, hot));
    EXPECT_FALSE(holds(pdb_mgnt, "SELECT 0"));

    Rows rows;
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT 'from the host'", collect, &rows), 1);
    EXPECT_EQ(rows.values, (std::vector<std::string>{"from the host"}));
    EXPECT_FALSE(holds(pdb_mgnt, "SELECT 'from the host'"));
    EXPECT_TRUE(holds(pdb_mgnt, hot));
}

TEST_F(SqlTest, EveryStatementOfATextIsKeptAndRunsAgainInOrder) {
    const char *text = "INSERT INTO tbl_user(LOGIN) VALUES('x'); SELECT COUNT(*) FROM tbl_user; ";
    for (const char *expected : {"1", "2"}) {
        Rows rows;
        ASSERT_TRUE(sql::run(pdb_mgnt, text, {}, collect, &rows).ok());
        EXPECT_EQ(rows.values, (std::vector<std::string>{expected}));
    }
    EXPECT_EQ(statements_of(pdb_mgnt).size(), 2u);
}

// The caller-list renumbering drops and renames tables on this connection while statements
// over them are kept: nothing holds the tables, and the kept statements read the new table.
TEST_F(SqlTest, TablesUnderKeptStatementsCanBeDroppedAndRenamed) {
    exec("INSERT INTO tbl_clist(TDATE, CALLERID) VALUES('1', 'old')");
    const char *read = "SELECT CALLERID FROM tbl_clist ORDER BY ID";
    Rows before;
    ASSERT_TRUE(sql::run(pdb_mgnt, read, {}, collect, &before).ok());
    {
        sql::Transaction tx(pdb_mgnt);
        ASSERT_TRUE(tx.active());
        Capture cap;
        EXPECT_EQ(sql::one_or_zero(core::command_exec("CREATE TABLE tbl_test (ID integer primary key, TDATE text, "
                                                      "CALLERID text, DEVICE text, VALIDITY integer, TYPE integer)")),
                  1);
        EXPECT_EQ(sql::one_or_zero(
                      core::command_exec("INSERT INTO tbl_test(TDATE, CALLERID) SELECT TDATE, 'new' FROM tbl_clist")),
                  1);
        EXPECT_EQ(sql::one_or_zero(core::command_exec("DROP TABLE tbl_clist")), 1);
        EXPECT_EQ(sql::one_or_zero(core::command_exec("ALTER TABLE tbl_test RENAME TO tbl_clist")), 1);
        cap.stop();
        EXPECT_EQ(cap.out(), "");
        EXPECT_EQ(tx.commit().rc, SQLITE_OK);
    }
    Rows after;
    ASSERT_TRUE(sql::run(pdb_mgnt, read, {}, collect, &after).ok());
    EXPECT_EQ(before.values, (std::vector<std::string>{"old"}));
    EXPECT_EQ(after.values, (std::vector<std::string>{"new"}));
}

// The management side writes the same file: a kept statement follows its schema changes, and
// a statement whose table is gone fails with the line a fresh one would print.
TEST_F(SqlTest, KeptStatementsFollowSchemaChangesOfAnotherConnection) {
    exec("INSERT INTO tbl_pbook(ID, LNAME, ACCRIGHTS) VALUES(1, 'Adam', '1'), (2, 'Berg', '1')");
    uint8_t count = 0;
    ASSERT_EQ(ifdb_liaPBookEntryNumGet(1, &count), 1);
    ASSERT_EQ(count, 2);
    ListAccessParam param{};
    uint8_t buffer[1024] = {};
    param.u8_StartIndex = 1;
    param.u8_EndIndex = 7;
    param.pu8_Data = buffer;
    ASSERT_EQ(ifdb_liaPBookEntryGet(1, &param), 1);
    ASSERT_EQ(param.u8_EntryNum, 2);

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(db_path_.c_str(), &other), SQLITE_OK);
    exec_sql(other, "DROP INDEX idx_pbook_order; ALTER TABLE tbl_pbook ADD COLUMN NOTE TEXT; "
                    "INSERT INTO tbl_pbook(ID, LNAME, ACCRIGHTS) VALUES(3, 'Cole', '1')");
    EXPECT_EQ(ifdb_liaPBookEntryNumGet(1, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ifdb_liaPBookEntryGet(1, &param), 1);
    EXPECT_EQ(param.u8_EntryNum, 3);

    exec_sql(other, "ALTER TABLE tbl_pbook RENAME TO tbl_pbook_away");
    {
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryNumGet(1, &count), 0);
        cap.stop();
        EXPECT_EQ(cap.out(), "Error: no such table: tbl_pbook\n");
    }
    exec_sql(other, "ALTER TABLE tbl_pbook_away RENAME TO tbl_pbook; DELETE FROM tbl_pbook WHERE ID = 1");
    EXPECT_EQ(ifdb_liaPBookEntryNumGet(1, &count), 1);
    EXPECT_EQ(count, 2);
    sqlite3_close(other);
    EXPECT_EQ(busy_statements(pdb_mgnt), 0);
}

// A bare LIKE pattern as a parameter would make SQLite prepare the statement again at every new
// binding; the handset reads keep theirs for every handset and window.
TEST_F(SqlTest, PhonebookStatementsServeEveryHandsetWithoutBeingPreparedAgain) {
    exec("INSERT INTO tbl_pbook(ID, LNAME, ACCRIGHTS) VALUES(1, 'Adam', '12'), (2, 'Berg', '2'), (3, 'Cole', '3')");
    uint8_t buffer[1024] = {};
    auto read = [&](int handset, int start) {
        ListAccessParam param{};
        param.u8_StartIndex = static_cast<uint8_t>(start);
        param.u8_EndIndex = static_cast<uint8_t>(start + 6);
        param.pu8_Data = buffer;
        ifdb_liaPBookEntryGet(handset, &param);
        return param.u8_EntryNum;
    };
    EXPECT_EQ(read(1, 1), 1);
    const std::size_t kept = sql::kept_statements();
    EXPECT_EQ(read(2, 1), 2);
    EXPECT_EQ(read(2, 2), 1);
    EXPECT_EQ(read(3, 1), 1);
    EXPECT_EQ(read(3, 5), 0);  // past the end: the count runs too
    EXPECT_EQ(read(4, 1), 0);
    EXPECT_EQ(read(1, 5), 0);
    EXPECT_EQ(sql::kept_statements(), kept + 1);  // the read's statement and the count
    EXPECT_EQ(reprepares(pdb_mgnt), 0);
}

// The caller-list read marks each packed entry through one kept statement, its lookups run
// while the list's own statement walks the table, and nothing stays open after the read.
TEST_F(SqlTest, CallerListReadsKeepTheirStatementsForEveryEntry) {
    exec("INSERT INTO tbl_pbook(ID, LNAME, HOME, ACCRIGHTS) VALUES(1, 'Adam', '0301', '1')");
    for (int i = 1; i <= 12; ++i)
        exec("INSERT INTO tbl_clist(TDATE, CALLERID, DEVICE, VALIDITY, TYPE) VALUES('" +
             std::to_string(1425560853 + i) + "', '" + (i % 2 ? "0301" : "0999") + "', '', 0, 1)");
    uint8_t buffer[4096];
    int count = 0;
    ASSERT_GT(ifdb_liaMissedCallslistReadByIndex(1, 1, 3, buffer, 0, &count), 0);
    const std::size_t kept = sql::kept_statements();
    for (const int first : {4, 7, 10, 1}) {
        ASSERT_GT(ifdb_liaMissedCallslistReadByIndex(1, first, first + 2, buffer, 0, &count), 0);
        EXPECT_EQ(count, 12);
        EXPECT_EQ(busy_statements(pdb_mgnt), 0);
    }
    EXPECT_EQ(sql::kept_statements(), kept);
    EXPECT_EQ(reprepares(pdb_mgnt), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_clist WHERE VALIDITY = 1"), "12");
    // The renumbering drops and renames the table under the kept statements.
    Capture quiet;
    EXPECT_EQ(ifdb_liaDeleteCallerListEntry(1, 1), 1);
    quiet.stop();
    ASSERT_GT(ifdb_liaMissedCallslistReadByIndex(1, 1, 20, buffer, 0, &count), 0);
    EXPECT_EQ(count, 11);
}

// A row callback that runs the text of its own walk gets a statement of its own.
constexpr const char *kUserIds = "SELECT ID FROM tbl_user ORDER BY ID";

struct Walk {
    int outer = 0, inner = 0;
};

int inner_row(void *arg, int, char **, char **) {
    ++static_cast<Walk *>(arg)->inner;
    return 0;
}

int outer_row(void *arg, int, char **, char **) {
    auto *walk = static_cast<Walk *>(arg);
    ++walk->outer;
    return sql::run(pdb_mgnt, kUserIds, {}, inner_row, walk).ok() ? 0 : 1;
}

TEST_F(SqlTest, TheSameTextInsideItsOwnWalkRunsOnAStatementOfItsOwn) {
    exec("INSERT INTO tbl_user(ID) VALUES(1), (2), (3)");
    Walk walk;
    const char *const kText = kUserIds;
    ASSERT_TRUE(sql::run(pdb_mgnt, kText, {}, outer_row, &walk).ok());
    EXPECT_EQ(walk.outer, 3);
    EXPECT_EQ(walk.inner, 9);
    EXPECT_EQ(busy_statements(pdb_mgnt), 0);
    std::size_t copies = 0;
    for (const std::string &t : statements_of(pdb_mgnt)) copies += t == kText ? 1 : 0;
    EXPECT_EQ(copies, 1u);

    // Stepped by a Query while the same text runs inside: the same.
    sql::Query rows(pdb_mgnt, kText);
    int seen = 0;
    while (rows.next()) {
        ++seen;
        Rows nested;
        EXPECT_TRUE(sql::run(pdb_mgnt, kText, {}, collect, &nested).ok());
        EXPECT_EQ(nested.values.size(), 3u);
    }
    EXPECT_TRUE(rows.ok());
    EXPECT_EQ(seen, 3);
}

// Every kept statement is finalized before the connection closes: a plain sqlite3_close, which
// refuses a connection with statements left, succeeds.
TEST_F(SqlTest, ReleasingTheStatementsLeavesNoneOnTheConnection) {
    exec("INSERT INTO tbl_pbook(ID, LNAME, ACCRIGHTS) VALUES(1, 'Adam', '1')");
    uint8_t buffer[1024] = {};
    ListAccessParam param{};
    param.u8_StartIndex = 1;
    param.u8_EndIndex = 7;
    param.pu8_Data = buffer;
    ifdb_liaPBookEntryGet(1, &param);
    int count = 0;
    ifdb_liaInternalNameslistReadByIndex(1, 1, 5, buffer, 0, &count, 1);
    ASSERT_GT(sql::kept_statements(), 2u);

    sql::release_statements();
    EXPECT_EQ(sql::kept_statements(), 0u);
    EXPECT_EQ(sqlite3_close(pdb_mgnt), SQLITE_OK);
    pdb_mgnt = nullptr;
}

TEST_F(SqlTest, ANewConnectionStartsWithoutTheStatementsOfTheOldOne) {
    exec("INSERT INTO tbl_dectdev(ID, EXT, NAME) VALUES(1, '1', 'Old')");
    uint8_t buffer[512] = {};
    int count = 0;
    {
        Capture quiet;
        ifdb_liaInternalNameslistReadByIndex(1, 1, 5, buffer, 0, &count, 0);
    }
    ASSERT_EQ(count, 1);
    ASSERT_GT(sql::kept_statements(), 0u);

    const std::string second = dir_.file("second.db");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(second.c_str(), &db), SQLITE_OK);
    exec_sql(db, "CREATE TABLE tbl_dectdev (ID INTEGER PRIMARY KEY, EXT TEXT, IPEI TEXT, MODEL INTEGER, NAME TEXT, "
                 "STATUS INTEGER, TYPE INTEGER); INSERT INTO tbl_dectdev(ID, EXT, NAME) VALUES(1, '1', 'New'), "
                 "(2, '2', 'Two')");
    sqlite3_close(db);
    ASSERT_EQ(ifdb_liaInitialize(second.c_str()), 0);
    EXPECT_EQ(sql::kept_statements(), 0u);
    Capture cap;
    ifdb_liaInternalNameslistReadByIndex(1, 1, 5, buffer, 0, &count, 0);
    cap.stop();
    EXPECT_EQ(count, 2);
    EXPECT_NE(cap.out().find("|New|"), std::string::npos);
    ifdb_liaDestroy();
    EXPECT_EQ(sql::kept_statements(), 0u);
    EXPECT_EQ(pdb_mgnt, nullptr);
}

// A host row callback that closes the connection in the middle of a library walk: the walk's
// statement is finalized when the walk ends, which completes the close.
TEST_F(SqlTest, ClosingInsideAWalkFinalizesTheWalksStatementAfterIt) {
    exec("INSERT INTO tbl_user(ID) VALUES(1), (2)");
    int rows = 0;
    auto close_now = [](void *arg, int, char **, char **) -> int {
        ++*static_cast<int *>(arg);
        ifdb_liaDestroy();
        return 1;
    };
    const sql::Outcome outcome = sql::run(pdb_mgnt, "SELECT ID FROM tbl_user", {}, close_now, &rows);
    EXPECT_EQ(outcome.rc, SQLITE_ABORT);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(pdb_mgnt, nullptr);
    EXPECT_EQ(sql::kept_statements(), 0u);
}

TEST_F(SqlTest, AQueryReportsTextsWithoutAStatementAndFailures) {
    {
        sql::Query none(pdb_mgnt, "  -- nothing here\n");
        EXPECT_FALSE(none.next());
        EXPECT_EQ(none.rc(), SQLITE_MISUSE);
    }
    {
        sql::Query bad(pdb_mgnt, "SELECT * FROM no_such_table");
        EXPECT_FALSE(bad.next());
        EXPECT_EQ(bad.outcome().error, "no such table: no_such_table");
    }
    {
        sql::Query closed(nullptr, "SELECT 1");
        EXPECT_FALSE(closed.next());
        EXPECT_EQ(closed.rc(), SQLITE_MISUSE);
    }
    sql::Query values(pdb_mgnt, "SELECT NULL, 'text', 5000000000, -5000000000");
    ASSERT_TRUE(values.next());
    EXPECT_STREQ(values.text(0), "");
    EXPECT_TRUE(values.is_null(0));
    EXPECT_STREQ(values.text(1), "text");
    EXPECT_EQ(values.int_value(2), INT32_MAX);
    EXPECT_EQ(values.int_value(3), INT32_MIN);
    EXPECT_FALSE(values.next());
    EXPECT_TRUE(values.ok());
}

}  // namespace
}  // namespace dectlia::test
