// Connection, command executor, callback result byte, first-column copy, last insert id,
// table names and wipes.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "fixture.hpp"
#include "ifdb_lia.hpp"
#include "schema.hpp"

namespace dectlia::test {
namespace {

using CoreTest = DbTest;

// A nonzero return makes SQLite abort the statement. The result byte stays as it was, so with the
// byte at 0 the executor returns 0 and prints "Error: query aborted".
int stop_callback(void *, int, char **, char **) { return 1; }

// The same stop, but the byte is set before the abort, which turns the executor's answer into 1
// and keeps the error line away. The byte outlasts the call, so a test using this has to reset it.
int stop_done_callback(void *, int, char **, char **) {
    _ifdb_SqlCallbackRetValueSet(IFDB_SQL_WALK_DONE);
    return 1;
}

// Rows pile up over all statements of one text, while names keeps just the column names of the
// last row handed over.
struct Seen {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;
};

// arg must point to a Seen. An SQL NULL arrives as a null pointer, from which no std::string may
// be built, hence the "<null>" marker.
int collect(void *arg, int n, char **values, char **names) {
    auto *seen = static_cast<Seen *>(arg);
    std::vector<std::string> row;
    seen->names.clear();
    for (int i = 0; i < n; ++i) {
        row.emplace_back(values[i] ? values[i] : "<null>");
        seen->names.emplace_back(names[i]);
    }
    seen->rows.push_back(row);
    return 0;
}

TEST_F(CoreTest, ExecutorReportsSuccessFailureAndErrorLine) {
    struct Case {
        const char *sql;
        ifdb_RowCallback callback;
        int result;
        const char *out;
    } cases[] = {
        {"", nullptr, 1, ""},
        {"   -- only a comment\n", nullptr, 1, ""},
        {"SELEC 1", nullptr, 0, "Error: near \"SELEC\": syntax error\n"},
        {"SELECT * FROM no_such_table", nullptr, 0, "Error: no such table: no_such_table\n"},
        {"SELECT 1", stop_callback, 0, "Error: query aborted\n"},
        {"SELECT 1", stop_done_callback, 1, ""},
        // A stop without a row never happens: the callback is not called on an empty result.
        {"SELECT 1 WHERE 0", stop_callback, 1, ""},
    };
    for (const Case &c : cases) {
        Capture cap;
        int result = _ifdb_liaSQLCommandExec(c.sql, c.callback, nullptr);
        cap.stop();
        EXPECT_EQ(result, c.result) << c.sql;
        EXPECT_EQ(cap.out(), c.out) << c.sql;
        EXPECT_EQ(cap.err(), "") << c.sql;
        // stop_done_callback leaves the byte at IFDB_SQL_WALK_DONE; without this reset, a failing
        // case placed after it would return 1.
        _ifdb_SqlCallbackRetValueReset();
    }
}

// The byte is set here with no callback involved, and a plain syntax error still returns 1 and
// prints nothing. The executor does not clear the byte before or after a run, so that falls to
// whoever set it.
TEST_F(CoreTest, ExecutorLooksAtTheByteAloneAndNeverWritesIt) {
    _ifdb_SqlCallbackRetValueSet(IFDB_SQL_WALK_DONE);
    Capture cap;
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELEC 1", nullptr, nullptr), 1);  // any failure counts as a finished walk
    cap.stop();
    EXPECT_EQ(cap.out(), "");
    EXPECT_EQ(_ifdb_SqlCallbackRetValueGet(), IFDB_SQL_WALK_DONE);
    // Back at 0, the executor reports failures as failures again.
    _ifdb_SqlCallbackRetValueReset();
    EXPECT_EQ(_ifdb_SqlCallbackRetValueGet(), 0);
}

// One text carries four statements, but only the SELECT yields rows, so the callback runs twice.
// The integer 1 arrives as the text "1", and the alias first replaces the column name a.
TEST_F(CoreTest, ExecutorRunsEveryStatementAndHandsRowsInCallbackForm) {
    Seen seen;
    ASSERT_EQ(_ifdb_liaSQLCommandExec("CREATE TABLE t(a, b); INSERT INTO t VALUES(1, NULL); "
                                      "INSERT INTO t VALUES('x', 'y'); SELECT a AS first, b FROM t ORDER BY rowid",
                                      collect, &seen),
              1);
    // An ASSERT, because the lines below index rows[0] and rows[1].
    ASSERT_EQ(seen.rows.size(), 2u);
    EXPECT_EQ(seen.rows[0], (std::vector<std::string>{"1", "<null>"}));
    EXPECT_EQ(seen.rows[1], (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(seen.names, (std::vector<std::string>{"first", "b"}));
}

// A stop at the second row ends the walk: no third row, no later statement.
TEST_F(CoreTest, AStopInTheMiddleOfAWalkEndsTheWholeText) {
    struct Case {
        bool done;
        int result;
        const char *out;
    } cases[] = {{false, 0, "Error: query aborted\n"}, {true, 1, ""}};
    for (const Case &c : cases) {
        struct Walk {
            int rows = 0;
            bool done;
        } walk{0, c.done};
        auto stop_at_second = [](void *arg, int, char **, char **) -> int {
            auto *w = static_cast<Walk *>(arg);
            // Row 1 returns 0 and lets the walk go on; the stop falls on row 2, while row 3 is
            // still to come.
            if (++w->rows < 2) return 0;
            if (w->done) _ifdb_SqlCallbackRetValueSet(IFDB_SQL_WALK_DONE);
            return 1;
        };
        Capture cap;
        // The trailing INSERT is a probe: tbl_user stays at 0 rows in both cases, so even a stop
        // that counts as success (result 1) does not move on to the next statement.
        const int result = _ifdb_liaSQLCommandExec(
            "SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3; INSERT INTO tbl_user(ID) VALUES(9)", stop_at_second,
            &walk);
        cap.stop();
        _ifdb_SqlCallbackRetValueReset();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cap.out(), c.out);
        EXPECT_EQ(walk.rows, 2);
        EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_user"), "0");
    }
}

TEST_F(CoreTest, EachStatementHandsItsOwnColumnNames) {
    struct Names {
        std::vector<std::vector<std::string>> per_row;
    } names;
    // A lambda without captures converts to the plain function pointer the executor takes, so its
    // state has to travel through arg. n is the column count of the statement at hand: 2 for the
    // first SELECT, 1 for the second.
    auto collect_names = [](void *arg, int n, char **, char **column_names) -> int {
        std::vector<std::string> row(column_names, column_names + n);
        static_cast<Names *>(arg)->per_row.push_back(row);
        return 0;
    };
    ASSERT_EQ(_ifdb_liaSQLCommandExec("SELECT 1 AS a, 2 AS b; SELECT 3 AS c", collect_names, &names), 1);
    EXPECT_EQ(names.per_row, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
}

// BOGUS fails only when its turn comes, after the first INSERT has taken effect. That row is not
// taken back, so the IDs read "1": a text of several statements is not all-or-nothing unless the
// caller opens a transaction.
TEST_F(CoreTest, StatementsAfterAFailureDoNotRun) {
    Capture cap;
    EXPECT_EQ(_ifdb_liaSQLCommandExec("INSERT INTO tbl_user(ID) VALUES(1); BOGUS; INSERT INTO tbl_user(ID) VALUES(2)",
                                      nullptr, nullptr),
              0);
    cap.stop();
    EXPECT_EQ(value("SELECT group_concat(ID) FROM tbl_user"), "1");
}

TEST_F(CoreTest, BoundParametersAreNeverSQL) {
    // Pasted between quotes, this text would end the VALUES list and drop the table. Bound to ?1
    // it is stored character for character, as the read-back shows.
    const std::string hostile = "x'); DROP TABLE tbl_pbook; --";
    // The view does not own its characters, so hostile has to stay alive until the call returns.
    const sql::Outcome inserted =
        core::command_exec("INSERT INTO tbl_pbook(LNAME) VALUES(?1)", {std::string_view(hostile)});
    ASSERT_EQ(sql::one_or_zero(inserted), 1);
    EXPECT_EQ(value("SELECT LNAME FROM tbl_pbook"), hostile);
}

// Each row overwrites dest, so 'anna' gives way to 'bert'. The callback receives the bare pointer
// without a size: dest must have room for the longest value and its closing zero.
TEST_F(CoreTest, FirstColumnCopyKeepsTheLastRowAndStopsOnEmpty) {
    exec("INSERT INTO tbl_user(ID, LOGIN) VALUES(1, 'anna'), (2, 'bert')");
    char dest[16] = "unchanged";
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT LOGIN FROM tbl_user ORDER BY ID", _ifdb_CallbackFuncRetValueGet, dest),
              1);
    EXPECT_STREQ(dest, "bert");

    std::strcpy(dest, "unchanged");
    // With no row the callback does not run, yet the result is 1. A caller can tell this from a
    // real value only by what it put into dest beforehand.
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT LOGIN FROM tbl_user WHERE 0", _ifdb_CallbackFuncRetValueGet, dest), 1);
    EXPECT_STREQ(dest, "unchanged");

    // An empty or NULL first column stops the walk before dest is written, so the result is 0,
    // unlike the case of no row at all.
    for (const char *sql : {"SELECT ''", "SELECT NULL"}) {
        Capture cap;
        EXPECT_EQ(_ifdb_liaSQLCommandExec(sql, _ifdb_CallbackFuncRetValueGet, dest), 0) << sql;
        cap.stop();
        EXPECT_STREQ(dest, "unchanged") << sql;
        EXPECT_EQ(cap.out(), "Error: query aborted\n");
    }
}

TEST_F(CoreTest, BoundedFirstColumnCopyStopsOnEmptyAndNull) {
    for (const char *sql : {"SELECT ''", "SELECT NULL"}) {
        char area[8] = "keep";
        // The slot pairs the pointer with its size, which the plain callback's argument cannot
        // carry.
        core::TextSlot slot{area, sizeof area};
        Capture cap;
        EXPECT_EQ(sql::one_or_zero(core::command_exec(sql, {}, core::copy_first_column, &slot)), 0) << sql;
        cap.stop();
        EXPECT_STREQ(area, "keep") << sql;
        EXPECT_EQ(cap.out(), "Error: query aborted\n");
    }
}

// The slot's size counts the closing zero: with 4 bytes, 'abcdefgh' is cut to "abc" plus the zero.
// The cut is not reported as a failure. area[4], the first byte behind the slot, still holds its
// 'Z'.
TEST_F(CoreTest, BoundedFirstColumnCopyNeverWritesPastItsSlot) {
    char area[8];
    std::memset(area, 'Z', sizeof area);
    core::TextSlot slot{area, 4};
    ASSERT_EQ(sql::one_or_zero(core::command_exec("SELECT 'abcdefgh'", {}, core::copy_first_column, &slot)), 1);
    EXPECT_STREQ(area, "abc");
    EXPECT_EQ(area[4], 'Z');
}

// The id comes from the connection's last insert, and the named table only decides whether there
// is a row to carry it. After three phonebook inserts the answer is 3 for tbl_pbook but 0 for the
// empty tbl_clist.
TEST_F(CoreTest, LastInsertIdFollowsTheConnectionAndTheNamedTable) {
    exec("INSERT INTO tbl_pbook(LNAME) VALUES('a'), ('b')");
    exec("INSERT INTO tbl_pbook(LNAME) VALUES('c')");
    EXPECT_EQ(_ifdb_liaLastInsertIdGet(IFDB_TABLE_PBOOK), 3);
    // An empty table yields no row, whatever the last insert was.
    EXPECT_EQ(_ifdb_liaLastInsertIdGet(IFDB_TABLE_CLIST), 0);
    // Ids of three digits and more come out whole.
    exec("INSERT INTO tbl_pbook(ID, LNAME) VALUES(123456, 'd')");
    EXPECT_EQ(_ifdb_liaLastInsertIdGet(IFDB_TABLE_PBOOK), 123456);
    // 0 also stands for an index outside the five tables, so a caller cannot tell it from an empty
    // table.
    for (int index : {-1, 5, 1000}) EXPECT_EQ(_ifdb_liaLastInsertIdGet(index), 0) << index;
}

TEST_F(CoreTest, TransactionCommitsRollsBackOrJoins) {
    {
        // The guard begins the transaction when built. Leaving the scope without commit() undoes
        // the work, as the next block does with 'dropped'.
        sql::Transaction tx(pdb_mgnt);
        ASSERT_TRUE(tx.active());
        exec("INSERT INTO tbl_user(LOGIN) VALUES('kept')");
        EXPECT_EQ(tx.commit().rc, SQLITE_OK);
    }
    {
        sql::Transaction tx(pdb_mgnt);
        exec("INSERT INTO tbl_user(LOGIN) VALUES('dropped')");
    }  // no commit: rolled back
    EXPECT_EQ(rows("SELECT LOGIN FROM tbl_user"), (std::vector<std::vector<std::string>>{{"kept"}}));

    // A guard inside an open transaction joins it: its commit leaves the outer one open.
    exec("BEGIN");
    {
        sql::Transaction inner(pdb_mgnt);
        EXPECT_TRUE(inner.active());
        exec("INSERT INTO tbl_user(LOGIN) VALUES('inner')");
        EXPECT_EQ(inner.commit().rc, SQLITE_OK);
        // Autocommit 0 means a transaction is still open: the inner commit returned SQLITE_OK
        // without ending it.
        EXPECT_EQ(sqlite3_get_autocommit(pdb_mgnt), 0);
    }
    // The outer ROLLBACK takes 'inner' away although its guard had committed, so only 'kept'
    // remains and the count is 1.
    exec("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_user"), "1");

    // With no connection the guard is inactive, and commit() fails too, so code that checks only
    // the commit still notices.
    sql::Transaction none(nullptr);
    EXPECT_FALSE(none.active());
    EXPECT_NE(none.commit().rc, SQLITE_OK);
}

// The position in this list is the table index callers pass, so the order must not change.
TEST_F(CoreTest, TableNames) {
    const char *expected[] = {"tbl_user", "tbl_clist", "tbl_pbook", "tbl_inhomedev", "tbl_dectdev"};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(ifdb_liaTableNameGet(i), expected[i]);
        EXPECT_STREQ(psz_TABLE[i], expected[i]);
    }
    EXPECT_EQ(ifdb_liaTableNameGet(5), nullptr);
    // The cast wraps -1 to the largest unsigned value, far beyond the last index 4.
    EXPECT_EQ(ifdb_liaTableNameGet(static_cast<unsigned>(-1)), nullptr);
}

TEST_F(CoreTest, WipesEmptyTheirTableOnly) {
    exec("INSERT INTO tbl_pbook(LNAME) VALUES('a'); INSERT INTO tbl_clist(TDATE) VALUES('1');"
         "INSERT INTO tbl_user(LOGIN) VALUES('u')");
    ifdb_liaResetPhonebooks();
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_pbook"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_clist"), "1");
    ifdb_liaResetCallerlist();
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_clist"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_user"), "1");
}

