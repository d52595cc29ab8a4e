// Phonebook self-test: verdict lines, packing of the samples, decoding of entry records, the
// windowed entry read and the letter search step, and complete runs of the script.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "fixture.hpp"

namespace dectlia::selftest {
// The script of lia_TestDBStart without its once-per-process guard.
void run_script();
}  // namespace dectlia::selftest

namespace dectlia::test {
namespace {

// The numbers fit five texts of 19 bytes, each 18 characters and a NUL, followed by two single
// bytes: 5 * 19 + 2 = 97. A new member or padding between them stops the build here.
static_assert(sizeof(st_PBEntry) == 97);
static_assert(offsetof(st_PBEntry, sz_LastName) == 19);
static_assert(offsetof(st_PBEntry, sz_Mobile) == 76);
static_assert(offsetof(st_PBEntry, u8_NewLetter) == 95);
static_assert(offsetof(st_PBEntry, u8_Spare) == 96);

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Frees what the create functions hand over.
struct Request {
    ListAccessParam *param;
    // The data buffer goes first, since its pointer lies in the block freed after it. A null param
    // is allowed, as a create function may return one.
    ~Request() {
        if (param != nullptr) std::free(param->pu8_Data);
        std::free(param);
    }
    // Takes the whole 512-byte buffer rather than u16_DataLen bytes, so that the tests also see
    // the zeros after the packed fields. The param must not be null here.
    std::string data() const { return bytes(param->pu8_Data, 512); }
};

TEST(SelftestVerdicts, NumberAndStringLines) {
    Capture cap;
    // The first value is the one obtained, the second the one wanted. Plus signs mark equality,
    // and the line shows the obtained value in either case.
    lia_TestDBNumberResult(3, 3, "x", 10);
    lia_TestDBNumberResult(2, 3, "x", 10);
    lia_TestDBStringResult("abc", "abc", "lbl", 7);
    lia_TestDBStringResult("abc", "abd", "lbl", 8);
    // A null text equals an empty one, and a null label prints as nothing.
    lia_TestDBStringResult(nullptr, "", nullptr, 9);
    cap.stop();
    EXPECT_EQ(cap.out(), "++++ x (10): 3 ++++\n---- x (10): 2 ----\n++++ lbl(7): abc ++++\n---- lbl(8): abc ----\n"
                         "++++ (9):  ++++\n");
    EXPECT_EQ(cap.err(), "");
}

TEST(SelftestPacking, AddRequestOfASample) {
    Capture cap;
    Request zero{lia_TestPBookEntryCreate(&st_PBEntryTestData[0])};
    Request one{lia_TestPBookEntryCreate(&st_PBEntryTestData[1])};
    cap.stop();
    ASSERT_NE(zero.param, nullptr);
    const st_PBEntry &s = st_PBEntryTestData[0];
    // The order is fixed: the empty field 35, then last name, first name, home, office and mobile.
    const std::string packed = field(35, "") + field(23, s.sz_LastName) + field(24, s.sz_FirstName) +
                               field(19, s.sz_Home) + field(20, s.sz_Office) + field(21, s.sz_Mobile);
    EXPECT_EQ(zero.data(), packed + std::string(512 - packed.size(), '\0'));
    EXPECT_EQ(zero.param->u16_DataLen, packed.size());

    // Sample 0's last name has 6 characters; sample 1's has 10, so its second check fails.
    const std::regex lines(
        "\\+{4} _ifdb_liaDataPack \\(\\d+\\): 2 \\+{4}\n\\+{4} _ifdb_liaDataPack \\(\\d+\\): 10 \\+{4}\n"
        "\\+{4} _ifdb_liaDataPack \\(\\d+\\): 2 \\+{4}\n---- _ifdb_liaDataPack \\(\\d+\\): 14 ----\n");
    // The checks look at the length so far: 2 after the empty field 35, then 2 + 1 + 6 + 1 = 10
    // for sample 0 and 2 + 1 + 10 + 1 = 14 for sample 1. The whole output must match, so an
    // additional line fails too; the numbers in parentheses are left open.
    EXPECT_TRUE(std::regex_match(cap.out(), lines)) << cap.out();
    EXPECT_EQ(lia_TestPBookEntryCreate(nullptr), nullptr);
}

TEST(SelftestPacking, UpdateRequestTakesNFields) {
    st_PBEntry e{};
    std::strcpy(e.sz_FirstName, "Eva");
    std::strcpy(e.sz_LastName, "Weber");
    std::strcpy(e.sz_Home, "1");
    std::strcpy(e.sz_Office, "22");
    std::strcpy(e.sz_Mobile, "333");
    const std::string all =
        field(35, "") + field(23, "Weber") + field(24, "Eva") + field(19, "1") + field(20, "22") + field(21, "333");
    struct Case {
        int n;
        std::string packed;
        std::size_t length;
    };
    // n counts the texts after field 35, and a negative n acts as 0. From 1 to 5 a closing NUL is
    // added to the length: for n = 1 that is 2 + 7 + 1 = 10, for n = 3 it is 2 + 7 + 5 + 3 + 1 =
    // 18. With 0 or 9 the length ends at the last field.
    const Case cases[] = {
        {-1, field(35, ""), 2},
        {0, field(35, ""), 2},
        {1, field(35, "") + field(23, "Weber") + '\0', 10},
        {3, field(35, "") + field(23, "Weber") + field(24, "Eva") + field(19, "1") + '\0', 18},
        {5, all + '\0', all.size() + 1},
        {9, all, all.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        Capture cap;
        Request r{lia_TestPBookUpdateEntryCreate(&e, c.n)};
        cap.stop();
        EXPECT_EQ(cap.out(), "") << "no checks while packing an update";
        ASSERT_NE(r.param, nullptr);
        EXPECT_EQ(r.data(), c.packed + std::string(512 - c.packed.size(), '\0'));
        // The buffer is padded with zeros, so only the length tells the closing NUL of n = 5 from
        // the padding of n = 9.
        EXPECT_EQ(r.param->u16_DataLen, c.length);
    }
}

TEST(SelftestDecoding, RecordsAreDecodedFieldByField) {
    const std::string long_text(25, 'a');
    // Two records, each ended by a bare NUL. The first has a name of 25 characters and an unknown
    // field 99 in its middle; the second leaves out fields and puts field 46 before the name.
    const std::string data = field(35, "") + field(23, long_text) + field(24, "Eva") + field(99, "skipped") +
                             field(19, "1") + field(20, "2") + field(21, "3") + field(45, "1") + '\0' + field(35, "") +
                             field(46, "12") + field(23, "Bauer") + field(45, "0") + '\0';
    PageEnd end(data);
    st_PBEntry entries[2] = {};
    // Preset to 7, so that the 0 expected below must come from the call and not from the zeroed
    // array.
    entries[1].u8_NewLetter = 7;
    EXPECT_EQ(_parse_contacts_list(entries, end.u8(), 2), 2);
    // The member holds 19 bytes, so 18 characters and the NUL remain of the 25, with no mark for
    // the cut.
    EXPECT_STREQ(entries[0].sz_LastName, long_text.substr(0, 18).c_str());
    EXPECT_STREQ(entries[0].sz_FirstName, "Eva");
    EXPECT_STREQ(entries[0].sz_Home, "1");
    EXPECT_STREQ(entries[0].sz_Office, "2");
    EXPECT_STREQ(entries[0].sz_Mobile, "3");
    EXPECT_EQ(entries[0].u8_NewLetter, 1);
    EXPECT_STREQ(entries[1].sz_LastName, "Bauer");
    EXPECT_STREQ(entries[1].sz_FirstName, "");
    EXPECT_EQ(entries[1].u8_NewLetter, 0);
}

TEST(SelftestSamples, TheScriptsAssumptionsHold) {
    int starting_with_l = 0;
    for (int i = 0; i < 8; ++i) {
        const st_PBEntry &s = st_PBEntryTestData[i];
        EXPECT_EQ(s.u8_NewLetter, 0);
        EXPECT_EQ(s.u8_Spare, 0);
        // Bit i stands for sample i; samples 4 and 5 alone give 16 + 32 = 48.
        if (s.sz_LastName[0] == 'L') starting_with_l |= 1 << i;
    }
    EXPECT_EQ(starting_with_l, (1 << 4) | (1 << 5));
    // The packing check wants 10 bytes after the last name, which needs exactly six characters
    // here.
    EXPECT_EQ(std::strlen(st_PBEntryTestData[0].sz_LastName), 6u);
    // strlen counts bytes, not letters: Löffler has seven letters but eight bytes in UTF-8.
    EXPECT_EQ(std::strlen(st_PBEntryTestData[4].sz_LastName), 8u);
    for (const char *text :
         {st_PBEntryTestData[7].sz_FirstName, st_PBEntryTestData[7].sz_LastName, st_PBEntryTestData[7].sz_Home,
          st_PBEntryTestData[7].sz_Office, st_PBEntryTestData[7].sz_Mobile})
        EXPECT_NE(text[0], '\0');
    // Samples 3 to 6 share one home number.
    for (int i = 4; i <= 6; ++i) EXPECT_STREQ(st_PBEntryTestData[i].sz_Home, st_PBEntryTestData[3].sz_Home);
}

using Selftest = DbTest;

int count_on(int handset) {
    // Starts at 0, so a call that writes nothing reads as an empty phonebook.
    uint8_t n = 0;
    ifdb_liaPBookEntryNumGet(handset, &n);
    return n;
}

// Inserts entries for handset 1 whose every text fills the read's 18 bytes.
void add_long_entries(sqlite3 *db, int n, char initial) {
    for (int i = 0; i < n; ++i) {
        // 21 bytes, more than the 18 a read delivers. The second letter rises with i, which makes
        // each name distinct and keeps the entries in alphabetical order; n must stay within the
        // 26 letters. The digits of the numbers repeat after ten entries.
        const std::string name = std::string(1, initial) + std::string(20, static_cast<char>('a' + i));
        const std::string number(20, static_cast<char>('0' + i % 10));
        exec_sql(db, "INSERT INTO tbl_pbook (LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) VALUES ('" + name + "','" +
                         name + "','" + number + "','" + number + "','" + number + "','1')");
    }
}

TEST_F(Selftest, EntryDataGetReadsInWindowsThatFit) {
    add_long_entries(pdb_mgnt, 12, 'L');
    uint8_t n = 0;
    ifdb_liaPBookOpen(1, &n);
    Capture cap;
    // Twelve full entries have to come out as one list numbered 0 to 11, however many reads that
    // takes.
    lia_TestEntryDataGet(1, 1, 12);
    cap.stop();
    // A cut name keeps 17 bytes and ends in \x85, 18 in all. The cut number expected below is 18
    // plain digits without that mark.
    const std::string cut = 'L' + std::string(16, 'a') + "\x85";
    EXPECT_NE(cap.out().find("Start Index: 1\nEnd Index: 12\nEntry number: 12\n0: " + cut + " # " + cut + " # " +
                             std::string(18, '0') + "\n"),
              std::string::npos)
        << cap.out();
    // Entry 11 is the last one added: 'a' + 11 is 'l'.
    EXPECT_NE(cap.out().find("\n11: L" + std::string(16, 'l') + "\x85 # "), std::string::npos);
    EXPECT_NE(cap.out().find("+++++ Finishing Testing Entry Data Get +++++\n"), std::string::npos);

    // The window past the list, and a window of one in the middle.
    Capture again;
    lia_TestEntryDataGet(1, 13, 20);
    // Position 5 holds the fifth name, with 'e', but the printed numbers start at 0 again for each
    // call.
    lia_TestEntryDataGet(1, 5, 5);
    again.stop();
    EXPECT_NE(again.out().find("Start Index: 13\nEnd Index: 20\nEntry number: 0\n+++++"), std::string::npos);
    EXPECT_NE(again.out().find("Start Index: 5\nEnd Index: 5\nEntry number: 1\n0: L" + std::string(16, 'e')),
              std::string::npos);
}

TEST_F(Selftest, LetterSearchHandsTheLetterToTheSearch) {
    add_long_entries(pdb_mgnt, 3, 'A');
    add_long_entries(pdb_mgnt, 9, 'L');  // the search reads seven full entries from here
    Capture cap;
    // A small l must find the names with a capital L; no name begins with Q, so that search
    // reports 0.
    lia_TestEntryWithBeginningLetterSearch(1, "l");
    lia_TestEntryWithBeginningLetterSearch(1, "Q");
    cap.stop();
    EXPECT_EQ(cap.err().find("Wrong field id"), std::string::npos);
    EXPECT_NE(cap.out().find("found position: 1\n"), std::string::npos);
    EXPECT_NE(cap.out().find("found position: 0\n"), std::string::npos);
    // Both searches list all 3 + 9 entries, whether or not the letter was found.
    EXPECT_EQ(count_of(cap.out(), "Entry number: 12\n"), 2);
    EXPECT_EQ(count_of(cap.out(), "+++++ Testing Entry with beginning letter search +++++\n"), 2);
}

// Each run on a fresh database, in one process: what the first run leaves in the phonebook's
// process-wide state must not disturb the second.
TEST_F(Selftest, CompleteRunOnAFreshDatabaseTwice) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run > 0) {
            // The library lets go of the first database before it opens the second; the process
            // itself goes on, with whatever state the first run left.
            ifdb_liaDestroy();
            const std::string path = dir_.file("fresh.db");
            ASSERT_EQ(make_database(path), "");
            ASSERT_EQ(ifdb_liaInitialize(path.c_str()), 0);
        }
        Capture cap;
        // Called directly, because lia_TestDBStart would do nothing the second time.
        selftest::run_script();
        cap.stop();
        EXPECT_EQ(count_on(1), 8);
        EXPECT_EQ(count_on(2), 0);
        // Handset 1 sees eight entries and the table holds eight, so no entry stays behind that
        // handset 1 cannot see.
        EXPECT_EQ(value("SELECT count(*) FROM tbl_pbook"), "8");

