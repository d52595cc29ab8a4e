// Caller lists: the window reads, their dates in local time, call times around both limits, the
// type each read takes, callers named from the phonebook and doors named by device or door list,
// foreign rows, the record's bound, a missing table, and the last-name lookup.
#include <cstdio>
#include <ctime>
#include <iterator>

#include "clist_fixture.hpp"
#include "ifdb_lia_clist.hpp"

namespace dectlia::test {
namespace {

TEST_F(ClistTest, WindowsPackTheirEntriesAndCountTheList) {
    for (int i = 1; i <= 7; ++i) call(kMarch5 + 60 * i, std::string("n").append(std::to_string(i)), 1);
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
        {"1425560853", kMarch5, "050315140700"},   // 14:07:33 CET
        {"1435744800", kJuly1, "010715120000"},    // 12:00 CEST
        {"946681199", 946681199, "311299235900"},  // the last minute of 1999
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
        const std::string number = std::string("c").append(std::to_string(i));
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
        const std::string number = std::string("c").append(std::to_string(i));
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

TEST_F(ClistTest, EachReadTakesItsOwnType) {
    for (int type = 1; type <= 5; ++type) call(kMarch5 + type, 't' + std::to_string(type), type);
    const struct {
        ReadFn fn;
        const char *numbers;
    } cases[] = {
        {ifdb_liaAllCallslistReadByIndex, "t5t4t3t2t1"}, {ifdb_liaMissedCallslistReadByIndex, "t1"},
        {ifdb_liaOutgoingCallslistReadByIndex, "t2"},    {ifdb_liaAcceptedCallslistReadByIndex, "t3"},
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
        {"f34", "Haust\xC3\xBCr", "Haust\xFCr"},  // stored UTF-8, sent in Latin-9
        {"f34", "Gate", "Gate"},
        {"f34", "dontcare", "Eingangst\xFCr (a)"},  // the door with that extension
        {"\x1E"
         "99",
         "dontcare", "Eingangst\xFCr (v)"},  // the fallback for 0x1E
        {"f99", "dontcare", ""},
        {"f34", std::string(40, 'D'), std::string(18, 'D') + "\x85"},
        {"f34", std::string("\xC3\xA4").append(30, 'x'), std::string("\xE4").append(17, 'x') + "\x85"},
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
    const WindowRead r =
        read_window([](uint8_t *buf, int *count) { return ifdb_liaAllCallslistReadByIndex(1, 1, 2, buf, 0, count); },
                    2 * IFDB_CLIST_RECORD_MAX);
    EXPECT_EQ(r.count, 2);
    EXPECT_LE(r.result, 2 * IFDB_CLIST_RECORD_MAX);
    const std::string &out = r.bytes;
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