TEST_F(CoreTest, PlaceholdersDoNothing) {
    Capture cap;
    ifdb_liaEntryAdd(1, 2);
    ifdb_liaEntryGet(1, 2, 3);
    ifdb_liaEntryDelete(1, 2);
    cap.stop();
    EXPECT_EQ(cap.out() + cap.err(), "");
}

TEST(Connection, OpenCloseAndLazyDefault) {
    TempDir dir;
    const std::string path = dir.file("lazy.db");
    const char *before = std::getenv("DECTLIA_DB");
    // Copied at once, since the pointer from getenv may no longer hold the old value after setenv.
    const std::string saved = before ? before : "";
    ASSERT_EQ(setenv("DECTLIA_DB", path.c_str(), 1), 0);
    // Drops a connection that may still be open, so that the call below has to open one from
    // DECTLIA_DB.
    ifdb_liaDestroy();
    ifdb_liaDestroy();  // a second close does nothing
    EXPECT_EQ(pdb_mgnt, nullptr);

    sqlite3 *first = ifdb_liaOpenedDBGet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ifdb_liaOpenedDBGet(), first);  // opened once
    EXPECT_STREQ(sqlite3_db_filename(first, "main"), path.c_str());
    ifdb_liaDestroy();
    EXPECT_EQ(pdb_mgnt, nullptr);
    unsetenv("DECTLIA_DB");
    // Only the path text is compared; nothing is opened at the default place.
    EXPECT_STREQ(core::default_db_path(), "/data/mgnt.db");
    setenv("DECTLIA_DB", "", 1);
    EXPECT_STREQ(core::default_db_path(), "/data/mgnt.db");  // an empty setting counts as none
    if (before) setenv("DECTLIA_DB", saved.c_str(), 1);
}