        const std::string &out = cap.out();
        // Searching backwards from position 0 can only match at the start, so this tests a prefix.
        EXPECT_EQ(out.rfind("\n===== Testing Total number Get =======\n", 0), 0u);
        // Only the check of step 11 fails, besides the packing checks of samples whose last
        // names do not have six characters.
        std::regex failed("---- ([A-Za-z_]+) \\(\\d+\\): (\\d+) ----\n");
        std::vector<std::string> failures;
        // Keeps function name and obtained value of each failed check. Packing failures are left
        // out here and counted on their own below.
        for (auto it = std::sregex_iterator(out.begin(), out.end(), failed); it != std::sregex_iterator(); ++it)
            if ((*it)[1] != "_ifdb_liaDataPack") failures.push_back((*it)[1].str() + " " + (*it)[2].str());
        EXPECT_EQ(failures, std::vector<std::string>{"ifdb_liaPBookEntryAdd 0"});
        EXPECT_EQ(count_of(out, "---- _ifdb_liaDataPack"), 8);
        EXPECT_EQ(count_of(out, "++++ ifdb_liaPBookEntryDelete ("), 1);
        EXPECT_EQ(count_of(out, "++++ ifdb_liaPBookEntryAdd ("), 2);
        EXPECT_EQ(count_of(out, "++++ ifdb_liaPBookEntryNumGet ("), 1);
        EXPECT_EQ(count_of(out, "++++ ifdb_liaPBookOpen ("), 1);
        EXPECT_NE(out.find("Updating HS 1, Pos 1\n"), std::string::npos);
        EXPECT_NE(out.find("Entry number after open (2): 1\n"), std::string::npos) << "the copy reached handset 2";
        EXPECT_EQ(cap.err().find("Wrong field id"), std::string::npos);
        EXPECT_EQ(cap.err().find("Cannot delete entry 1."), std::string::npos);
        EXPECT_NE(cap.err().find("deleting 1\n"), std::string::npos);
        EXPECT_NE(out.find("found position: 1\n"), std::string::npos);
        EXPECT_TRUE(out.ends_with("+++++ Testing Entry with beginning letter search +++++\n"));
        // The search step lists handset 1's eight samples in handset order.
        EXPECT_NE(out.find("Entry number: 8\n0: Becker # Anna # 07111234567\n1: Braun # Dirk # 069123456\n"
                           "2: Kraus # Frank # 069123456\n3: Lorenz # Petra # 069123456\n"
                           "4: L\xC3\xB6"
                           "ffler # Martin # 069123456\n5: Ott # Jana # 1234\n"
                           "6: Wolf # Claudia # 03098765432\n7: Zimmermann # Bernd # 08912345678\n"),
                  std::string::npos);
    }
}

