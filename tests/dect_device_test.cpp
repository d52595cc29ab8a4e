// DECT devices: add, delete, update, status and stale devices, the entity record, and the
// internal names list with its windows, own-entry flag, name fitting and intercom phones.
#include <cstring>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

// One internal names record: name, number, type, the empty field 35, own-entry flag, end.
std::string names_record(const std::string &name, const std::string &number, const std::string &type,
                         const std::string &own) {
    return field(32, name) + field(33, number) + field(34, type) + field(35, "") + field(44, own) + '\0';
}

class DectDevice : public DbTest {
protected:
    // Three devices (IDs 1 to 3, types 1 to 3) and, in the in-home list, two phones on the
    // handset screen among devices that the internal names list must leave out.
    void add_devices() {
        for (int id = 1; id <= 3; ++id) ASSERT_EQ(ifdb_liaAddDectDevEntry(id, "0123456789", id, 7), 0);
        exec("INSERT INTO tbl_inhomedev VALUES(NULL,'f40','PHONE','Küche','d5','yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(NULL,'f41','PHONE','Hidden','d6','no','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(NULL,'f42','PHONE','Capital','d7','Yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(NULL,'f43','DOOR','Door','d8','yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(NULL,'f44','PHONE','Keller','d9','yes','no','no');");
    }

    // The trace lines are checked on their own.
    static WindowRead read(int handset, int first, int last, int with_phones) {
        return read_window([=](uint8_t *buf, int *count) {
            return ifdb_liaInternalNameslistReadByIndex(handset, first, last, buf, 0, count, with_phones);
        });
    }
};

TEST_F(DectDevice, AddWritesTheNewRowAndRefusesAnExistingId) {
    ASSERT_EQ(ifdb_liaAddDectDevEntry(3, "0123456789", 2, 7), 0);
    const auto expected = std::vector<std::vector<std::string>>{{"3", "3", "0123456789", "7", "$1 3", "1", "2"}};
    EXPECT_EQ(rows("SELECT * FROM tbl_dectdev"), expected);
    EXPECT_EQ(value("SELECT typeof(EXT) FROM tbl_dectdev"), "text");

    // The key refuses a second device with the same ID; the first stays as it was.
    EXPECT_EQ(ifdb_liaAddDectDevEntry(3, "FFFFFFFFFF", 9, 9), SQLITE_CONSTRAINT);
    EXPECT_EQ(rows("SELECT * FROM tbl_dectdev"), expected);

    // The IPEI is bound, never part of the statement.
    const std::string hostile = "1'); DROP TABLE tbl_dectdev; --";
    ASSERT_EQ(ifdb_liaAddDectDevEntry(4, hostile.c_str(), 1, 1), 0);
    EXPECT_EQ(value("SELECT IPEI FROM tbl_dectdev WHERE ID=4"), hostile);
}

TEST_F(DectDevice, CountDeleteAndReset) {
    add_devices();
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 3);
    EXPECT_EQ(ifdb_liaDeleteDectDevEntry(2), 1);
    EXPECT_EQ(ifdb_liaDeleteDectDevEntry(99), 1);  // no such device is no failure
    EXPECT_EQ(value("SELECT group_concat(ID) FROM tbl_dectdev"), "1,3");
    ifdb_liaResetDECTDevicelist();
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_inhomedev"), "5");  // the in-home list is not touched

    exec("DROP TABLE tbl_dectdev");
    Capture cap;
    EXPECT_EQ(ifdb_liaDectDevEntryNumOf(), 0);
    EXPECT_EQ(ifdb_liaDeleteDectDevEntry(1), 0);
    EXPECT_EQ(ifdb_liaDeleteDectDevEntryZombies(), 0);
    cap.stop();
    EXPECT_EQ(cap.out() + cap.err(), "");  // failures are reported by result only
}

