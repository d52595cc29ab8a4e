// Caller lists: storing calls, counts by list id, deletes with renumbering (also over work
// tables left by an interrupted renumbering, and with a step that fails), the window reads with
// phonebook and door names, marking as read, and the generic table counts.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "ifdb_lia_clist.hpp"

namespace dectlia::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The record the host passes has natural alignment on 32-bit and 64-bit targets alike.
static_assert(offsetof(st_liaCallerListEntry, u8_Validity) == 0);
static_assert(offsetof(st_liaCallerListEntry, u32_Type) == 4);
static_assert(offsetof(st_liaCallerListEntry, sz_Device) == 8);
static_assert(offsetof(st_liaCallerListEntry, psz_CallerId) == (sizeof(void *) == 8 ? 56 : 52));
static_assert(offsetof(st_liaCallerListEntry, u32_Date) == offsetof(st_liaCallerListEntry, psz_CallerId) + sizeof(void *));

// A fixed time zone for the length of a test: Central European Time with its summer time.
class FixedZone {
public:
    FixedZone() {
        const char *tz = std::getenv("TZ");
        had_ = tz != nullptr;
        if (had_) saved_ = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    ~FixedZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    FixedZone(const FixedZone &) = delete;
    FixedZone &operator=(const FixedZone &) = delete;

private:
    bool had_ = false;
    std::string saved_;
};


// One packed caller-list entry.
std::string record(const std::string &date, const std::string &state, const std::string &name, int number_id,
                   const std::string &number) {
    return field(2, date) + field(28, state) + field(29, "0") + field(23, name) + field(number_id, number) + '\0';
}

// 14:07:33 on 5 March 2015 in the fixed zone (CET, UTC+1), and a summer time in CEST.
constexpr int kMarch5 = 1425560853;
constexpr int kJuly1 = 1435744800;

using ReadFn = int (*)(int, int, int, uint8_t *, int, int *);

class ClistTest : public DbTest {
protected:
    // A call with TDATE as text, as the library stores it.
    void call(long long date, const std::string &number, int type, int validity = 0, const std::string &device = "") {
        exec("INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES('" + std::to_string(date) + "','" +
             number + "','" + device + "'," + std::to_string(validity) + "," + std::to_string(type) + ")");
    }
    void person(const std::string &lname, const std::string &home, const std::string &office,
                const std::string &mobile) {
        exec("INSERT INTO tbl_pbook(LNAME,FNAME,HOME,OFFICE,MOBILE,ACCRIGHTS) VALUES('" + lname + "','','" + home +
             "','" + office + "','" + mobile + "','1')");
    }

    // Reads a window quietly; `out` receives the bytes written.
    int read(ReadFn fn, int first, int last, std::string &out, int &count) {
        std::vector<uint8_t> buf(4096, 0xEE);
        count = -1;
        Capture quiet;
        const int written = fn(1, first, last, buf.data(), 0, &count);
        quiet.stop();
        out = bytes(buf.data(), static_cast<std::size_t>(written > 0 ? written : 0));
        return written;
    }
    std::string read_all(ReadFn fn = ifdb_liaAllCallslistReadByIndex) {
        std::string out;
        int count = 0;
        read(fn, 1, 1000, out, count);
        return out;
    }

    // A count by list id, its diagnostic lines kept out of the test's output.
    int counted(int list_id) {
        Capture quiet;
        return ifdb_liaCallerListEntryNumGet(list_id);
    }

    Rows clist_rows() { return rows("SELECT ID, TDATE, CALLERID FROM tbl_clist ORDER BY ID"); }
    // The declared columns of tbl_clist and whether a work table is left.
    Rows columns() { return rows("SELECT name, type FROM pragma_table_info('tbl_clist') ORDER BY cid"); }
    std::string work_tables() {
        return value("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('tmp_tbl_clist','tbl_test')");
    }