// Entries that other handsets see lose only the rights of handsets 1 and 2.
TEST_F(Selftest, RunOnAPhonebookInUseEndsTheSame) {
    exec("INSERT INTO tbl_pbook (LNAME, FNAME, HOME, ACCRIGHTS) VALUES ('Old','One','1','1'),"
         " ('Shared','Two','2','123'), ('Other','Three','3','3')");
    Capture cap;
    selftest::run_script();
    cap.stop();
    // The entries that were there before must not add to the eight samples.
    EXPECT_EQ(count_on(1), 8);
    EXPECT_EQ(count_on(2), 0);
    // Three names are asked for and two come back. Old had only the digit 1 and leaves the table,
    // Shared goes from 123 to 3, and Other keeps its 3.
    EXPECT_EQ(rows("SELECT LNAME, ACCRIGHTS FROM tbl_pbook WHERE LNAME IN ('Old','Shared','Other') ORDER BY LNAME"),
              (std::vector<std::vector<std::string>>{{"Other", "3"}, {"Shared", "3"}}));
}

TEST_F(Selftest, StartsOncePerProcess) {
    Capture first;
    // This needs the first lia_TestDBStart of the process. The other tests use run_script, which
    // leaves the guard alone, so they may run before this one.
    lia_TestDBStart();
    first.stop();
    EXPECT_NE(first.out().find("found position: 1\n"), std::string::npos);
    EXPECT_EQ(count_on(1), 8);

    // A trace for the second call: a run takes handset 2's entries away, so the entry still
    // counted at the end shows that nothing ran.
    exec("INSERT INTO tbl_pbook (LNAME, ACCRIGHTS) VALUES ('Extra','2')");
    Capture second;
    lia_TestDBStart();
    second.stop();
    EXPECT_EQ(second.out(), "");
    EXPECT_EQ(second.err(), "");
    EXPECT_EQ(count_on(1), 8);
    EXPECT_EQ(count_on(2), 1);
}

}  // namespace
}  // namespace dectlia::test
