// In-home devices: the default installation, which rows each handset list, count and app list
// selects, the container's bound, lookups by extension, last door and door name, the door read
// and the value callback.
#include <cstring>
#include <functional>
#include <map>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

// A handset list record of an in-home device.
std::string device_record(const std::string &name, const std::string &code) {
    // Each record carries its own closing zero, so the expected bytes of a whole list are just its
    // records put one after the other. Only the name and the call code vary; the other fields are
    // fixed.
    return field(32, name) + field(33, code) + field(34, "9") + field(35, "") + field(44, "0") + '\0';
}

// Leaves out the closing zero, unlike device_record(): the door read chains its records and puts
// one end behind the last.
std::string door_fields(const std::string &name, const std::string &code, const std::string &camera) {
    return field(56, name) + field(57, code) + field(58, camera);
}

// The handset lists with the window 1 to 10 (or the given one).
WindowReadFn inhome_list(int first = 1, int last = 10) {
    // The window is captured by value because the returned function runs after this one has ended;
    // references to first and last would dangle.
    return [=](uint8_t *b, int *c) { return ifdb_liaInhomelistReadByIndex(1, first, last, b, 0, c); };
}
WindowReadFn door_list(int selector) {
    // The tests below show the selector's effect: 1 adds the last door to the doors, while 0 and 2
    // leave it out.
    return [=](uint8_t *b, int *c) { return ifdb_liaInhomeDoorlistReadByIndex(1, 1, 10, b, 0, c, selector); };
}
WindowReadFn camera_list() {
    return [](uint8_t *b, int *c) { return ifdb_liaInhomeCameralistReadByIndex(1, 1, 10, b, 0, c); };
}
WindowReadFn switch_list(int selector) {
    // With selector 1 the lights are listed along with the switches, with 0 the switches alone.
    return [=](uint8_t *b, int *c) { return ifdb_liaInhomeSwitchlistReadByIndex(1, 1, 10, b, 0, c, selector); };
}

std::vector<int> ids_of(const st_InhomeDevContainer &c) {
    std::vector<int> ids;
    // The second condition keeps the loop inside the array even if a reader returned a count that
    // is too high.
    for (int i = 0; i < c.n_Count && i < IFDB_CONTAINER_ENTRIES; ++i) ids.push_back(c.st_Entry[i].n_Id);
    return ids;
}

using InhomeDevice = DbTest;

// Columns in table order: id, extension, kind, name, call code, handset screen, app screen,
// camera. Names are held in UTF-8. Literals are split before "ffner" because f is a hex digit and
// would be taken into the escape before it.
const std::vector<std::vector<std::string>> kDefaultRows = {
    {"1", "f33", "DOOR", "Eingangst\xC3\xBCr (v)", "d1", "yes", "yes", "yes"},
    {"2", "f34", "DOOR", "Eingangst\xC3\xBCr (a)", "d2", "yes", "yes", "no"},
    {"3", "f35", "PHONE", "Intern", "d3", "no", "no", "no"},
    {"4", "f36", "STOREY", "Etagenruf", "d4", "yes", "yes", "no"},
    {"5", "f37", "DREL",
     "T\xC3\xBCr\xC3\xB6"
     "ffner",
     "dr", "yes", "yes", "no"},
    {"6", "f38", "LDOOR",
     "T\xC3\xBCr\xC3\xB6"
     "ffner",
     "**302", "no", "no", "no"},
    {"7", "f1", "LIGHT", "Licht", "**301", "yes", "yes", "no"},
    {"8", "f2", "LASTDOOR", "Letzte T\xC3\xBCr", "**302", "yes", "yes", "no"},
};

