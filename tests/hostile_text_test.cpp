// Hostile texts through every function that takes a caller's text or record: quotes, ';', '--',
// LIKE's '%' and '_', 300-byte names, invalid UTF-8, bytes 0x80..0xFF and zeros inside
// records. Each is stored or looked up exactly as given (or cut to its documented width), never
// read as SQL or as a pattern, and the schema is the same afterwards.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

// Steps by 7 from 0x80 to 0xFE, which gives 19 bytes. The counter is an int because an 8-bit one
// would wrap around and never exceed 0xFF, so the loop would not end.
std::string high_bytes() {
    std::string s;
    for (int b = 0x80; b <= 0xFF; b += 7) s += static_cast<char>(b);
    return s;
}

// The order matters: tests derive row ids and names from the index, and "%" at index 6 is expected
// as "Name 6". The texts must differ from each other, as lookups expect one hit each, and must
// hold no zero byte, as they are passed on through c_str().
const std::vector<std::string> kHostile = {
    "O'Brien",
    "x\"; DROP TABLE tbl_pbook; --",
    "'); DELETE FROM tbl_user; --",
    "' OR '1'='1",
    "a;b",
    "--",
    "%",
    "_",
    "a%b_c",
    "\\%\\_",
    "?1 ?2 :name @x $y",
    std::string(300, 'N'),
    "\xC3\x28\xFF\xFE\xE2\x82",  // invalid UTF-8
    high_bytes(),
};

// A field record [id][text][0x00] ... closed by 0x00.
struct Record {
    std::string data;
    // Returns the record itself so that calls can be chained. The test:: prefix is needed because
    // this member hides the free function of the same name.
    Record &field(uint8_t id, const std::string &text) {
        data += test::field(id, text);
        return *this;
    }
    // Call it once, after the last field. The pointer leads into data, so the record has to
    // outlive the call that reads it, and adding another field may move the bytes and leave the
    // pointer dangling.
    uint8_t *close() {
        data += '\0';
        return reinterpret_cast<uint8_t *>(data.data());
    }
};

