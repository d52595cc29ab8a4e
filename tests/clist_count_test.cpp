// Caller lists: the counts by list id.
#include <cstddef>

#include "clist_fixture.hpp"
#include "sql.hpp"

namespace dectlia::test {
namespace {

TEST_F(ClistTest, CountsByListId) {
    // type, validity: two new missed, one read missed, outgoing, accepted, new door, new type 5.
    for (auto [type, validity] : {std::pair{1, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}})
        call(1000, "1", type, validity);
    // List 1 counts read and unread missed calls, 2 + 1 = 3. List 6 takes only validity 0 of types
    // 1, 4 and 5, so 2 + 1 + 1 = 4, and list 7 takes all 8 rows. ID 5 gives 0 although two rows
    // have type 5, because it is no list of its own.
    const struct {
        int id;
        int count;
        bool logged;
    } cases[] = {{1, 3, true}, {2, 1, true},  {3, 1, true},  {4, 1, true},   {5, 0, false},  {6, 4, true},
                 {7, 8, true}, {0, 0, false}, {8, 0, false}, {-1, 0, false}, {255, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Capture cap;
        EXPECT_EQ(ifdb_liaCallerListEntryNumGet(c.id), c.count);
        // The cast turns -1 into the largest unsigned value, which must count 0 like the other IDs
        // outside 1 to 7.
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
    // All 150 rows are new missed calls, so lists 1, 6 and 7 must agree. Three digits would expose
    // a count cut to two, such as 15.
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
    // A failed count gives 0, the same as an empty list; only the error line tells them apart, and
    // no sz_Num line follows.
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
    // No row has type 1, 4 or 5, so list 6 is empty here while list 7 counts all three.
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
        // The first case sets the baseline, so ID 1 must stay first in the table. IDs 2 to 4 may
        // then add no kept statement; IDs 6 and 7 run statements of their own and are left out of
        // the comparison.
        if (c.id == 1) kept_after_first = sql::kept_statements();
        if (c.id <= 4) {
            EXPECT_EQ(sql::kept_statements(), kept_after_first);
        }
    }
}

}  // namespace
}  // namespace dectlia::test
