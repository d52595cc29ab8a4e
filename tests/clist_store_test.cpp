// Caller lists: storing a call, its validity digit, its texts bound and its values as given.
#include <cstddef>
#include <cstring>

#include "clist_fixture.hpp"

namespace dectlia::test {
namespace {

// The record the host passes begins with its validity byte; the library's build checks the rest
// of its layout, for 32-bit and 64-bit targets alike (dectlia/abi_layout.cpp).
static_assert(offsetof(st_liaCallerListEntry, u8_Validity) == 0);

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
    EXPECT_NE(cap.err().find("VALUES('4294967295','" + hostile + "','" + std::string(44, 'D') + "',0,4)"),
              std::string::npos)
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

}  // namespace
}  // namespace dectlia::test
