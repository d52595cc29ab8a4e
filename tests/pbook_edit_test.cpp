// Phonebook editing: the add and the choice of its id, the update of given fields and its share
// of one entry, the share and the merge of access rights, and the insert statement.
// Requests are placed at the end of a readable page, so that reading past their closing 0x00
// faults.
#include <strings.h>

#include "pbook_fixture.hpp"

namespace dectlia::test {
namespace {

using PBookEditTest = PBookFixture;

TEST_F(PBookEditTest, AddOnEachHandsetBelongsToThatHandsetAlone) {
    put(1, "Adler", "1");
    put(2, "Zorn", "12");
    put(3, "Meyer", "2");
    put(4, "Berg", "345");
    struct Case {
        int handset, id, count, position;
    } cases[] = {{1, 5, 3, 2}, {2, 6, 3, 1},  {3, 7, 2, 2},  {4, 8, 2, 2},
                 {5, 9, 2, 2}, {6, 10, 1, 1}, {7, 11, 1, 1}, {8, 12, 1, 1}};
    PageEnd req(request({{23, "Mann"}, {24, "Eva"}, {21, "01701234567"}}));
    for (const Case &c : cases) {
        SCOPED_TRACE("handset " + std::to_string(c.handset));
        st_liaCashView[c.handset - 1].u8_Mode = CASH_VIEW_APPEND;
        ListAccessParam p = param_for(req);
        Capture cap;
        ifdb_liaPBookEntryAdd(c.handset, &p);
        cap.stop();
        EXPECT_EQ(cap.out(), "Adding New Phone Book Entry [Mann Eva   01701234567]\n");
        EXPECT_EQ(p.u8_Result, 1);
        EXPECT_EQ(p.u8_EntryId, c.id);
        EXPECT_EQ(p.u8_EntryNum, c.count);
        EXPECT_EQ(p.u8_Position, c.position);
        EXPECT_EQ(rows("SELECT LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS FROM tbl_pbook WHERE ID=" +
                       std::to_string(c.id)),
                  (Rows{{"Mann", "Eva", "", "", "01701234567", std::to_string(c.handset)}}));
        EXPECT_EQ(st_liaCashView[c.handset - 1].u8_Mode, CASH_VIEW_REFILL);
        EXPECT_EQ(pst_CurCashView, &st_liaCashView[c.handset - 1]);
    }
    EXPECT_EQ(count(3), 2);  // handset 3 sees Berg and its own Mann, none of the others'
}

TEST_F(PBookEditTest, AddCutsItsFieldsSkipsOthersAndStoresTextsVerbatim) {
    const std::string tricky = "O'Br\"; DROP TABLE x;--";
    const std::string long_name(40, 'L');
    // Field 19 is stored in HOME, quotes and semicolon included. Field 46 below is skipped: the
    // access rights stay 1 instead of taking in 2345.
    PageEnd req(request({{35, ""},
                         {23, "first"},
                         {19, tricky},
                         {46, "2345"},
                         {23, long_name},
                         {21, std::string(49, '9')},
                         {20, std::string(60, '6')},
                         {24, "Eva"}}));
    ListAccessParam p = param_for(req);
    Capture cap;
    ifdb_liaPBookEntryAdd(1, &p);
    cap.stop();
    EXPECT_EQ(p.u8_Result, 1);
    EXPECT_EQ(rows("SELECT LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS FROM tbl_pbook"),
              (Rows{{std::string(29, 'L'), "Eva", tricky, std::string(29, '6'), std::string(49, '9'), "1"}}));

    // A request of no field at all adds an empty entry.
    PageEnd empty(request({}));
    ListAccessParam q = param_for(empty);
    Capture again;
    ifdb_liaPBookEntryAdd(1, &q);
    again.stop();
    // Five empty texts leave just the four spaces between them.
    EXPECT_EQ(again.out(), "Adding New Phone Book Entry [    ]\n");
    EXPECT_EQ(q.u8_Result, 1);
    // The count is 2 because the entry of the first request is still in the book.
    EXPECT_EQ(q.u8_EntryNum, 2);
}

TEST_F(PBookEditTest, AddWithoutARecordInsertsNothing) {
    Capture cap;
    ifdb_liaPBookEntryAdd(2, nullptr);
    cap.stop();
    EXPECT_EQ(cap.out(), "Can't add phonebookentry, param_listaccess == NULL");
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_pbook"), "0");
    EXPECT_EQ(st_liaCashView[1].u8_Mode, CASH_VIEW_REFILL);
}

// The new id is at most 200, used by no row and shown by no cash view: the database's own next
// id when it qualifies, else the lowest such id; none left, nothing is added.
TEST_F(PBookEditTest, AddChoosesAnAddressableIdNoViewShows) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> ids;  // ranges of ids in use
        LiaCashView view;                      // the view of handset 3
        int expected;                          // 0: nothing is added
    } cases[] = {
        {"next id", {{1, 5}}, {}, 6},
        {"a gap stays while the next id is free", {{1, 1}, {3, 3}}, {}, 4},
        {"next id past 200", {{1, 3}, {200, 200}}, {}, 4},
        {"a row above 255", {{1, 2}, {300, 300}}, {}, 3},
        {"next id shown by a view", {{1, 5}}, {1, 3, {6, 7, 9}, 0, CASH_VIEW_REFILL}, 8},
        {"a slot past the view's end shows nothing", {{1, 5}}, {1, 1, {6, 7}, 0, CASH_VIEW_REFILL}, 7},
        {"every id in use", {{1, 200}}, {}, 0},
        {"the one free id shown by a view", {{1, 149}, {151, 200}}, {4, 4, {150}, 0, CASH_VIEW_REFILL}, 0},
    };
    PageEnd req(request({{23, "New"}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tbl_pbook");
        for (auto [first, last] : c.ids) put_range(first, last, "2");
        st_liaCashView[2] = c.view;
        const std::string before = value("SELECT COUNT(*) || '/' || MAX(ID) FROM tbl_pbook");
        ListAccessParam p = param_for(req);
        Capture cap;
        ifdb_liaPBookEntryAdd(1, &p);
        cap.stop();
        EXPECT_EQ(p.u8_Result, c.expected != 0 ? 1 : 0);
        if (c.expected != 0) {
            EXPECT_EQ(value("SELECT ID FROM tbl_pbook WHERE LNAME='New'"), std::to_string(c.expected));
            EXPECT_EQ(p.u8_EntryId, c.expected);
            EXPECT_EQ(p.u8_Position, 1);
        } else {
            EXPECT_EQ(value("SELECT COUNT(*) || '/' || MAX(ID) FROM tbl_pbook"), before);
            EXPECT_EQ(p.u8_Position, 255);  // the entry is in no list
        }
    }
}

// Refuses the function max() in a statement that inserts nothing: the add's own lookup of the
// largest id fails, while the insert statement of the block, which also asks for it, runs.
int refuse_max_outside_an_insert(void *inserting, int code, const char *, const char *name, const char *,
                                 const char *) {
    if (code == SQLITE_INSERT) *static_cast<bool *>(inserting) = true;
    const bool max = code == SQLITE_FUNCTION && name != nullptr && strcasecmp(name, "max") == 0;
    return max && !*static_cast<bool *>(inserting) ? SQLITE_DENY : SQLITE_OK;
}

// An add that cannot read the largest id leaves the choice to the block's statement, which
// takes the next id (6 here), instead of the lowest free one (1) a guessed largest id of 0
// would give.
TEST_F(PBookEditTest, AddThatCannotReadTheLargestIdLeavesTheChoiceToTheBlock) {
    exec("DELETE FROM tbl_pbook");
    put_range(2, 5, "1");
    PageEnd req(request({{23, "New"}}));
    ListAccessParam p = param_for(req);
    bool inserting = false;
    ASSERT_EQ(sqlite3_set_authorizer(pdb_mgnt, refuse_max_outside_an_insert, &inserting), SQLITE_OK);
    Capture cap;
    ifdb_liaPBookEntryAdd(1, &p);
    cap.stop();
    sqlite3_set_authorizer(pdb_mgnt, nullptr, nullptr);
    ASSERT_TRUE(inserting);
    EXPECT_EQ(p.u8_Result, 1);
    EXPECT_EQ(value("SELECT ID FROM tbl_pbook WHERE LNAME='New'"), "6");
    EXPECT_EQ(p.u8_EntryId, 6);
    EXPECT_EQ(p.u8_Position, 5);
}

// The position an add reports is where the position walk finds the new entry, and the count
// and row counter are what the count and the walk leave: among entries without a last or a
// first name (which come first), equal names in other cases and equal names of other ids.
TEST_F(PBookEditTest, AddReportsThePlaceThePositionWalkFinds) {
    const struct {
        const char *lname, *fname;
    } adds[] = {{"Berg", "Anna"}, {"BERG", ""}, {"", ""}, {"berg", "Zoe"}, {"Aaron", "A"}, {"zz", "z"}};
    for (const auto &a : adds) {
        SCOPED_TRACE(std::string(a.lname) + "/" + a.fname);
        exec("DELETE FROM tbl_pbook");
        exec(
            "INSERT INTO tbl_pbook (ID, LNAME, FNAME, ACCRIGHTS) VALUES (1, 'berg', 'Anna', '1'), (2, NULL, 'x', '1'), "
            "(3, 'Berg', NULL, '12'), (4, 'Berg', 'Zoe', '1'), (5, 'adler', '', '1'), (7, 'Berg', 'Anna', '21'), "
            "(8, 'Adam', 'A', '2'), (9, '', NULL, '1')");
        PageEnd req(request({{23, a.lname}, {24, a.fname}}));
        ListAccessParam p = param_for(req);
        Capture cap;
        ifdb_liaPBookEntryAdd(1, &p);
        cap.stop();
        ASSERT_EQ(p.u8_Result, 1);
        EXPECT_EQ(p.u8_EntryId, 10);
        EXPECT_EQ(p.u8_EntryNum, 8);
        const int row_counter = pbook::state().u16_RowCounter;
        EXPECT_EQ(p.u8_Position, _ifdb_PositionIndexGet(1, 10));
        EXPECT_EQ(row_counter, p.u8_Position);
    }
}

TEST_F(PBookEditTest, InsertStatementCarriesTheTextsAsParameters) {
    // Without an entry there is no statement, and so nothing to free.
    EXPECT_EQ(_ifdb_PBookEntryInsert(nullptr), nullptr);
    st_PBookEntryRecord entry{};
    std::strcpy(entry.sz_LastName, "Robert'); DROP TABLE tbl_pb;");  // fits the 30 bytes
    std::strcpy(entry.sz_AccessRights, "1");
    char *psz_Cmd = _ifdb_PBookEntryInsert(&entry);
    ASSERT_NE(psz_Cmd, nullptr);
    // The statement is handed over in allocated memory that the caller must free, so its text is
    // copied before the free below.
    const std::string text = psz_Cmd;
    std::free(psz_Cmd);
    // The name must not appear in the statement text: it travels as a parameter, so its quote
    // cannot end a literal.
    EXPECT_EQ(text.find("Robert"), std::string::npos) << text;
    EXPECT_LT(text.size(), 512u);
}

TEST_F(PBookEditTest, UpdateSetsTheGivenFieldsOfThePositionOnly) {
    struct Case {
        const char *name;
        int position;
        std::string req;
        int result, entry_id;
        Rows book;  // LNAME, FNAME, HOME, OFFICE, MOBILE by ID afterwards
    } cases[] = {
        {"office and first name",
         3,
         request({{20, "o-new"}, {24, "Fritz"}}),
         1,
         3,
         {{"Adam", "A", "h1", "o1", "m1"}, {"Berg", "B", "h2", "o2", "m2"}, {"Cole", "Fritz", "h3", "o-new", "m3"}}},
        {"a later field wins, texts are cut at 18, others are skipped",
         1,
         request({{23, "Zed"}, {35, ""}, {46, "2"}, {23, "Abel"}, {19, "1234567890123456789012345"}}),
         1,
         1,
         {{"Abel", "A", "123456789012345678", "o1", "m1"},
          {"Berg", "B", "h2", "o2", "m2"},
          {"Cole", "C", "h3", "o3", "m3"}}},
        {"quotes and keywords are plain text",
         2,
         request({{21, "'; DELETE FROM tbl_pbook;--"}}),
         1,
         2,
         {{"Adam", "A", "h1", "o1", "m1"},
          {"Berg", "B", "h2", "o2", "'; DELETE FROM tbl"},
          {"Cole", "C", "h3", "o3", "m3"}}},
        {"no field", 1, request({{35, ""}}), 0, 1, {}},
        {"no entry at the position", 4, request({{23, "X"}}), 0, 0, {}},
    };
    const Rows untouched = {
        {"Adam", "A", "h1", "o1", "m1"}, {"Berg", "B", "h2", "o2", "m2"}, {"Cole", "C", "h3", "o3", "m3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put_abc();
        PageEnd req(c.req);
        ListAccessParam p = param_for(req);
        p.u8_Position = static_cast<uint8_t>(c.position);
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), c.result);
        cap.stop();
        EXPECT_EQ(p.u8_Result, c.result);
        EXPECT_EQ(p.u8_EntryId, c.entry_id);
        EXPECT_EQ(p.u8_EntryNum, 3);
        EXPECT_EQ(rows("SELECT LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook ORDER BY ID"),
                  c.book.empty() ? untouched : c.book);
    }
    // Entry 2 is shared with handset 2 (access rights 12): handset 2 reads the new value too.
    put_abc();
    PageEnd req(request({{21, "0170999"}}));
    ListAccessParam p = param_for(req);
    p.u8_Position = 2;
    Capture cap;
    EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), 1);
    show(2, 1, 1);
    cap.stop();
    EXPECT_NE(std::string(reinterpret_cast<const char *>(buffer_), sizeof buffer_)
                  .find("\x15"
                        "0170999"),
              std::string::npos);
}