    FixedZone zone_;
};

const Rows kDeclared = {{"ID", "INTEGER"}, {"TDATE", "TEXT"},      {"CALLERID", "TEXT"},
                        {"DEVICE", "TEXT"}, {"VALIDITY", "INTEGER"}, {"TYPE", "INTEGER"}};

// ---- storing ---------------------------------------------------------------------------------

TEST_F(ClistTest, StoreTakesTheValidityDigitAndRefusesAnythingElse) {
    const struct {
        char validity;
        int result;
        const char *stored;
    } cases[] = {{'0', 1, "0"}, {'1', 1, "1"}, {'9', 1, "9"}, {'x', 0, nullptr}, {'\0', 0, nullptr}, {'/', 0, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.validity);
        exec("DELETE FROM tbl_clist");
        st_liaCallerListEntry entry{};
        entry.u8_Validity = static_cast<uint8_t>(c.validity);
        entry.u32_Type = 2;
        entry.psz_CallerId = "0301234";
        entry.u32_Date = kMarch5;
        Capture cap;
        EXPECT_EQ(ifdb_liaAddCallerListEntry(&entry), c.result);
        cap.stop();
        if (c.stored == nullptr) {
            EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_clist"), "0");
            continue;
        }
        EXPECT_EQ(value("SELECT VALIDITY FROM tbl_clist"), c.stored);
        EXPECT_EQ(cap.err().rfind("dectlia/ifdb_lia_clist: Add Caller List: , INSERT INTO tbl_clist", 0), 0u)
            << cap.err();
    }
}

TEST_F(ClistTest, StoreBindsTheCallerTextsAndKeepsTheValuesAsGiven) {
    const std::string hostile = "0'); DROP TABLE tbl_pbook; --";
    st_liaCallerListEntry entry{};
    entry.u8_Validity = '0';
    entry.u32_Type = 4;
    std::memset(entry.sz_Device, 'D', sizeof entry.sz_Device);  // all 44 bytes, no terminator
    entry.psz_CallerId = hostile.c_str();
    entry.u32_Date = 0xFFFFFFFFu;  // the last second a call can have, stored unsigned
    Capture cap;
    ASSERT_EQ(ifdb_liaAddCallerListEntry(&entry), 1);
    cap.stop();
    EXPECT_EQ(rows("SELECT ID, TDATE, typeof(TDATE), CALLERID, DEVICE, VALIDITY, TYPE FROM tbl_clist"),
              (Rows{{"1", "4294967295", "text", hostile, std::string(44, 'D'), "0", "4"}}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE name='tbl_pbook'"), "1");
    EXPECT_NE(cap.err().find("VALUES('4294967295','" + hostile + "','" + std::string(44, 'D') + "',0,4)"), std::string::npos)
        << cap.err();
    EXPECT_EQ(ifdb_liaAddCallerListEntry(nullptr), 0);
}

// The insert's line shows the caller's number whole, however long, and the type as the
// unsigned number it is.
TEST_F(ClistTest, StoreShowsALongNumberAndALargeTypeWhole) {
    const std::string number(2000, '7');
    st_liaCallerListEntry entry{};
    entry.u8_Validity = '0';
    entry.u32_Type = 0x80000001u;
    std::strcpy(entry.sz_Device, "HS1");
    entry.psz_CallerId = number.c_str();
    entry.u32_Date = kMarch5;
    Capture cap;
    ASSERT_EQ(ifdb_liaAddCallerListEntry(&entry), 1);
    cap.stop();
    EXPECT_NE(cap.err().find("','" + number + "','HS1',0,2147483649) ("), std::string::npos) << cap.err();
}

// ---- counts ----------------------------------------------------------------------------------

TEST_F(ClistTest, CountsByListId) {
    // type, validity: two new missed, one read missed, outgoing, accepted, new door, new type 5.
    for (auto [type, validity] : {std::pair{1, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}})
        call(1000, "1", type, validity);
    const struct {
        int id;
        int count;
        bool logged;
    } cases[] = {{1, 3, true},  {2, 1, true},  {3, 1, true},  {4, 1, true},   {5, 0, false},
                 {6, 4, true},  {7, 8, true},  {0, 0, false}, {8, 0, false},  {-1, 0, false},
                 {255, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Capture cap;
        EXPECT_EQ(ifdb_liaCallerListEntryNumGet(c.id), c.count);
        EXPECT_EQ(ifdb_liaCListNumGet(static_cast<unsigned>(c.id)), c.id >= 1 && c.id <= 7 ? c.count : 0);
        cap.stop();
        if (c.logged) {
            EXPECT_NE(cap.err().find(": sz_SqlCom = SELECT COUNT(ID) FROM tbl_clist"), std::string::npos);
            EXPECT_NE(cap.err().find(": sz_Num = " + std::to_string(c.count) + " ("), std::string::npos);
        } else {
            EXPECT_EQ(cap.err(), "");  // no statement was run
        }
        EXPECT_EQ(cap.out(), "");
    }
}

TEST_F(ClistTest, CountsOfAHundredAndMoreAreWhole) {
    exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 150) "
         "INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT 1000 + i, i, '', 0, 1 FROM k");
    Capture cap;
    EXPECT_EQ(ifdb_liaCallerListEntryNumGet(1), 150);
    EXPECT_EQ(ifdb_liaCallerListEntryNumGet(6), 150);
    EXPECT_EQ(ifdb_liaCListNumGet(7), 150);
    cap.stop();
    EXPECT_NE(cap.err().find("sz_Num = 150 ("), std::string::npos);
}

TEST_F(ClistTest, CountFailsWithoutTheTable) {
    exec("DROP TABLE tbl_clist");
    Capture cap;
    EXPECT_EQ(ifdb_liaCallerListEntryNumGet(7), 0);
    cap.stop();
    EXPECT_EQ(cap.out(), "Error: no such table: tbl_clist\n");
    EXPECT_EQ(cap.err().find("sz_Num"), std::string::npos);
}

// The count of a list of one type runs one bound statement for every type, while its line shows
// the type written into the statement.
TEST_F(ClistTest, CountLinesShowTheTypeAndOneStatementCountsEveryType) {
    call(1000, "1", 2);
    call(1001, "1", 2, 1);
    call(1002, "1", 3);
    const struct {
        int id;
        int count;
        const char *shown;
    } cases[] = {
        {1, 0, "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE='1'"},
        {2, 2, "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE='2'"},
        {3, 1, "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE='3'"},
        {4, 0, "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE='4'"},
        {6, 0, "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE in (1,4,5) and VALIDITY='0'"},
        {7, 3, "SELECT COUNT(ID) FROM tbl_clist"},
    };
    std::size_t kept_after_first = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Capture cap;
        EXPECT_EQ(ifdb_liaCallerListEntryNumGet(c.id), c.count);
        cap.stop();
        EXPECT_EQ(lines_of(cap.err()), std::string("dectlia/ifdb_lia_clist: sz_SqlCom = ") + c.shown +
                                           " (L)\ndectlia/ifdb_lia_clist: sz_Num = " + std::to_string(c.count) +
                                           " (L)\n");
        if (c.id == 1) kept_after_first = sql::kept_statements();
        if (c.id <= 4) {
            EXPECT_EQ(sql::kept_statements(), kept_after_first);
        }
    }
}

// ---- generic counts ----------------------------------------------------------------------------

TEST_F(ClistTest, TableCountsByIndex) {
    exec("INSERT INTO tbl_user(LOGIN) VALUES('a'),('b')");
    exec("INSERT INTO tbl_pbook(LNAME, ACCRIGHTS) VALUES('x','13'),('y','1'),('z','2')");
    call(1, "1", 1);
    call(2, "2", 4);
    const struct {
        unsigned index;
        int handset;
        int count;
    } cases[] = {{0, 7, 2}, {1, 0, 2}, {2, 1, 2}, {2, 3, 1}, {2, 2, 1}, {2, 4, 0}, {3, 0, 0}, {4, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.handset);
        uint8_t byte = 0xAA;
        Capture cap;
        EXPECT_EQ(ifdb_liaEntryNumOfTableGet(c.index, c.handset, &byte), 1);
        EXPECT_EQ(ifdb_liaEntryNumOfList(static_cast<int>(c.index), c.handset), c.count);
        cap.stop();
        EXPECT_EQ(byte, c.count);
        EXPECT_EQ(cap.out(), "");
        if (c.index == IFDB_TABLE_PBOOK) {
            EXPECT_EQ(pst_CurCashView, &st_liaCashView[c.handset - 1]);
        }
    }
}

TEST_F(ClistTest, TableCountInvalidFailedAndAboveTheByte) {
    {
        uint8_t byte = 0xAA;
        Capture cap;
        EXPECT_EQ(ifdb_liaEntryNumOfTableGet(5, 1, &byte), 0);
        EXPECT_EQ(ifdb_liaEntryNumOfList(-1, 1), 0);
        cap.stop();
        EXPECT_EQ(byte, 0xAA);  // untouched
        EXPECT_NE(cap.err().find("dectlia/ifdb_lia: Invalid table ("), std::string::npos);
        EXPECT_EQ(cap.out(), "");
    }
    {
        exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300) "
             "INSERT INTO tbl_user(LOGIN) SELECT i FROM k");
        uint8_t byte = 0;
        EXPECT_EQ(ifdb_liaEntryNumOfTableGet(0, 1, &byte), 1);
        EXPECT_EQ(byte, IFDB_COUNT_BYTE_MAX);  // "255 or more"
        EXPECT_EQ(ifdb_liaEntryNumOfList(0, 1), 300);
    }
    {
        exec("DROP TABLE tbl_dectdev");
        uint8_t byte = 0xAA;
        Capture cap;
        EXPECT_EQ(ifdb_liaEntryNumOfTableGet(4, 1, &byte), 0);
        cap.stop();
        EXPECT_EQ(byte, 0);
        EXPECT_EQ(cap.out(), "Error: no such table: tbl_dectdev\n");
    }
}