TEST_F(InhomeDevice, ResetWritesTheDefaultInstallation) {
    // A row from before the reset, which must be gone afterwards, with the new ids starting at 1
    // again.
    exec("INSERT INTO tbl_inhomedev VALUES(NULL,'x','DOOR','Old','c','yes','yes','yes')");
    Capture cap;
    ifdb_liaResetInhomeDevicelist();
    cap.stop();
    EXPECT_EQ(cap.out() + cap.err(), "");
    EXPECT_EQ(rows("SELECT * FROM tbl_inhomedev ORDER BY ID"), kDefaultRows);

    // A row that cannot be inserted is missing; the statements after it still run.
    exec("CREATE TRIGGER no_phone BEFORE INSERT ON tbl_inhomedev WHEN NEW.KINDOF='PHONE' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger refuses the PHONE row, so f35 is missing below while the rows before and after
    // it are there. The old f35 is not left over either, since the reset clears the table first.
    ifdb_liaResetInhomeDevicelist();
    EXPECT_EQ(value("SELECT group_concat(EXT) FROM tbl_inhomedev"), "f33,f34,f36,f37,f38,f1,f2");
}

TEST_F(InhomeDevice, HandsetListsOverTheDefaultInstallation) {
    ifdb_liaResetInhomeDevicelist();
    // Handset records carry the umlaut as the single byte 0xFC, whereas the table holds the two
    // bytes C3 BC.
    const std::string v = device_record("Eingangst\xFCr (v)", "d1");
    const std::string a = device_record("Eingangst\xFCr (a)", "d2");
    const std::string storey = device_record("Etagenruf", "d4");
    const std::string opener = device_record("T\xFCr\xF6"
                                             "ffner",
                                             "dr");
    const std::string light = device_record("Licht", "**301");
    const std::string last = device_record("Letzte T\xFC"
                                           "r",
                                           "**302");
    // Six of the eight default rows are on the handset screen; f35 and f38 are not. The count
    // stays 6 whatever the window: 2..3 gives the second and third record, 7..9 lies behind the
    // last and gives nothing. The door list omits f33 and f34 because their extensions match the
    // "f3_%" pattern, which leaves only the last door.
    struct Case {
        const char *list;
        WindowReadFn read;
        int num_of;
        std::string bytes;
        int count;
    } cases[] = {
        {"in-home", inhome_list(), ifdb_liaInhomelistNumOf(), v + a + storey + opener + light + last, 6},
        {"in-home 2..3", inhome_list(2, 3), 6, a + storey, 6},
        {"in-home 7..9", inhome_list(7, 9), 6, "", 6},
        {"doors with last", door_list(1), ifdb_liaInhomeDoorlistNumOf(1), last, 1},
        {"doors", door_list(0), ifdb_liaInhomeDoorlistNumOf(0), "", 0},
        {"doors, selector 2", door_list(2), ifdb_liaInhomeDoorlistNumOf(2), "", 0},
        {"cameras", camera_list(), ifdb_liaInhomeCameralistNumOf(), v, 1},
        {"switches and lights", switch_list(1), ifdb_liaInhomeSwitchlistNumOf(1), light, 1},
        {"switches", switch_list(0), ifdb_liaInhomeSwitchlistNumOf(0), "", 0},
    };
    for (const Case &c : cases) {
        // The read runs only here, while the counts in num_of were taken when the table of cases
        // was built.
        WindowRead r = read_window(c.read);
        EXPECT_EQ(r.bytes, c.bytes) << c.list;
        // The readers return the number of bytes written, closing zeros included.
        EXPECT_EQ(r.result, static_cast<int>(c.bytes.size())) << c.list;
        EXPECT_EQ(r.count, c.count) << c.list;
        EXPECT_EQ(c.num_of, c.count) << c.list;
        EXPECT_EQ(r.out, "") << c.list;
    }
}

// Devices that tell the selections apart: exact "yes", the "f3_%" pattern (without regard to
// case, at least three characters), screen and app flags, and the kinds.
class InhomeSelection : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // 'f3' is one character too short for the pattern and stays a door, while 'F35' matches it
        // despite the capital and drops out of the door lists, as does the last door 'f30'. Door D
        // is on the app screen only and Door A on the handset only. Door E has "Yes", which does
        // not count as "yes".
        exec("INSERT INTO tbl_inhomedev VALUES(1,'f4','DOOR','Door A','c1','yes','no','yes');"
             "INSERT INTO tbl_inhomedev VALUES(2,'f3','DOOR','Door B','c2','yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(3,'F35','DOOR','Door C','c3','yes','yes','yes');"
             "INSERT INTO tbl_inhomedev VALUES(4,'f5','DOOR','Door D','c4','no','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(5,'f6','DOOR','Door E','c5','Yes','Yes','yes');"
             "INSERT INTO tbl_inhomedev VALUES(6,'f7','LASTDOOR','Last','c6','yes','yes','Yes');"
             "INSERT INTO tbl_inhomedev VALUES(7,'f8','SWITCH','Switch','c7','yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(8,'f9','LIGHT','Lamp','c8','yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(9,'f10','SWITCH','Hidden','c9','no','no','no');"
             "INSERT INTO tbl_inhomedev VALUES(10,'f30','LASTDOOR','Last 2','c10','yes','yes','no');"
             "INSERT INTO tbl_inhomedev VALUES(11,'f11','PHONE','Phone','c11','yes','yes','no');");
        // The expected records are built from the stored rows, so names and codes are written only
        // once. These names are plain ASCII, so no conversion comes into it.
        for (const auto &row : rows("SELECT ID, NAME, CALLCODE FROM tbl_inhomedev"))
            record_[std::stoi(row[0])] = device_record(row[1], row[2]);
    }
    // Joins the records in the order given, which must be the order of the list. An id without a
    // row would silently add nothing, as the map makes an empty entry for it.
    std::string records(std::initializer_list<int> ids) {
        std::string all;
        for (int id : ids) all += record_[id];
        return all;
    }
    std::map<int, std::string> record_;
};