TEST(Connection, ReopenClosesTheOldConnectionAndFailedOpenHoldsNone) {
    TempDir dir;
    ASSERT_EQ(ifdb_liaInitialize(dir.file("a.db").c_str()), 0);
    ASSERT_EQ(ifdb_liaInitialize(dir.file("b.db").c_str()), 0);
    EXPECT_STREQ(sqlite3_db_filename(pdb_mgnt, "main"), dir.file("b.db").c_str());

    // SQLite creates a missing file but not missing folders, so this open fails. The connection to
    // b.db is not kept as a fallback: pdb_mgnt ends up null.
    EXPECT_EQ(ifdb_liaInitialize(dir.file("no/such/folder/c.db").c_str()), -1);
    EXPECT_EQ(pdb_mgnt, nullptr);
    // Without a connection the executor runs nothing and fails quietly.
    Capture cap;
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT 1", nullptr, nullptr), 0);
    cap.stop();
    EXPECT_EQ(cap.out(), "");
}

// Every connection opened from here on has double-quoted literals off, as in an SQLite built
// with SQLITE_DQS=0.
int without_double_quoted_literals(sqlite3 *db, const char **, const sqlite3_api_routines *) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Any other code would make the sqlite3_open that runs this function fail.
    return SQLITE_OK;
}