TEST_F(DectDevice, UpdateChangesTheSelectedColumnOnly) {
    struct Case {
        int id;
        int selector;
        const char *text;
        int result;
        std::vector<std::string> row;  // EXT, NAME, TYPE of device 2 afterwards
    } cases[] = {
        {2, 32, "Kitchen", 0, {"2", "Kitchen", "2"}},
        {2, 33, "5", 0, {"5", "$1 2", "2"}},
        {2, 34, "6", 0, {"2", "$1 2", "6"}},
        {2, 32, "x'; DROP TABLE tbl_dectdev; --", 0, {"2", "x'; DROP TABLE tbl_dectdev; --", "2"}},
        {9, 32, "Nobody", 0, {"2", "$1 2", "2"}},            // no such device: nothing changes
        {2, 35, "Other", SQLITE_ERROR, {"2", "$1 2", "2"}},  // selectors that name no column
        {2, 0, "Other", SQLITE_ERROR, {"2", "$1 2", "2"}},
        {2, 31, "Other", SQLITE_ERROR, {"2", "$1 2", "2"}},
    };
    for (const Case &c : cases) {
        exec("DELETE FROM tbl_dectdev");
        add_devices();
        exec("DELETE FROM tbl_inhomedev");
        EXPECT_EQ(ifdb_liaUpdateDectDevEntry(c.id, c.selector, c.text), c.result) << c.selector << " " << c.text;
        EXPECT_EQ(rows("SELECT EXT, NAME, TYPE FROM tbl_dectdev WHERE ID=2")[0], c.row) << c.selector;
        EXPECT_EQ(value("SELECT group_concat(NAME, '|') FROM tbl_dectdev WHERE ID<>2"), "$1 1|$1 3");
    }
}

TEST_F(DectDevice, StaleDevicesAreRemoved) {
    add_devices();
    EXPECT_EQ(ifdb_liaDectDevStatusSetAll(0), 0);
    EXPECT_EQ(ifdb_liaDectDevStatusSet(2, 1), 0);
    EXPECT_EQ(value("SELECT group_concat(STATUS) FROM tbl_dectdev"), "0,1,0");
    EXPECT_EQ(ifdb_liaDeleteDectDevEntryZombies(), 1);
    EXPECT_EQ(value("SELECT group_concat(ID) FROM tbl_dectdev"), "2");

    // A status the file did not take is not reported as set.
    exec("DROP TABLE tbl_dectdev");
    EXPECT_EQ(ifdb_liaDectDevStatusSetAll(1), SQLITE_ERROR);
    EXPECT_EQ(ifdb_liaDectDevStatusSet(2, 0), SQLITE_ERROR);
}

TEST_F(DectDevice, EntityRecordByteByByte) {
    exec("INSERT INTO tbl_dectdev VALUES(258, '12345678', '0123456789', 300, 'A name of twenty-two!!', 1, 4);"
         "INSERT INTO tbl_dectdev VALUES(5, '5', 'aBcD', 2, 'Short', 0, 3);"
         "INSERT INTO tbl_dectdev VALUES(6, NULL, NULL, NULL, NULL, NULL, NULL);");
    struct Case {
        int id;
        std::string record;
    } cases[] = {
        // ID and MODEL keep their low 8 bits; EXT and NAME fill their widths without a zero.
        {258, std::string("\x02"
                          "12345"
                          "\x01\x23\x45\x67\x89"
                          "\x2C"
                          "A name of twenty-two"
                          "\x01\x04",
                          34)},
        // A short IPEI reads as if padded with zeros; short texts are padded with zeros.
        {5, std::string("\x05"
                        "5\0\0\0\0"
                        "\xAB\xCD\0\0\0"
                        "\x02"
                        "Short",
                        17) +
                std::string(15, '\0') + std::string("\x00\x03", 2)},
        // NULL columns read as empty texts and zero numbers.
        {6, std::string("\x06", 1) + std::string(33, '\0')},
    };
    for (const Case &c : cases) {
        uint8_t buf[40];
        std::memset(buf, 0xEE, sizeof buf);
        EXPECT_EQ(ifdb_liaDectDevEntityGet(c.id, buf), 0);
        EXPECT_EQ(bytes(buf, 34), c.record) << c.id;
        EXPECT_EQ(buf[34], 0xEE) << c.id;
    }

    uint8_t buf[40];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(ifdb_liaDectDevEntityGet(7, buf), 0);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(bytes(buf + 1, 39), std::string(39, '\xEE'));  // the rest stays as it was
}