// ---- deletes ---------------------------------------------------------------------------------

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
        {2, 1, 1, "abdef", "delete from tbl_clist  where ID in (select ID from tbl_clist WHERE type=\"2\" ORDER BY "
                           "TDATE DESC limit 1 offset 0);"},
        {2, 3, 1, "acdef", nullptr},  // the oldest outgoing call
        {1, 2, 1, "bcdef", nullptr},
        {4, 1, 1, "abcde", nullptr},
        {255, 3, 1, "abcdf", "DELETE FROM tbl_clist WHERE ID in ( SELECT ID FROM tbl_clist ORDER BY TDATE DESC limit 1 "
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
    const char *stale_work = "CREATE TABLE tbl_test (ID integer primary key, TDATE text, CALLERID text, DEVICE "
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
            SCOPED_TRACE(std::string(c.what) + (by == 1 ? ", delete" : by == 2 ? ", delete all" : ", renumbering alone"));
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
                exec("DROP TABLE IF EXISTS tbl_clist; DROP TABLE IF EXISTS clist_moves;"
                     "CREATE TABLE tbl_clist (ID integer primary key" + std::string(conflict) +
                     ", NOTE text, TYPE integer, TDATE text, CALLERID text, DEVICE text, VALIDITY integer, KEPT integer "
                     "DEFAULT 7);"
                     "CREATE INDEX idx_clist_date ON tbl_clist (TDATE);"
                     "CREATE TABLE clist_moves (move text);"
                     "CREATE TRIGGER clist_moved AFTER UPDATE OF ID ON tbl_clist BEGIN "
                     "INSERT INTO clist_moves VALUES (old.ID || '>' || new.ID); END;"
                     "INSERT INTO tbl_clist(ID, TDATE, CALLERID, DEVICE, VALIDITY, TYPE) VALUES(1, '400', 'a', '', 0, 1), "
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
         "INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT 1000 + i, printf('%0200d', i), '', 0, 3 FROM k");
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
        {"no BEGIN", [&] { sqlite3_set_authorizer(pdb_mgnt, refuse_transactions, nullptr); },
         "Error: not authorized\n", false},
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

// ---- reads -----------------------------------------------------------------------------------

TEST_F(ClistTest, WindowsPackTheirEntriesAndCountTheList) {
    for (int i = 1; i <= 7; ++i) call(kMarch5 + 60 * i, "n" + std::to_string(i), 1);
    const struct {
        int first, last;
        std::vector<int> packed;  // minutes after kMarch5 of the packed calls, newest first
    } cases[] = {
        {6, 10, {2, 1}}, {3, 2, {}}, {0, 2, {7, 6}}, {-5, 1, {7}}, {1, 7, {7, 6, 5, 4, 3, 2, 1}}, {8, 9, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        exec("UPDATE tbl_clist SET VALIDITY = 0");
        std::string expected;
        for (int minute : c.packed) {
            char date[32];
            std::snprintf(date, sizeof date, "05031514%02d00", 7 + minute);  // 14:07 plus the minutes
            expected += record(date, "01", "", 18, 'n' + std::to_string(minute));
        }
        std::string out;
        int count = 0;
        EXPECT_EQ(read(ifdb_liaMissedCallslistReadByIndex, c.first, c.last, out, count),
                  static_cast<int>(expected.size()));
        EXPECT_EQ(out, expected);
        EXPECT_EQ(count, 7);
        EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_clist WHERE VALIDITY = 1"), std::to_string(c.packed.size()));
    }
}

TEST_F(ClistTest, DatesAreLocalTime) {
    const struct {
        const char *tdate;
        long long seconds;  // the time the text stands for
        const char *text;
    } cases[] = {
        {"1425560853", kMarch5, "050315140700"},  // 14:07:33 CET
        {"1435744800", kJuly1, "010715120000"},   // 12:00 CEST
        {"946681199", 946681199, "311299235900"}, // the last minute of 1999
        {"2147483647", 2147483647, "190138041400"},
        // Texts of the management side: negative ones and those without digits read as before
        // (down to the lowest int), later times with their own date.
        {"-1", -1, "010170005900"},
        {"-2147483649", -2147483648LL, "131201214500"},
        {"abc", 0, "010170010000"},
        {"2147483708", 2147483708, "190138041500"},
        {" 4000017600", 4000017600LL, "021096140000"},
        {"4294967296", 4294967296LL, "070206072800"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tdate);
        exec("DELETE FROM tbl_clist");
        exec(std::string("INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES('") + c.tdate +
             "','1','',0,2)");
        // The same text as localtime gives in the zone.
        const std::time_t t = static_cast<std::time_t>(c.seconds);
        char local[16];
        std::strftime(local, sizeof local, "%d%m%y%H%M00", std::localtime(&t));
        EXPECT_STREQ(local, c.text);
        EXPECT_EQ(read_all().substr(0, 14), field(2, c.text));
    }
}

// Calls around both limits of a 32-bit time: stored as the decimal text of the unsigned value
// (those before 2038 exactly as ever), read newest first with their own local date, and deleted
// by the position a read shows them at.
TEST_F(ClistTest, CallTimesAroundBothLimitsStoreSortShowAndDelete) {
    const struct {
        std::uint32_t date;
        const char *text;  // field 2 in the fixed zone
    } calls[] = {
        // oldest first; the caller number is "c" and the index
        {0u, "010170010000"},          {1u, "010170010000"},          {2147483647u, "190138041400"},
        {2147483648u, "190138041400"}, {2147558400u, "200138010000"}, {4000017600u, "021096140000"},
        {4294967295u, "070206072800"},
    };
    const std::size_t n = std::size(calls);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (k * 3) % n;  // stored out of order
        const std::string number = "c" + std::to_string(i);
        st_liaCallerListEntry entry{};
        entry.u8_Validity = '1';
        entry.u32_Type = CLIST_TYPE_MISSED;
        entry.psz_CallerId = number.c_str();
        entry.u32_Date = calls[i].date;
        Capture quiet;
        ASSERT_EQ(ifdb_liaAddCallerListEntry(&entry), 1);
    }
    std::string newest_first;
    for (std::size_t i = n; i-- > 0;) {
        const std::string number = "c" + std::to_string(i);
        EXPECT_EQ(value("SELECT TDATE FROM tbl_clist WHERE CALLERID='" + number + "'"), std::to_string(calls[i].date));
        newest_first += record(calls[i].text, "11", "", 18, number);
    }
    EXPECT_EQ(read_all(), newest_first);
    EXPECT_EQ(read_all(ifdb_liaMissedCallslistReadByIndex), newest_first);

    const auto numbers = [&] {
        std::string all;
        for (const auto &row : rows("SELECT CALLERID FROM tbl_clist ORDER BY TDATE DESC")) all += row[0];
        return all;
    };
    Capture quiet;
    EXPECT_EQ(ifdb_liaDeleteCallerListEntry(1, CLIST_TYPE_MISSED), 1);  // the call of 2106
    EXPECT_EQ(numbers(), "c5c4c3c2c1c0");
    EXPECT_EQ(ifdb_liaDeleteCallerListEntry(3, CLIST_DELETE_ALL), 1);  // the first second after 2038-01-19 03:14:07
    EXPECT_EQ(numbers(), "c5c4c2c1c0");
    EXPECT_EQ(ifdb_liaDeleteCallerListEntry(5, CLIST_DELETE_ALL), 1);  // the epoch
    EXPECT_EQ(numbers(), "c5c4c2c1");
}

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
            const std::string date = "05031514" + std::string(1, '0') + std::to_string(7 - i) + "00";  // 14:07, 14:06, ...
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
        const int marked = static_cast<int>(std::count(c.before, c.before + 6, '0') - std::count(c.after, c.after + 6, '0'));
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
        : hold_ms_(hold_ms) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release_), 0);
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            sqlite3 *db = nullptr;
            char byte = 1;
            // Its commit waits for the moment a try of the library's holds a read lock, as any
            // management side's does.
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
                sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS) != SQLITE_OK ||
                sqlite3_exec(db, ("BEGIN IMMEDIATE; " + work).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(2);
            if (write(ready[1], &byte, 1) != 1) _exit(3);
            if (hold_ms > 0)
                usleep(static_cast<useconds_t>(hold_ms) * 1000);
            else if (::read(release_[0], &byte, 1) != 1)
                _exit(3);
            _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 4);
        }
        close(ready[1]);
        close(release_[0]);
        char byte = 0;
        locked_ = ::read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    bool locked() const { return locked_; }
    bool finish() {
        char byte = 1;
        const bool released = hold_ms_ > 0 || write(release_[1], &byte, 1) == 1;
        close(release_[1]);
        int status = -1;
        waitpid(pid_, &status, 0);
        return released && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int hold_ms_;
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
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

        std::vector<uint8_t> buf(4 * IFDB_CLIST_RECORD_MAX, 0xEE);
        int count = -1;
        Capture cap;
        const int written = ifdb_liaMissedCallslistReadByIndex(1, 1, 5, buf.data(), 0, &count);
        cap.stop();
        EXPECT_TRUE(other.finish()) << "the other writer failed";

        EXPECT_EQ(bytes(buf.data(), static_cast<std::size_t>(written > 0 ? written : 0)),
                  record("050315140800", "01", "", 18, "2") + record("050315140700", "01", "", 18, "1"));
        EXPECT_EQ(count, 2);
        EXPECT_EQ(cap.out(), c.printed);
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
    EXPECT_EQ(rows("SELECT ID, CALLERID, VALIDITY FROM tbl_clist ORDER BY ID"), (Rows{{"1", "n1", "0"}, {"2", "n3", "0"}}));
}