// The library's statements write literals in double quotes; its connection takes them as
// literals also where the SQLite build's default does not.
TEST(Connection, DoubleQuotedLiteralsAreOnForTheLibrarysConnection) {
    TempDir dir;
    // sqlite3_auto_extension takes a pointer of this bare type, though SQLite calls the function
    // with three arguments. The same pointer is needed again to cancel the registration.
    const auto entry = reinterpret_cast<void (*)()>(&without_double_quoted_literals);
    ASSERT_EQ(sqlite3_auto_extension(entry), SQLITE_OK);
    sqlite3 *plain = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("dqs.db").c_str(), &plain), SQLITE_OK);
    // The control: with the settings off, "x" is read as a column name and the statement fails,
    // which proves that the registered function took effect.
    EXPECT_NE(sqlite3_exec(plain, "SELECT \"x\"", nullptr, nullptr, nullptr), SQLITE_OK);  // the build's way
    sqlite3_close(plain);

    ASSERT_EQ(ifdb_liaInitialize(dir.file("dqs.db").c_str()), 0);
    for (const int op : {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL}) {
        int on = -1;
        // The value -1 changes nothing and just reports the current setting through on.
        ASSERT_EQ(sqlite3_db_config(pdb_mgnt, op, -1, &on), SQLITE_OK);
        EXPECT_EQ(on, 1) << op;
    }
    EXPECT_EQ(_ifdb_liaSQLCommandExec(schema::kSql, nullptr, nullptr), 1);
    exec_sql(pdb_mgnt, "INSERT INTO tbl_clist (ID, TDATE, CALLERID, VALIDITY, TYPE) VALUES (1, '100', '0301', 0, 1)");
    std::uint8_t buffer[512] = {};
    int count = -1;
    Capture cap;
    EXPECT_GT(ifdb_liaMissedCallslistReadByIndex(1, 1, 1, buffer, 0, &count), 0);
    cap.stop();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cap.out().find("Error"), std::string::npos);
    // The registration holds for the whole process; left in place, it would switch the literals
    // off for connections opened by later tests.
    sqlite3_cancel_auto_extension(entry);
    ifdb_liaDestroy();
}