class HostileText : public DbTest {
protected:
    // The snapshot is taken after the base set-up and compared before the base tear-down, so both
    // queries run inside the fixture's working time. A text run as SQL, such as the DROP TABLE
    // one, would show up as a missing row after the test.
    void SetUp() override {
        DbTest::SetUp();
        schema_ = rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    }
    void TearDown() override {
        EXPECT_EQ(rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"), schema_);
        DbTest::TearDown();
    }

    // Runs an insert with the texts bound, on the test's own terms.
    void insert(const char *sql, const std::vector<std::string> &texts) {
        // The texts travel as bound values and never as part of the statement, so the rows are
        // right even if the library's own handling of quotes is not. A failed ASSERT leaves only
        // this helper; the calling test runs on, already marked as failed.
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(pdb_mgnt, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        // SQLite counts parameters from 1, hence i + 1. The explicit length binds all bytes of the
        // text, and SQLITE_TRANSIENT makes SQLite keep a copy of its own.
        for (std::size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].data(), static_cast<int>(texts[i].size()),
                              SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(pdb_mgnt);
        sqlite3_finalize(stmt);
    }

    // A column as stored, by a bound lookup of its row id.
    std::string stored(const std::string &table, const std::string &column, long long id) {
        // Only the tests' own table and column names and a number are joined into the statement,
        // never a hostile text.
        return value("SELECT " + column + " FROM " + table + " WHERE rowid=" + std::to_string(id));
    }

    std::vector<std::vector<std::string>> schema_;
};

TEST_F(HostileText, DectDeviceTextsAreStoredAsGiven) {
    Capture quiet;
    int id = 1;
    for (const std::string &text : kHostile) {
        ASSERT_EQ(ifdb_liaAddDectDevEntry(id, text.c_str(), 1, 2), 0) << text;
        EXPECT_EQ(stored("tbl_dectdev", "IPEI", id), text);
        // The expectation below shows the mapping: 32 writes NAME, 33 writes EXT and 34 writes
        // TYPE.
        for (int field : {32, 33, 34}) {
            ASSERT_EQ(ifdb_liaUpdateDectDevEntry(id, field, text.c_str()), 0) << text;
            EXPECT_EQ(stored("tbl_dectdev", field == 32 ? "NAME" : field == 33 ? "EXT" : "TYPE", id), text);
        }
        ++id;
    }
    // One row per text: none of the updates or texts added or removed a device.
    EXPECT_EQ(value("SELECT count(*) FROM tbl_dectdev"), std::to_string(kHostile.size()));
}

TEST_F(HostileText, InhomeLookupsFindExactlyTheirExtension) {
    for (const std::string &text : kHostile)
        insert("INSERT INTO tbl_inhomedev VALUES(NULL, ?1, 'DOOR', 'Door ' || ?1, 'c', 'yes', 'yes', 'no')", {text});
    // A row that no hostile text equals. If "%" were used as a pattern it would match this row and
    // all the others, and the count of 1 expected below would fail.
    insert("INSERT INTO tbl_inhomedev VALUES(NULL, 'abc', 'DOOR', 'Plain', 'c', 'yes', 'yes', 'no')", {});
    Capture quiet;
    for (std::size_t i = 0; i < kHostile.size(); ++i) {
        const std::string &text = kHostile[i];
        // A new container for each lookup, because the reader adds to the entries already counted
        // in it.
        st_InhomeDevContainer container{};
        ASSERT_EQ(ifdb_inhomedevReadByExt(text.c_str(), &container), 1) << text;
        EXPECT_EQ(container.st_Entry[0].n_Id, static_cast<int>(i + 1)) << text;

        char name[30] = {};
        EXPECT_EQ(ifdb_liaSearchDoorname(text.c_str(), name), SQLITE_OK) << text;
        // The 30-byte buffer leaves room for 29 bytes and the zero: of the text with 300 letters,
        // "Door " and 24 letters remain.
        EXPECT_EQ(std::string(name), ("Door " + text).substr(0, 29)) << text;
    }
    st_InhomeDevContainer none{};
    EXPECT_EQ(ifdb_inhomedevReadByExt("%%", &none), 0);  // no pattern matching
}

TEST_F(HostileText, CallerListStoresAndLooksUpNumbersAsGiven) {
    Capture quiet;
    for (std::size_t i = 0; i < kHostile.size(); ++i) {
        const std::string &text = kHostile[i];
        st_liaCallerListEntry entry{};
        entry.u8_Validity = '0';
        entry.u32_Type = CLIST_TYPE_MISSED;
        // The entry starts out zeroed and one byte is left uncopied, so the device text stays
        // terminated even when it fills the field. With 44 bytes in the field, 43 of the 300
        // letters remain.
        std::strncpy(entry.sz_Device, text.c_str(), sizeof entry.sz_Device - 1);
        entry.psz_CallerId = text.c_str();
        entry.u32_Date = 1700000000 + static_cast<uint32_t>(i);
        ASSERT_EQ(ifdb_liaAddCallerListEntry(&entry), 1) << text;
        const auto id = static_cast<long long>(i + 1);
        EXPECT_EQ(stored("tbl_clist", "CALLERID", id), text);
        EXPECT_EQ(stored("tbl_clist", "DEVICE", id), text.substr(0, sizeof entry.sz_Device - 1));

        insert("INSERT INTO tbl_pbook VALUES(NULL, ?1, '', ?2, '', '', '1', NULL)",
               {"Name " + std::to_string(i), text});
    }
    // A second loop, so that every number is looked up while all the others are in the phonebook
    // too.
    for (std::size_t i = 0; i < kHostile.size(); ++i) {
        char name[IFDB_CLIST_NAME_BUFFER] = {};
        int field = -1;
        EXPECT_EQ(ifdb_liaSearchLastname(kHostile[i].c_str(), name, &field), 1);
        EXPECT_EQ(std::string(name), "Name " + std::to_string(i)) << kHostile[i];
        EXPECT_EQ(field, 19);
    }
    char name[IFDB_CLIST_NAME_BUFFER] = {};
    int field = -1;
    ifdb_liaSearchLastname("%", name, &field);
    EXPECT_EQ(std::string(name), "Name 6");  // the entry whose number is "%", no other
}

TEST_F(HostileText, PhonebookRecordsAreStoredAsGivenAndCutToTheirFields) {
    Capture quiet;
    int entries = 0;
    for (const std::string &text : kHostile) {
        // The same text goes into three columns of different width: 23 is LNAME, 24 is FNAME and
        // 21 is MOBILE, as the checks below show.
        Record add;
        add.field(23, text).field(24, text).field(21, text);
        ListAccessParam param{};
        param.pu8_Data = add.close();
        ifdb_liaPBookEntryAdd(1, &param);
        ASSERT_EQ(param.u8_Result, 1) << text;
        ++entries;
        // The add hands back the new row's id in an 8-bit field, which is enough for the few rows
        // of this test.
        const long long id = param.u8_EntryId;
        // The widths follow from the arrays of st_PBookEntryRecord, less the closing zero: its
        // name fields are 30 bytes apart and its mobile field takes 50.
        EXPECT_EQ(stored("tbl_pbook", "LNAME", id), text.substr(0, 29));
        EXPECT_EQ(stored("tbl_pbook", "FNAME", id), text.substr(0, 29));
        EXPECT_EQ(stored("tbl_pbook", "MOBILE", id), text.substr(0, 49));
        EXPECT_EQ(stored("tbl_pbook", "ACCRIGHTS", id), "1");

        // The update, at the entry's position, cuts to 18 bytes.
        Record update;
        update.field(20, text);
        ListAccessParam edit{};
        // The update finds its entry by the position in the handset's list, so the row id has to
        // be converted first.
        edit.u8_Position = static_cast<uint8_t>(_ifdb_PositionIndexGet(1, static_cast<int>(id)));
        edit.pu8_Data = update.close();
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &edit), 1) << text;
        EXPECT_EQ(stored("tbl_pbook", "OFFICE", id), text.substr(0, 18));
    }