TEST_F(DectDevice, CountsWithAndWithoutPhones) {
    add_devices();
    EXPECT_EQ(ifdb_liaInternalNameslistNumOf(0), 3);
    EXPECT_EQ(ifdb_liaInternalNameslistNumOf(1), 5);
    exec("DROP TABLE tbl_inhomedev");
    EXPECT_EQ(ifdb_liaInternalNameslistNumOf(1), 3);  // the failing query adds nothing
}

TEST_F(DectDevice, ReadByIndexWindows) {
    add_devices();
    const std::string dev1 = names_record("$1 1", "1", "1", "0");
    const std::string dev2 = names_record("$1 2", "2", "2", "1");  // handset 2 reads: its own entry
    const std::string dev3 = names_record("$1 3", "3", "3", "0");
    const std::string kueche = names_record("K\xFC"
                                            "che",
                                            "d5", "9", "0");
    const std::string keller = names_record("Keller", "d9", "9", "0");
    struct Case {
        int first, last, with_phones;
        std::string bytes;
        int count;
    } cases[] = {
        {1, 10, 1, dev1 + dev2 + dev3 + kueche + keller, 5},
        {1, 10, 0, dev1 + dev2 + dev3, 3},
        {4, 5, 1, kueche + keller, 5},  // the phones continue the numbering
        {3, 4, 1, dev3 + kueche, 5},
        {0, 1, 1, dev1, 5},  // a window from 0 or below starts at the first entry
        {-5, 2, 0, dev1 + dev2, 3},
        {7, 9, 1, "", 5},  // behind the list: nothing packed, all rows counted
        {2, 1, 1, "", 5},
    };
    for (const Case &c : cases) {
        WindowRead r = read(2, c.first, c.last, c.with_phones);
        EXPECT_EQ(r.bytes, c.bytes) << c.first << ".." << c.last << " flag " << c.with_phones;
        EXPECT_EQ(r.result, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(r.count, c.count);
    }
}

TEST_F(DectDevice, OwnEntryFollowsTheExtension) {
    add_devices();
    exec("DELETE FROM tbl_inhomedev");
    EXPECT_EQ(read(9, 1, 3, 0).bytes, names_record("$1 1", "1", "1", "0") + names_record("$1 2", "2", "2", "0") +
                                          names_record("$1 3", "3", "3", "0"));
    ASSERT_EQ(ifdb_liaUpdateDectDevEntry(2, 33, "5"), 0);
    EXPECT_EQ(read(5, 2, 2, 0).bytes, names_record("$1 2", "5", "2", "1"));
    EXPECT_EQ(read(2, 2, 2, 0).bytes, names_record("$1 2", "5", "2", "0"));
}

TEST_F(DectDevice, NamesAreFittedToNineteenBytesAndPhoneNamesConverted) {
    struct Case {
        std::string stored;
        std::string device;  // as a DECT device: fitted by bytes, never converted
        std::string phone;   // as an intercom phone: converted to Latin-9, then fitted
    } cases[] = {
        {std::string(18, 'a'), std::string(18, 'a'), std::string(18, 'a')},
        {std::string(19, 'b'), std::string(19, 'b'), std::string(19, 'b')},
        {std::string(20, 'c'), std::string(18, 'c') + "\x85", std::string(18, 'c') + "\x85"},
        {"Gr\xC3\xBCn", "Gr\xC3\xBCn", "Gr\xFCn"},
        // 20 bytes of UTF-8 are 19 characters: whole once converted.
        {std::string(17, 'd') + "\xC3\xA4"
                                "e",
         std::string(17, 'd') + "\xC3"
                                "\x85",
         std::string(17, 'd') + "\xE4"
                                "e"},
        // Long names with umlauts: the cut never splits a letter.
        {"\xC3\x9C"
         "ber der T\xC3\xBC"
         "r im Gartenhaus",
         "\xC3\x9C"
         "ber der T\xC3\xBC"
         "r im \x85",
         "\xDC"
         "ber der T\xFC"
         "r im Ga\x85"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        exec("DELETE FROM tbl_dectdev; DELETE FROM tbl_inhomedev");
        exec_sql(pdb_mgnt, "INSERT INTO tbl_dectdev VALUES(1, '1', '0123456789', 1, '" + c.stored + "', 1, 1)");
        exec_sql(pdb_mgnt,
                 "INSERT INTO tbl_inhomedev VALUES(NULL,'f40','PHONE','" + c.stored + "','d5','yes','yes','no')");
        EXPECT_EQ(read(3, 1, 2, 1).bytes, names_record(c.device, "1", "1", "0") + names_record(c.phone, "d5", "9", "0"))
            << c.stored;
    }
}

TEST_F(DectDevice, NullColumnsAreEmptyTexts) {
    exec("INSERT INTO tbl_dectdev VALUES(1, NULL, NULL, NULL, NULL, NULL, NULL);"
         "INSERT INTO tbl_inhomedev VALUES(NULL, NULL, 'PHONE', NULL, NULL, 'yes', 'yes', NULL)");
    Capture cap;
    uint8_t buf[128];
    int count = -1;
    int result = ifdb_liaInternalNameslistReadByIndex(0, 1, 2, buf, 0, &count, 1);
    cap.stop();
    // EXT NULL reads as 0, which is the reading handset's number here.
    EXPECT_EQ(bytes(buf, static_cast<std::size_t>(result)),
              names_record("", "", "", "1") + names_record("", "", "9", "0"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cap.out(), "s1,e2->1\nEntry = 1|||0||0|0\n");
}

TEST_F(DectDevice, ReadTracesEveryDeviceRow) {
    exec("INSERT INTO tbl_dectdev VALUES(1, '11', 'AB12', 7, 'Hall', 1, 2);"
         "INSERT INTO tbl_dectdev VALUES(2, '12', 'CD34', 8, 'Attic', 0, 3);"
         "INSERT INTO tbl_inhomedev VALUES(NULL,'f40','PHONE','Phone','d5','yes','yes','no')");
    uint8_t buf[256];
    int count = 0;
    Capture cap;
    ifdb_liaInternalNameslistReadByIndex(1, 2, 2, buf, 0, &count, 1);
    cap.stop();
    EXPECT_EQ(cap.out(), "s2,e2->1\nEntry = 1|11|AB12|7|Hall|1|2\n"
                         "s2,e2->2\nEntry = 2|12|CD34|8|Attic|0|3\n");  // the phones print nothing
    EXPECT_EQ(cap.err(), "");
    EXPECT_EQ(count, 3);
}

TEST_F(DectDevice, FailingQueries) {
    add_devices();
    exec("DROP TABLE tbl_inhomedev");
    WindowRead r = read(1, 1, 10, 1);  // the phones fail: the devices stay packed and counted
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.bytes, names_record("$1 1", "1", "1", "1") + names_record("$1 2", "2", "2", "0") +
                           names_record("$1 3", "3", "3", "0"));

    exec("DROP TABLE tbl_dectdev");
    r = read(1, 1, 10, 1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.count, 0);
}

TEST_F(DectDevice, SearchById) {
    add_devices();
    ASSERT_EQ(ifdb_liaUpdateDectDevEntry(3, 33, "30"), 0);
    struct Case {
        int id;
        std::string bytes;
        int found;
        std::string out;
    } cases[] = {
        // Field 44 compares the device's EXT with its own ID.
        {2, names_record("$1 2", "2", "2", "1"), 1, "Entry = 2|2|0123456789|7|$1 2|1|2\n"},
        {3, names_record("$1 3", "30", "3", "0"), 1, "Entry = 3|30|0123456789|7|$1 3|1|3\n"},
        {9, "", 0, ""},
    };
    for (const Case &c : cases) {
        uint8_t buf[128];
        std::memset(buf, 0xEE, sizeof buf);
        int found = -1;
        Capture cap;
        int result = ifdb_liaInternalNameslistSearchById(c.id, 0, buf, 0, &found);
        cap.stop();
        EXPECT_EQ(bytes(buf, static_cast<std::size_t>(result)), c.bytes) << c.id;
        EXPECT_EQ(buf[result], 0xEE);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(cap.out(), c.out);
    }

    exec("DROP TABLE tbl_dectdev");
    uint8_t buf[8];
    int found = -1;
    EXPECT_EQ(ifdb_liaInternalNameslistSearchById(2, 0, buf, 0, &found), 0);
    EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace dectlia::test