TEST_F(ClistTest, EachReadTakesItsOwnType) {
    for (int type = 1; type <= 5; ++type) call(kMarch5 + type, 't' + std::to_string(type), type);
    const struct {
        ReadFn fn;
        const char *numbers;
    } cases[] = {
        {ifdb_liaAllCallslistReadByIndex, "t5t4t3t2t1"},   {ifdb_liaMissedCallslistReadByIndex, "t1"},
        {ifdb_liaOutgoingCallslistReadByIndex, "t2"},      {ifdb_liaAcceptedCallslistReadByIndex, "t3"},
        {ifdb_liaMissedDoorCallslistReadByIndex, "t4"},
    };
    for (const auto &c : cases) {
        std::string out;
        int count = 0;
        read(c.fn, 1, 10, out, count);
        std::string numbers;
        for (std::size_t at = 0; (at = out.find(std::string(1, 18) + "t", at)) != std::string::npos; at += 3)
            numbers += out.substr(at + 1, 2);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(static_cast<std::size_t>(count), std::string(c.numbers).size() / 2);
    }
}

TEST_F(ClistTest, CallersAreNamedFromThePhonebook) {
    person("Home", "111", "", "");
    person("Office", "", "222", "");
    person("Mobile", "", "", "333");
    person("Both office", "", "444", "");
    person("Both mobile", "", "", "444");
    person("Nineteen-characters", "555", "", "");
    person("Twenty-characters-xx", "666", "", "");
    person(std::string(40, 'L'), "777", "", "");
    person("Nobody", "", "", "");  // empty numbers: no call without a number is his
    const struct {
        const char *number;
        std::string name;
        int field_id;
    } cases[] = {
        {"111", "Home", 19},
        {"222", "Office", 20},
        {"333", "Mobile", 21},
        {"444", "Both office", 20},
        {"555", "Nineteen-characters", 19},
        {"666", "Twenty-characters-\x85", 19},
        {"777", std::string(18, 'L') + "\x85", 19},
        {"999", "", 18},
        {"", "", 18},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        exec("DELETE FROM tbl_clist");
        call(kMarch5, c.number, 3, 1);
        EXPECT_EQ(read_all(), record("050315140700", "13", c.name, c.field_id, c.number));
    }
}