// The connection syncs with EXTRA (3). Opening a file that another connection holds locked does
// not wait for the lock; the setting follows with the library's first statement afterwards.
TEST(Connection, SyncSettingAtOpenAndAfterAFileLockedThen) {
    TempDir dir;
    const std::string path = dir.file("sync.db");
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    exec_sql(other, schema::kSql);

    ASSERT_EQ(ifdb_liaInitialize(path.c_str()), 0);
    EXPECT_EQ(query_value(pdb_mgnt, "PRAGMA synchronous"), "3");

    // The exclusive lock keeps other connections from even reading the file, so the reopen below
    // meets a locked database.
    exec_sql(other, "BEGIN EXCLUSIVE");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ifdb_liaInitialize(path.c_str()), 0);
    // Waiting for the lock would use up the full busy timeout, so staying under half of it shows
    // that the open did not wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(IFDB_BUSY_TIMEOUT_MS / 2));
    exec_sql(other, "COMMIT");
    sqlite3_close(other);
    // This query goes to SQLite directly and not through the library, so it does not trigger the
    // pending setting. The count in the next line does, and the value moves from 2 to 3.
    EXPECT_EQ(query_value(pdb_mgnt, "PRAGMA synchronous"), "2");  // SQLite's own default so far
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 0);
    EXPECT_EQ(query_value(pdb_mgnt, "PRAGMA synchronous"), "3");
    ifdb_liaDestroy();
}