TEST_F(InhomeSelection, HandsetListsAndCounts) {
    struct Case {
        const char *list;
        WindowReadFn read;
        std::string bytes;
        int count;
        int num_of;  // the counts do not look at SCOPESCREEN
    } cases[] = {
        {"in-home", inhome_list(), records({1, 2, 3, 6, 7, 8, 10, 11}), 8, ifdb_liaInhomelistNumOf()},
        {"doors with last", door_list(1), records({1, 2, 6}), 3, ifdb_liaInhomeDoorlistNumOf(1)},
        {"doors", door_list(0), records({1, 2}), 2, ifdb_liaInhomeDoorlistNumOf(0)},
        {"cameras", camera_list(), records({1, 3}), 2, ifdb_liaInhomeCameralistNumOf()},
        {"switches and lights", switch_list(1), records({7, 8}), 2, ifdb_liaInhomeSwitchlistNumOf(1)},
        {"switches", switch_list(0), records({7}), 1, ifdb_liaInhomeSwitchlistNumOf(0)},
    };
    // The doors with the last one count rows 1, 2, 4, 5 and 6, so 5 against the 3 listed, since
    // Door D and Door E are not on the screen. The cameras count 1, 3 and 5, and the switches
    // count the hidden row 9 too. For the in-home list both numbers are 8.
    const int expected_num_of[] = {8, 5, 4, 3, 3, 2};
    int i = 0;
    for (const Case &c : cases) {
        WindowRead r = read_window(c.read);
        EXPECT_EQ(r.bytes, c.bytes) << c.list;
        EXPECT_EQ(r.count, c.count) << c.list;
        // The index moves on here, once per case, so the array above has to keep the order of the
        // cases.
        EXPECT_EQ(c.num_of, expected_num_of[i++]) << c.list;
    }
}