// A handset's view still shows an entry whose digit a delete took out: the entry now belongs to
// the other handsets alone, and an update through the stale slot neither edits it nor gives
// the handset its access back.
TEST_F(PBookEditTest, UpdateThroughAStaleViewRefusesAnEntryTheHandsetNoLongerHolds) {
    // The requests try a plain edit, a share with the handset itself, and a share that mixes its
    // own digit with a new one; the last two would put the lost digit 1 back.
    const std::string requests[] = {request({{23, "Changed"}}), request({{47, "1"}}), request({{47, "13"}})};
    for (const std::string &r : requests) {
        SCOPED_TRACE(testing::PrintToString(r));
        exec("DELETE FROM tbl_pbook");
        // Each round starts with an empty book and a newly opened list, so Anna has id 1 and Bert
        // id 2 again, as the rows checked below expect.
        ifdb_liaPBookOpen(1, nullptr);
        for (const char *name : {"Anna", "Bert"}) {
            PageEnd add(request({{23, name}}));
            ListAccessParam p = param_for(add);
            ifdb_liaPBookEntryAdd(1, &p);
            ASSERT_EQ(p.u8_Result, 1);
        }
        show(1, 1, 7);
        // The share turns Anna's rights from 1 into 12. Without the second digit the delete below
        // would remove the row itself, and the stale slot would point to no entry instead of one
        // that handset 2 still holds.
        PageEnd share(request({{47, "2"}}));
        ListAccessParam sp = param_for(share);
        sp.u8_Position = 1;
        Capture quiet;
        ASSERT_EQ(ifdb_liaPBookEntryUpdate(1, &sp), 1);
        show(1, 1, 7);
        // No read may come between this delete and the update below, or the view would no longer
        // show Anna at position 1.
        ASSERT_EQ(ifdb_liaPBookEntryDelete(1, 1), 1);  // handset 2 keeps Anna
        quiet.stop();
        const Rows before = rows("SELECT ID, LNAME, ACCRIGHTS FROM tbl_pbook ORDER BY ID");
        ASSERT_EQ(before, (Rows{{"1", "Anna", "2"}, {"2", "Bert", "1"}}));

        PageEnd req(r);
        ListAccessParam p = param_for(req);
        p.u8_Position = 1;  // the view still shows Anna there
        // A value the update does not return, so that the 0 expected below must have been written
        // by it.
        p.u8_Result = 7;
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), 0);
        cap.stop();
        EXPECT_EQ(p.u8_Result, 0);
        EXPECT_NE(cap.err().find("No valid entry index is found.\n"), std::string::npos) << cap.err();
        EXPECT_EQ(rows("SELECT ID, LNAME, ACCRIGHTS FROM tbl_pbook ORDER BY ID"), before);

        // Once read again, position 1 is Bert and the update reaches it.
        show(1, 1, 7);
        Capture again;
        // The same record is sent again, with position 1 now meaning Bert. The request to share
        // with handset 1 also gives 1, although Bert already carries that digit.
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), 1);
        again.stop();
        EXPECT_EQ(p.u8_EntryId, 2);
    }
}