TEST_F(ClistTest, DoorCallsAreNamedByDeviceOrByTheDoorList) {
    ifdb_liaResetInhomeDevicelist();
    person("Phonebook", "f34", "", "");  // a door's number is never looked up in the phonebook
    const struct {
        std::string number;
        std::string device;
        std::string name;
    } cases[] = {
        {"f34", "Haust\xC3\xBCr", "Haust\xFCr"},                // stored UTF-8, sent in Latin-9
        {"f34", "Gate", "Gate"},
        {"f34", "dontcare", "Eingangst\xFCr (a)"},              // the door with that extension
        {"\x1E" "99", "dontcare", "Eingangst\xFCr (v)"},        // the fallback for 0x1E
        {"f99", "dontcare", ""},
        {"f34", std::string(40, 'D'), std::string(18, 'D') + "\x85"},
        {"f34", "\xC3\xA4" + std::string(30, 'x'), "\xE4" + std::string(17, 'x') + "\x85"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        exec("DELETE FROM tbl_clist");
        call(kMarch5, c.number, 4, 0, c.device);
        EXPECT_EQ(read_all(ifdb_liaMissedDoorCallslistReadByIndex), record("050315140700", "04", c.name, 18, c.number));
    }
}

TEST_F(ClistTest, NullColumnsOfForeignRowsReadAsEmpty) {
    exec("INSERT INTO tbl_clist(ID) VALUES(1)");
    EXPECT_EQ(read_all(), record("010170010000", "00", "", 18, ""));
    EXPECT_EQ(value("SELECT VALIDITY FROM tbl_clist"), "1");
}

TEST_F(ClistTest, ARecordNeverPassesTheStatedSize) {
    // Everything as long as another program could write it.
    exec("INSERT INTO tbl_clist VALUES(1, '-2147483648', '" + std::string(500, '9') + "', '" + std::string(500, 'x') +
         "', -2147483648, -2147483648)");
    exec("INSERT INTO tbl_clist VALUES(2, '-2147483649', '" + std::string(500, '9') + "', '" + std::string(500, 'x') +
         "', 99999999999, 4)");
    person(std::string(500, 'N'), std::string(500, '9'), "", "");
    std::vector<uint8_t> buf(2 * IFDB_CLIST_RECORD_MAX + 64, 0xEE);
    int count = 0;
    Capture quiet;
    const int written = ifdb_liaAllCallslistReadByIndex(1, 1, 2, buf.data(), 0, &count);
    quiet.stop();
    EXPECT_EQ(count, 2);
    EXPECT_LE(written, 2 * IFDB_CLIST_RECORD_MAX);
    for (std::size_t i = 2 * IFDB_CLIST_RECORD_MAX; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << i;
    const std::string out = bytes(buf.data(), static_cast<std::size_t>(written));
    const std::string number(IFDB_CLIST_NUMBER_MAX, '9');
    // TDATE sorts as text: "-2147483649" comes first.
    EXPECT_EQ(out, record("131201214500", "21474836474", std::string(18, 'x') + "\x85", 18, number) +
                       record("131201214500", "-2147483648-2147483648", std::string(18, 'N') + "\x85", 19, number));
}

TEST_F(ClistTest, AReadOfAMissingTableReportsNothing) {
    exec("DROP TABLE tbl_clist");
    int count = -1;
    Capture cap;
    uint8_t buf[8] = {};
    EXPECT_EQ(ifdb_liaAllCallslistReadByIndex(1, 1, 5, buf, 0, &count), 0);
    cap.stop();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cap.out(), "Error: no such table: tbl_clist\n");
}

// ---- last-name lookup --------------------------------------------------------------------------

TEST_F(ClistTest, LastNameLookupLeavesTheFieldIdOnNoMatch) {
    person("Smith", "", "", "0170");
    person("", "0180", "", "");  // an entry without a last name ends its query
    const struct {
        const char *number;
        int result;
        const char *name;
        int field_id;
        const char *out;
    } cases[] = {
        {"0170", 1, "Smith", 21, ""},
        {"0999", 1, "", 77, ""},
        {"", 1, "", 77, ""},
        {"0180", 1, "", 77, "Error: query aborted\n"},
        {"x' OR '1'='1", 1, "", 77, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        char name[IFDB_CLIST_NAME_BUFFER] = {};
        int field_id = 77;
        Capture cap;
        EXPECT_EQ(ifdb_liaSearchLastname(c.number, name, &field_id), c.result);
        cap.stop();
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(field_id, c.field_id);
        EXPECT_EQ(cap.out(), c.out);
    }
}

TEST_F(ClistTest, LastNameLookupsUseTheNumberIndexes) {
    for (const clist::NameLookup &lookup : clist::kNameLookups) {
        SCOPED_TRACE(lookup.statement);
        const Rows plan = rows(std::string("EXPLAIN QUERY PLAN ") + lookup.statement);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_NE(plan[0].back().find("USING INDEX idx_pbook_"), std::string::npos) << plan[0].back();
    }
}

}  // namespace
}  // namespace dectlia::test