    // A zero inside a field's text ends the field there: the rest is read as the next field.
    Record zero;
    // The literal is split because "\x17ab" would be read as one long hex escape. The length 7
    // drops the last zero: close() adds the one that ends "cd", and the string's own terminator
    // right behind it closes the record.
    zero.data = std::string("\x17"
                            "ab\0\x18"
                            "cd\0",
                            7);
    ListAccessParam param{};
    param.pu8_Data = zero.close();
    // Added for handset 2, so the query below can pick out this row by its access rights.
    ifdb_liaPBookEntryAdd(2, &param);
    ASSERT_EQ(param.u8_Result, 1);
    EXPECT_EQ(rows("SELECT LNAME, FNAME FROM tbl_pbook WHERE ACCRIGHTS='2'"),
              (std::vector<std::vector<std::string>>{{"ab", "cd"}}));

    // Access rights take the handset digits alone ("?1 ?2 ..." brings the 2).
    for (const std::string &text : kHostile) {
        Record share;
        // Every share carries the digit 3. The first copy turns "1" into "13", "?1 ?2 ..." later
        // brings the 2 and makes it "132", and digits already there are not added again. The entry
        // of handset 2 stays as it was.
        share.field(46, text + "3");
        ListAccessParam copy{};
        copy.pu8_Data = share.close();
        ifdb_liaPBookCopy(1, &copy);
    }
    EXPECT_EQ(rows("SELECT ACCRIGHTS, count(*) FROM tbl_pbook GROUP BY ACCRIGHTS"),
              (std::vector<std::vector<std::string>>{{"132", std::to_string(entries)}, {"2", "1"}}));
}

TEST_F(HostileText, LetterSearchComparesTheInitialByteItself) {
    for (const char *name : {"%Prozent", "_Strich", "'Apostroph", "Anna", "\x85Punkte"})
        insert("INSERT INTO tbl_pbook VALUES(NULL, ?1, '', '', '', '', '1', NULL)", {name});
    Capture quiet;
    // ";" begins none of the names, so it stands for the search without a hit.
    const struct {
        const char *letter;
        const char *found;  // the last name at the found position, or nullptr for none
    } cases[] = {{"%", "%Prozent"}, {"_", "_Strich"}, {"'", "'Apostroph"}, {"\x85", "\x85Punkte"}, {";", nullptr}};
    for (const auto &c : cases) {
        uint8_t data[512];
        ListAccessParam param{};
        param.u8_FieldId = 23;
        std::strcpy(param.sz_SearchText, c.letter);
        param.pu8_Data = data;
        const int found = ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param);
        if (c.found == nullptr) {
            EXPECT_EQ(found, 0) << c.letter;
            continue;
        }
        ASSERT_EQ(found, 1) << c.letter;
        // The search gives a position in the list of handset 1; it is turned into a row id so that
        // the name can be checked in the table itself.
        const int id = _ifdb_EntryIdGet(1, param.u8_Position);
        EXPECT_EQ(stored("tbl_pbook", "LNAME", id), c.found);
    }
}

TEST_F(HostileText, AppValuesAreStoredAndLookedUpAsGiven) {
    // The list is reset before the inserts because the calls below address rows by the fixed ids 1
    // and 2.
    ifdb_liaResetAppUserlist();
    for (std::size_t i = 0; i < kHostile.size(); ++i)
        insert("INSERT INTO tbl_appdev VALUES(NULL, 'pw' || ?2, NULL, NULL, ?1, 0, ?1, NULL)",
               {kHostile[i], std::to_string(i)});
    Capture quiet;
    for (std::size_t i = 0; i < kHostile.size(); ++i) {
        const std::string &text = kHostile[i];
        // Each turn overwrites the same nonce and session key, so every text also replaces another
        // one.
        EXPECT_EQ(ifdb_liaAppdevNonceSet(1, text.c_str()), SQLITE_OK);
        EXPECT_EQ(stored("tbl_appdev", "NONCE", 1), text);
        EXPECT_EQ(ifdb_liaAppdevSessionKeySet(2, text.c_str()), SQLITE_OK);
        EXPECT_EQ(stored("tbl_appdev", "SESSIONKEY", 2), text);

        char password[24] = {};
        // Each row has its own password, "pw0", "pw1" and so on, so the result tells which row the
        // lookup chose.
        EXPECT_EQ(ifdb_liaGetPwdForLastname(text.c_str(), password), 0) << text;
        EXPECT_EQ(std::string(password), "pw" + std::to_string(i)) << text;
        char login[24] = {};
        EXPECT_EQ(ifdb_liaGetLnameForApp(text.c_str(), login), 0) << text;
        EXPECT_EQ(std::string(login), text.substr(0, 23)) << text;
    }
    EXPECT_EQ(value("SELECT count(*) FROM tbl_user"), "0");
}

}  // namespace
}  // namespace dectlia::test