TEST_F(PBookEditTest, UpdateOnAHandsetWithoutEntries) {
    put_abc();
    PageEnd req(request({{23, "X"}}));
    ListAccessParam p = param_for(req);
    p.u8_Position = 1;
    // Both 7s are markers. With an empty list the update stops early: it writes the count, 0, but
    // leaves the result byte as it was, so a caller must go by the return value.
    p.u8_Result = 7;
    p.u8_EntryNum = 7;
    Capture cap;
    EXPECT_EQ(ifdb_liaPBookEntryUpdate(4, &p), 0);
    cap.stop();
    EXPECT_EQ(lines_of(cap.err()), "dectlia/ifdb_lia_pbook: Entry number is 0. Cannot update (L)\n");
    EXPECT_EQ(p.u8_Result, 7);
    EXPECT_EQ(p.u8_EntryNum, 0);
}

// Field 47 shares the entry and ends the reading: no name or number changes.
TEST_F(PBookEditTest, UpdateWithField47SharesTheEntry) {
    // Entry 2 starts with rights 12, and only digits of handsets 1 to 8 are added: 9 and an empty
    // text change nothing, yet the update still reports success. From the long text just the 3 is
    // taken.
    struct Case {
        std::string rights;
        const char *expected;
    } cases[] = {{"3", "123"}, {"9", "12"}, {"3'; DELETE FROM tbl_pbook;--", "123"}, {"", "12"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        put_abc();
        // Field 23 comes before field 47 and is dropped all the same; field 24 after it is not
        // applied either.
        PageEnd req(request({{23, "Changed"}, {47, c.rights}, {24, "after"}}));
        ListAccessParam p = param_for(req);
        p.u8_Position = 2;
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), 1);
        cap.stop();
        EXPECT_EQ(p.u8_Result, 1);
        EXPECT_EQ(p.u8_EntryId, 2);
        EXPECT_EQ(rows("SELECT LNAME, FNAME, ACCRIGHTS FROM tbl_pbook WHERE ID=2"), (Rows{{"Berg", "B", c.expected}}));
        // The traced text is cut at 18 characters, like the other fields of an update.
        EXPECT_NE(lines_of(cap.err()).find("dectlia/ifdb_lia_pbook: ppsz_DataString[PB_ACCESS_RIGHT] = " +
                                           c.rights.substr(0, 18) + " (L)\n"),
                  std::string::npos)
            << cap.err();
        EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_pbook"), "3");
    }
}

