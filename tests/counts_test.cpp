// The generic counts of the database core: the rows of a table by its table index (for the
// phonebook the entries one handset sees, which also makes its view the current one), the
// entries of a caller list by its list id, an invalid index or a missing table, and counts past
// what a byte holds.
#include "fixture.hpp"

namespace dectlia::test {
namespace {

using CountsTest = DbTest;

TEST_F(CountsTest, TableCountsByIndex) {
    exec("INSERT INTO tbl_user(LOGIN) VALUES('a'),('b')");
    exec("INSERT INTO tbl_pbook(LNAME, ACCRIGHTS) VALUES('x','13'),('y','1'),('z','2')");
    exec("INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES('1','1','',0,1),('2','2','',0,4)");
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

TEST_F(CountsTest, TableCountInvalidFailedAndAboveTheByte) {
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

}  // namespace
}  // namespace dectlia::test