// A host may write pdb_mgnt itself: the library works on the handle it finds there at each call
// (a connection of the host's, or none), and on its own again once the host puts it back.
TEST_F(CoreTest, TheLibraryWorksOnTheHandleTheHostLeavesInPdbMgnt) {
    // One row here against three in the host's file: the counts below tell which connection was
    // used.
    exec("INSERT INTO tbl_dectdev(ID, EXT) VALUES(1, '1')");
    sqlite3 *library = pdb_mgnt;
    sqlite3 *host = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file("host.db").c_str(), &host), SQLITE_OK);
    exec_sql(host, schema::kSql);
    exec_sql(host, "INSERT INTO tbl_dectdev(ID, EXT) VALUES(1, '1'), (2, '2'), (3, '3')");

    pdb_mgnt = host;
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 3);
    EXPECT_EQ(ifdb_liaDeleteDectDevEntry(3), 1);
    EXPECT_EQ(query_value(host, "SELECT COUNT(*) FROM tbl_dectdev"), "2");

    // With the handle null, the calls give 0 or do nothing, print no error line, and do not open a
    // database of their own accord.
    pdb_mgnt = nullptr;
    Capture cap;
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 0);
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT 1", nullptr, nullptr), 0);
    ifdb_liaResetPhonebooks();
    cap.stop();
    EXPECT_EQ(cap.out(), "");

    // The library's handle goes back before the host's is closed, so pdb_mgnt does not point to a
    // closed connection. The test opened the host's connection and closes it itself.
    pdb_mgnt = library;
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 1);
    sqlite3_close(host);
}

// Opening creates no tables, so ifdb_liaInitialize succeeds on a new file and the missing schema
// shows only at the first statement.
TEST(Connection, EmptyDatabaseMakesStatementsFailWithTheErrorLine) {
    TempDir dir;
    ASSERT_EQ(ifdb_liaInitialize(dir.file("empty.db").c_str()), 0);
    Capture cap;
    ifdb_liaResetPhonebooks();
    cap.stop();
    EXPECT_EQ(cap.out(), "Error: no such table: tbl_pbook\n");
    // A missing table gives 0 as well, the same answer as an empty one.
    EXPECT_EQ(_ifdb_liaLastInsertIdGet(IFDB_TABLE_PBOOK), 0);
    ifdb_liaDestroy();
}

}  // namespace
}  // namespace dectlia::test