// Entry 300 cut to a byte is 44: only the record's byte carries the cut id.
TEST_F(PBookEditTest, UpdateActsOnTheAddressedEntryAlsoAboveId255) {
    // The ids are chosen to collide: 300 - 256 = 44, so an update that used the cut id would
    // change Zeta. Aaron, and later Abe, sorts before Zeta, so position 1 means entry 300 in both
    // rounds.
    put(300, "Aaron", "1");
    put(44, "Zeta", "1");
    for (const std::string &req : {request({{23, "Abe"}}), request({{47, "2"}})}) {
        PageEnd data(req);
        ListAccessParam p = param_for(data);
        p.u8_Position = 1;
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), 1);
        cap.stop();
        EXPECT_EQ(p.u8_EntryId, 44);
    }
    EXPECT_EQ(rows("SELECT ID, LNAME, ACCRIGHTS FROM tbl_pbook ORDER BY ID"),
              (Rows{{"44", "Zeta", "1"}, {"300", "Abe", "12"}}));
}

TEST_F(PBookEditTest, MergeAddsMissingHandsetDigitsWithinTheTarget) {
    // The size counts the closing zero: 1234567 fills 8 bytes, so the 8 is left out. The result is
    // 1 only if a digit was added. A new digit takes the place of a character that is no handset
    // digit, so 1x2 plus 4 gives 142; otherwise it goes to the end. Repeated digits are added
    // once, and 0, 9 and letters are skipped.
    struct Case {
        const char *target, *source;
        int size;
        const char *expected;
        int result;
    } cases[] = {
        {"12", "35", 9, "1235", 1},
        {"12", "21", 9, "12", 0},
        {"12", "9", 9, "12", 0},
        {"12", "", 9, "12", 0},
        {"1x2", "4", 9, "142", 1},
        {"1", "33", 9, "13", 1},
        {"1", "0a2", 9, "12", 1},
        {"12345678", "1", 9, "12345678", 0},
        {"1234567", "8", 8, "1234567", 0},  // no byte left for an eighth digit
        {"", "2", 1, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " + " + c.source);
        char buffer[16];
        // The filler is not zero, so the merge must write its own closing zero after a digit it
        // appends.
        std::memset(buffer, 'G', sizeof buffer);  // not cleared beyond the text
        std::memcpy(buffer, c.target, std::strlen(c.target) + 1);
        EXPECT_EQ(_ifdb_StringMerge(buffer, c.source, c.size), c.result);
        EXPECT_STREQ(buffer, c.expected);
        // The bytes from the given size onward must still be filler; with size 8, that is the last
        // 8 of the 16.
        EXPECT_EQ(std::string(buffer + c.size, sizeof buffer - static_cast<std::size_t>(c.size)),
                  std::string(sizeof buffer - static_cast<std::size_t>(c.size), 'G'));
    }
}