TEST_F(InhomeSelection, AppListsFollowTheAppScreen) {
    Capture cap;
    st_InhomeDevContainer with_last = ifdb_liaSSSInhomeDoorListReadByIndex(1);
    st_InhomeDevContainer doors = ifdb_liaSSSInhomeDoorListReadByIndex(0);
    st_InhomeDevContainer cameras = ifdb_liaSSSInhomeCameraListReadByIndex();
    cap.stop();
    // Door A is not on the app screen, Door E has "Yes", and rows 3 and 10 match the "f3_%"
    // pattern. That leaves 2 and 4, and the last door 6 with selector 1.
    EXPECT_EQ(ids_of(with_last), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(ids_of(doors), (std::vector<int>{2, 4}));
    // The camera list does not apply the extension pattern, so 'F35' is in it. Row 1 is missing as
    // it is not on the app screen, row 5 because of its "Yes".
    EXPECT_EQ(ids_of(cameras), (std::vector<int>{3}));
    // The door list prints its heading without a line break and the camera list prints none, so
    // the first entry follows directly on "get doorlist". The entry numbers start at 0 for every
    // call.
    EXPECT_EQ(cap.out(), "get doorlist"
                         "Entry = 0 -> 2|c2|DOOR|Door B\n"
                         "Entry = 1 -> 4|c4|DOOR|Door D\n"
                         "Entry = 2 -> 6|c6|LASTDOOR|Last\n"
                         "get doorlist"
                         "Entry = 0 -> 2|c2|DOOR|Door B\n"
                         "Entry = 1 -> 4|c4|DOOR|Door D\n"
                         "Entry = 0 -> 3|c3|DOOR|Door C\n");
    EXPECT_EQ(with_last.st_Entry[2].u8_Camera, 0);  // "Yes" is not "yes"
    EXPECT_EQ(cameras.st_Entry[0].u8_Camera, 1);
}

TEST_F(InhomeDevice, AppListsOverTheDefaultInstallation) {
    ifdb_liaResetInhomeDevicelist();
    Capture cap;
    // The three calls must stay in this order, as the expected output below is their output joined
    // together.
    st_InhomeDevContainer doors = ifdb_liaSSSInhomeDoorListReadByIndex(1);
    st_InhomeDevContainer cameras = ifdb_liaSSSInhomeCameraListReadByIndex();
    st_InhomeDevContainer none = ifdb_liaSSSInhomeDoorListReadByIndex(0);
    cap.stop();
    EXPECT_EQ(cap.out(), "get doorlistEntry = 0 -> 8|**302|LASTDOOR|Letzte T\xC3\xBCr\n"
                         "Entry = 0 -> 1|d1|DOOR|Eingangst\xC3\xBCr (v)\n"
                         "get doorlist");
    ASSERT_EQ(doors.n_Count, 1);
    EXPECT_EQ(doors.st_Entry[0].n_Id, 8);
    EXPECT_STREQ(doors.st_Entry[0].sz_Name, "Letzte T\xC3\xBCr");  // as stored, UTF-8
    EXPECT_EQ(doors.st_Entry[0].u8_Camera, 0);
    ASSERT_EQ(cameras.n_Count, 1);
    EXPECT_EQ(cameras.st_Entry[0].n_Id, 1);
    EXPECT_EQ(cameras.st_Entry[0].u8_Camera, 1);
    EXPECT_EQ(none.n_Count, 0);
    // The unused entries are cleared.
    const st_InhomeDevEntry empty{};
    // Compares all 96 bytes of the entry, including the padding byte behind the name.
    EXPECT_EQ(std::memcmp(&doors.st_Entry[1], &empty, sizeof empty), 0);
}

TEST_F(InhomeDevice, ContainerHoldsFifteenEntriesAtMost) {
    // All twenty rows share one extension, so that a single lookup by it matches five more than
    // the container can hold.
    for (int id = 1; id <= 20; ++id)
        exec("INSERT INTO tbl_inhomedev VALUES(" + std::to_string(id) + ",'f9','DOOR','Door','c','yes','yes','no')");

    Capture cap;
    st_InhomeDevContainer list = ifdb_liaSSSInhomeDoorListReadByIndex(0);
    cap.stop();
    EXPECT_EQ(list.n_Count, 15);
    EXPECT_EQ(ids_of(list), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    // The guard lies directly behind the container, since bytes need no alignment gap, so an entry
    // written past the fifteenth would change it. Its 256 bytes span more than two entries of 96.
    struct {
        st_InhomeDevContainer container;
        unsigned char guard[256];
    } area;
    // The container starts empty, with one free entry, and full. In each case twenty rows match
    // and the count must end at 15.
    for (int start : {0, 14, 15}) {
        // The fill also covers n_Count, so the count has to be set after it.
        std::memset(&area, 0xEE, sizeof area);
        area.container.n_Count = start;
        Capture quiet;
        const int count = ifdb_inhomedevReadByExt("f9", &area.container);
        quiet.stop();
        EXPECT_EQ(count, 15) << start;
        EXPECT_EQ(area.container.n_Count, 15) << start;
        EXPECT_EQ(bytes(area.guard, sizeof area.guard), std::string(sizeof area.guard, '\xEE')) << start;
        if (start == 14) {
            // The first matching row goes into the one free entry: the lookup continues behind the
            // entries already counted.
            EXPECT_EQ(area.container.st_Entry[14].n_Id, 1);
        }
    }
}

TEST_F(InhomeDevice, ReadByExtAddsToTheContainer) {
    ifdb_liaResetInhomeDevicelist();
    // Every text is longer than its array: 20 characters for a kind of 20 bytes, 60 for a name of
    // 50, 25 for a call code of 20. Each has to lose at least one for the closing zero.
    exec("INSERT INTO tbl_inhomedev VALUES(20,'long','KIND-OF-TWENTY-TWO!!','" + std::string(60, 'n') + "','" +
         std::string(25, '1') + "',NULL,NULL,NULL)");
    st_InhomeDevContainer c{};
    Capture cap;
    EXPECT_EQ(ifdb_inhomedevReadByExt("f1", &c), 1);
    // The result is the number of entries now in the container, not the number found by this call,
    // hence 2 for one more match.
    EXPECT_EQ(ifdb_inhomedevReadByExt("f1", &c), 2);
    cap.stop();
    EXPECT_EQ(cap.out(), "Entry = 0 -> 7|**301|LIGHT|Licht\nEntry = 1 -> 7|**301|LIGHT|Licht\n");
    EXPECT_EQ(c.st_Entry[0].n_Id, 7);
    EXPECT_STREQ(c.st_Entry[0].sz_CallCode, "**301");
    EXPECT_STREQ(c.st_Entry[0].sz_Kind, "LIGHT");
    EXPECT_EQ(c.st_Entry[0].u8_Camera, 0);
    EXPECT_STREQ(c.st_Entry[0].sz_Name, "Licht");
    // The same row read twice has to give the same bytes, so nothing left over from earlier may
    // remain behind the ends of the texts.
    EXPECT_EQ(std::memcmp(&c.st_Entry[0], &c.st_Entry[1], sizeof c.st_Entry[0]), 0);

    // Texts are cut at their arrays; a NULL camera is no camera.
    st_InhomeDevContainer l{};
    Capture quiet;
    EXPECT_EQ(ifdb_inhomedevReadByExt("long", &l), 1);
    // The extension is compared exactly and never becomes SQL.
    EXPECT_EQ(ifdb_inhomedevReadByExt("F1", &l), 1);
    EXPECT_EQ(ifdb_inhomedevReadByExt("x' OR '1'='1", &l), 1);
    quiet.stop();
    EXPECT_EQ(std::string(l.st_Entry[0].sz_CallCode), std::string(19, '1'));
    EXPECT_EQ(std::string(l.st_Entry[0].sz_Kind), "KIND-OF-TWENTY-TWO!");
    EXPECT_EQ(std::string(l.st_Entry[0].sz_Name), std::string(49, 'n'));
    EXPECT_EQ(l.st_Entry[0].u8_Camera, 0);
}

TEST_F(InhomeDevice, ReadByExtReportsANullContainerAndErrors) {
    Capture cap;
    // A null container is reported on standard output and counts as no entries.
    EXPECT_EQ(ifdb_inhomedevReadByExt("f1", nullptr), 0);
    exec("DROP TABLE tbl_inhomedev");
    st_InhomeDevContainer c{};
    // Without the table the statement fails. The 1 in the expected message is SQLITE_ERROR, and
    // the result is the unchanged count of the empty container.
    EXPECT_EQ(ifdb_inhomedevReadByExt("f1", &c), 0);
    cap.stop();
    EXPECT_EQ(cap.out(), "pst_Container = NULL!\nsqlite3 error:1\n");
    EXPECT_EQ(cap.err(), "");
}

TEST_F(InhomeDevice, LastDoorIsReadAsAWholeNumber) {
    // Ids of three and more digits show that the number is not cut to the 3-byte bound that the
    // value callback applies to an ID column when called directly. Kinds are compared with regard
    // to case, so 'lastdoor' gives 0. Of 3, 150 and 151, the answer is 150, as 151 is an ordinary
    // door.
    struct Case {
        const char *setup;
        int id;
    } cases[] = {
        {"", 0},
        {"INSERT INTO tbl_inhomedev(ID, KINDOF) VALUES(7, 'LASTDOOR')", 7},
        {"INSERT INTO tbl_inhomedev(ID, KINDOF) VALUES(100, 'LASTDOOR')", 100},
        {"INSERT INTO tbl_inhomedev(ID, KINDOF) VALUES(123456, 'LASTDOOR')", 123456},
        // Several last doors: the last one delivered.
        {"INSERT INTO tbl_inhomedev(ID, KINDOF) VALUES(3, 'LASTDOOR'), (150, 'LASTDOOR'), (151, 'DOOR')", 150},
        {"INSERT INTO tbl_inhomedev(ID, KINDOF) VALUES(3, 'lastdoor')", 0},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty table, or the last door of the case before would still be
        // found.
        exec("DELETE FROM tbl_inhomedev");
        exec(c.setup);
        Capture cap;
        EXPECT_EQ(ifdb_liaLastDoorGet(), c.id) << c.setup;
        cap.stop();
    }

    ifdb_liaResetInhomeDevicelist();
    Capture cap;
    EXPECT_EQ(ifdb_liaLastDoorGet(), 8);
    cap.stop();
    EXPECT_EQ(cap.out(), "_if_db_get_value_cb argv[0]:'8' azColName[0]:'ID' max BufferSize:24\n");
    exec("DROP TABLE tbl_inhomedev");
    // A failed statement gives 0 as well, so callers cannot tell it from an installation without a
    // last door.
    EXPECT_EQ(ifdb_liaLastDoorGet(), 0);
}

TEST_F(InhomeDevice, DoorNameWithTheFallbackForUnknownDoors) {
    ifdb_liaResetInhomeDevicelist();
    exec("INSERT INTO tbl_inhomedev(EXT, NAME) VALUES('nul', NULL), ('long', '" + std::string(40, 'L') + "')");
    // An extension that starts with the byte 0x1E gets the fallback name, whether or not anything
    // follows. Other unknown extensions do not get it and still return SQLITE_OK. "\x1E" and "99"
    // are separate literals because 9 is a hex digit.
    struct Case {
        std::string ext;
        std::string name;
        int rc;
    } cases[] = {
        {"f34", "Eingangst\xC3\xBCr (a)", SQLITE_OK},  // as stored, UTF-8
        {"\x1E"
         "99",
         "Eingangst\xFCr (v)", SQLITE_OK},  // the fallback, in Latin-9
        {"\x1E", "Eingangst\xFCr (v)", SQLITE_OK},
        {"f99", "", SQLITE_OK},
        {"f34' OR '1'='1", "", SQLITE_OK},
        {"nul", "", SQLITE_ABORT},  // a NULL name stops the lookup
        {"long", std::string(29, 'L'), SQLITE_OK},
    };
    for (const Case &c : cases) {
        // The buffer is 18 bytes larger than the 30 the function may use, and the fill shows
        // whether it wrote into the rest.
        char name[48];
        std::memset(name, 0xEE, sizeof name);
        Capture cap;
        EXPECT_EQ(ifdb_liaSearchDoorname(c.ext.c_str(), name), c.rc) << c.ext;
        cap.stop();
        EXPECT_EQ(std::string(name), c.name) << c.ext;
        EXPECT_EQ(bytes(name + 30, 18), std::string(18, '\xEE')) << "past the 30-byte name buffer";
    }

    // A buffer of exactly the size the function relies on; callers must provide these 30 bytes, as
    // no length is passed.
    char name[30];
    Capture cap;
    ifdb_liaSearchDoorname("f34", name);
    cap.stop();
    EXPECT_EQ(cap.out(),
              "_if_db_get_value_cb argv[0]:'Eingangst\xC3\xBCr (a)' azColName[0]:'NAME' max BufferSize:30\n");
}

TEST_F(InhomeDevice, DoorReadChainsRecordsWithOneEnd) {
    // One name just fits and one is a byte too long: the 79 bytes become the first 78 and the mark
    // 0x85.
    const std::string n78(78, 'x'), n79(79, 'y');
    // Row 5 is inserted before row 2, yet the records are expected in the order of the ids. Rows
    // 3, 4 and 6 are left out for the extension pattern, the screen flag and the kind.
    exec("INSERT INTO tbl_inhomedev VALUES(5,'f5','DOOR','" + n79 +
         "','c5','yes','yes','no');"
         "INSERT INTO tbl_inhomedev VALUES(2,'f4','DOOR','" +
         n78 +
         "','c2','yes','yes','yes');"
         "INSERT INTO tbl_inhomedev VALUES(3,'f35','DOOR','Pattern','c3','yes','yes','no');"
         "INSERT INTO tbl_inhomedev VALUES(4,'f6','DOOR','Off screen','c4','no','yes','no');"
         "INSERT INTO tbl_inhomedev VALUES(6,'f7','LASTDOOR','Last','c6','yes','yes','no');");
    uint8_t buf[512];
    std::memset(buf, 0xEE, sizeof buf);
    int count = -1;
    Capture cap;
    ifdb_liaInhomeDoorDevRead(buf, 0, &count);
    cap.stop();
    const std::string expected =
        door_fields(n78, "c2", "yes") + door_fields(n79.substr(0, 78) + "\x85", "c5", "no") + std::string(1, '\0');
    EXPECT_EQ(bytes(buf, expected.size()), expected);
    // The byte behind the closing zero still has the fill value, so nothing was written past the
    // end.
    EXPECT_EQ(buf[expected.size()], 0xEE);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cap.out(), "");

    // The last door stays in the table and is not counted as a door. The count still holds 2 from
    // before, so the 0 below must have been written by the call.
    exec("DELETE FROM tbl_inhomedev WHERE KINDOF='DOOR'");
    std::memset(buf, 0xEE, sizeof buf);
    ifdb_liaInhomeDoorDevRead(buf, 0, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buf[0], 0xEE);  // without doors the buffer is not touched

    exec("DROP TABLE tbl_inhomedev");
    Capture failed;
    ifdb_liaInhomeDoorDevRead(buf, 0, &count);
    failed.stop();
    // A failed read gives a count of 0, the same as no doors; only the printed message tells them
    // apart.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(failed.out(), "Error: no such table: tbl_inhomedev\n");
}

TEST_F(InhomeDevice, ShortDoorDeviceVisitorFitsAtEighteen) {
    // The names have 18 and 19 bytes. The first fits; the second is cut to 18 and gets the mark
    // 0x85.
    exec("INSERT INTO tbl_inhomedev VALUES(1,'a','DOOR','" + std::string(18, 'a') +
         "','c1','yes','yes','no');"
         "INSERT INTO tbl_inhomedev VALUES(2,'b','DOOR','" +
         std::string(19, 'b') + "','c2','yes','yes','yes');");
    uint8_t buf[128];
    // The cursor carries the state from row to row: the visitor writes at n_Pos and moves it on,
    // and counts the rows in n_Index. Both have to start at 0.
    ifdb_ReadCursor cursor{0, buf, 0, 0, 0, 0};
    ASSERT_EQ(
        _ifdb_liaSQLCommandExec("select * from tbl_inhomedev ORDER BY ID", _ifdb_CallbackFuncInhomeDevGet, &cursor), 1);
    const std::string fields =
        door_fields(std::string(18, 'a'), "c1", "no") + door_fields(std::string(18, 'b') + "\x85", "c2", "yes");
    // With an id byte and a zero around each text, the first row takes 20 + 4 + 4 = 28 bytes and
    // the second 21 + 4 + 5 = 30, so n_Pos is 58. As the end byte is left out, the next row starts
    // on top of it and the chain keeps a single end.
    EXPECT_EQ(cursor.n_Pos, static_cast<int>(fields.size()));  // the end byte is not counted
    EXPECT_EQ(cursor.n_Index, 2);
    EXPECT_EQ(bytes(buf, fields.size() + 1), fields + '\0');
}

TEST_F(InhomeDevice, HandsetDoorNamesAreFittedToNineteen) {
    // Names are measured after the conversion to one byte per letter. "Haust\xC3\xBCr " is 9 bytes
    // but 8 letters, so with 11 more it has 19 and fits. With 14 more it has 22, and the first 18
    // remain, followed by the mark.
    struct Case {
        std::string stored;
        std::string packed;
    } cases[] = {
        {std::string(19, 'a'), std::string(19, 'a')},
        {std::string(20, 'b'), std::string(18, 'b') + "\x85"},
        {"Haust\xC3\xBCr " + std::string(11, 'c'), "Haust\xFCr " + std::string(11, 'c')},  // 20 bytes, 19 letters
        {"Haust\xC3\xBCr " + std::string(14, 'd'), "Haust\xFCr " + std::string(10, 'd') + "\x85"},
    };
    for (const Case &c : cases) {
        exec("DELETE FROM tbl_inhomedev");
        // 'f4' does not match the "f3_%" pattern, so the door appears in the list read below.
        exec("INSERT INTO tbl_inhomedev VALUES(1,'f4','DOOR','" + c.stored + "','c1','yes','yes','no')");
        EXPECT_EQ(read_window(door_list(0)).bytes, device_record(c.packed, "c1")) << c.stored;
    }
}

TEST(ValueCallback, CopiesAreBoundedByTheColumnName) {
    // The bound depends on the column name alone: 24 bytes for LNAME and PWD, 30 for NAME, 3 for
    // ID, each including the closing zero. So "12345" in an ID column becomes "12". A NULL value
    // gives 1, which makes sqlite3_exec stop with SQLITE_ABORT.
    struct Case {
        const char *column;
        const char *value;
        int result;
        std::string copied;
        std::string out;
    } cases[] = {
        {"LNAME", "abcdefghijklmnopqrstuvwxyz0123", 0, "abcdefghijklmnopqrstuvw",
         "_if_db_get_value_cb argv[0]:'abcdefghijklmnopqrstuvwxyz0123' azColName[0]:'LNAME' max BufferSize:24\n"},
        {"NAME", "0123456789012345678901234567890123456789", 0, "01234567890123456789012345678",
         "_if_db_get_value_cb argv[0]:'0123456789012345678901234567890123456789' azColName[0]:'NAME' "
         "max BufferSize:30\n"},
        {"PWD", "secret-password-of-thirty-chars", 0, "secret-password-of-thir",
         "_if_db_get_value_cb argv[0]:'' azColName[0]:'PWD' max BufferSize:24\n"},
        // A password stays hidden however the statement spells the column.
        {"pwd", "secret", 0, "secret", "_if_db_get_value_cb argv[0]:'' azColName[0]:'pwd' max BufferSize:24\n"},
        {"ID", "12345", 0, "12", "_if_db_get_value_cb argv[0]:'12345' azColName[0]:'ID' max BufferSize:3\n"},
        {"NAME", nullptr, 1, "unchanged", "_if_db_get_value_cb argv[0]:'' azColName[0]:'NAME' max BufferSize:30\n"},
    };
    for (const Case &c : cases) {
        char buf[64];
        std::memset(buf, 0xEE, sizeof buf);
        // For the NULL value the buffer gets a known text, which the callback must leave alone.
        if (c.value == nullptr) std::strcpy(buf, "unchanged");
        char *values[] = {const_cast<char *>(c.value), nullptr};
        char *names[] = {const_cast<char *>(c.column), nullptr};
        Capture cap;
        EXPECT_EQ(_if_db_get_value_cb(buf, 1, values, names), c.result) << c.column;
        cap.stop();
        EXPECT_EQ(std::string(buf), c.copied) << c.column;
        if (c.result == 0) {
            // This is the byte right after the closing zero. It must keep the fill value, so the
            // callback neither writes too far nor pads the rest of the buffer with zeros, as
            // strncpy would.
            EXPECT_EQ(static_cast<unsigned char>(buf[c.copied.size() + 1]), 0xEE) << c.column;
        }
        // Checked for the NULL case too: its value is printed as an empty text, as a password is.
        EXPECT_EQ(cap.out(), c.out);
    }
}

}  // namespace
}  // namespace dectlia::test