TEST_F(PBookEditTest, EntryShareMergesAndWritesBack) {
    // An empty or NULL stored text ends the query with SQLite's abort message, while a missing row
    // gives no database error, just the line about empty rights. In all three cases the result is
    // 0 and nothing is written.
    struct Case {
        const char *stored;  // nullptr: NULL
        const char *add;
        int entry_id;
        int result;
        const char *after;
        const char *out, *err;
    } cases[] = {
        {"12", "23", 5, 1, "123", "", ""},
        {"1x2y3z4w5v", "6", 5, 1, "162y3z4w5v", "", ""},  // a long stored text stays whole
        {"1", "2'; DELETE FROM tbl_pbook;--", 5, 1, "12", "", ""},
        {"", "2", 5, 0, "", "Error: query aborted\n", ""},
        {nullptr, "2", 5, 0, "NULL", "Error: query aborted\n", ""},
        {"1", "2", 6, 0, "1", "", "dectlia/ifdb_lia_pbook: Error: access right is empty (L)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "NULL");
        exec("DELETE FROM tbl_pbook");
        put(5, "Entry", c.stored);
        Capture cap;
        // The 9 passed first shows up in no expected text: the added digits come from the second
        // argument alone.
        EXPECT_EQ(_ifdb_PBookEntryCopy(9, c.add, c.entry_id), c.result);
        cap.stop();
        // Row 5 is also read when the call named entry 6, to show that a missing entry does not
        // lead to a change elsewhere.
        EXPECT_EQ(rights_of(5), c.after);
        EXPECT_EQ(cap.out(), c.out);
        EXPECT_EQ(lines_of(cap.err()), c.err);
    }
}

// The public limits are what the add and the update store: a text of the limit is kept whole,
// one byte more is cut to the limit.
TEST_F(PBookEditTest, AddAndUpdateStoreWhatThePublicLimitsSay) {
    const std::string select = "SELECT LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ID=1";
    for (const std::size_t extra : {0, 1}) {
        SCOPED_TRACE("limit + " + std::to_string(extra));
        exec("DELETE FROM tbl_pbook");
        const auto text = [&](char c, std::size_t limit) { return std::string(limit + extra, c); };
        PageEnd add(request({{23, text('L', LIA_PBOOK_ADD_TEXT_MAX)},
                             {24, text('F', LIA_PBOOK_ADD_TEXT_MAX)},
                             {19, text('1', LIA_PBOOK_ADD_TEXT_MAX)},
                             {20, text('2', LIA_PBOOK_ADD_TEXT_MAX)},
                             {21, text('3', LIA_PBOOK_ADD_MOBILE_MAX)}}));
        ListAccessParam p = param_for(add);
        Capture cap;
        ifdb_liaPBookEntryAdd(1, &p);
        ASSERT_EQ(p.u8_Result, 1);
        const std::string name(LIA_PBOOK_ADD_TEXT_MAX, 'L'), first(LIA_PBOOK_ADD_TEXT_MAX, 'F');
        const std::string home(LIA_PBOOK_ADD_TEXT_MAX, '1'), office(LIA_PBOOK_ADD_TEXT_MAX, '2');
        EXPECT_EQ(rows(select), (Rows{{name, first, home, office, std::string(LIA_PBOOK_ADD_MOBILE_MAX, '3')}}));

        PageEnd update(
            request({{23, text('l', LIA_PBOOK_UPDATE_TEXT_MAX)}, {21, text('9', LIA_PBOOK_UPDATE_TEXT_MAX)}}));
        ListAccessParam q = param_for(update);
        q.u8_Position = 1;
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &q), 1);
        cap.stop();
        EXPECT_EQ(rows(select), (Rows{{std::string(LIA_PBOOK_UPDATE_TEXT_MAX, 'l'), first, home, office,
                                       std::string(LIA_PBOOK_UPDATE_TEXT_MAX, '9')}}));
    }
}

}  // namespace
}  // namespace dectlia::test
