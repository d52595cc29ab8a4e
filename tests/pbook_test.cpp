// Phonebook: access rights and counts, the handset order, the window read and its records,
// the cash views after each kind of read, position and id lookups, and the letter search.
#include <cstring>

#include "fixture.hpp"
#include "ifdb_lia.hpp"
#include "ifdb_lia_pbook.hpp"
#include "pbook_fixture.hpp"

namespace dectlia::test {
namespace {

// A row given only an id and a last name belongs to handset 1 and has empty texts, not NULLs. A
// test that wants NULL in a column passes nullptr there, which sql_text turns into the keyword.
struct Row {
    int id;
    const char *lname;
    const char *fname = "";
    const char *home = "";
    const char *office = "";
    const char *mobile = "";
    const char *acc = "1";
};

// add builds its INSERT by concatenation, so a quote inside a value has to be doubled or it would
// end the literal: O'Neil becomes 'O''Neil'. A null pointer gives the bare word NULL, without
// quotes.
std::string sql_text(const char *text) {
    if (text == nullptr) return "NULL";
    std::string out = "'";
    for (const char *p = text; *p; ++p) out += (*p == '\'') ? std::string("''") : std::string(1, *p);
    return out + "'";
}

// One packed entry record as the read writes it.
std::string record(const std::string &lname, const std::string &fname, const std::string &home,
                   const std::string &office, const std::string &mobile, char flag) {
    // The field order is part of the expectation, because the bytes are compared as a whole. Field
    // 35 comes first with an empty text, and the new-letter flag 45 closes the record as a
    // one-character text.
    return record_of(
        {{35, ""}, {23, lname}, {24, fname}, {19, home}, {20, office}, {21, mobile}, {45, std::string(1, flag)}});
}

// Last name and new-letter flag of every record in a read buffer.
std::vector<std::string> names_and_flags(const uint8_t *data, std::size_t len) {
    // Each field is an id byte followed by a NUL-terminated text, and a zero where an id is due
    // ends the record. The bytes 23 'A' 0 45 '1' 0 0 therefore give "A:1". The name has to be
    // remembered because its field 23 comes before the flag field 45 that emits the line.
    std::vector<std::string> out;
    std::size_t pos = 0;
    std::string lname;
    while (pos < len) {
        const uint8_t id = data[pos++];
        if (id == 0) continue;  // end of a record
        std::string text(reinterpret_cast<const char *>(data + pos));
        pos += text.size() + 1;
        if (id == 23) lname = text;
        if (id == 45) out.push_back(lname + ":" + text);
    }
    return out;
}

class PBookTest : public PBookFixture {
protected:
    void add(const std::vector<Row> &book) {
        for (const Row &r : book)
            exec("INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) VALUES(" +
                 std::to_string(r.id) + ", " + sql_text(r.lname) + ", " + sql_text(r.fname) + ", " + sql_text(r.home) +
                 ", " + sql_text(r.office) + ", " + sql_text(r.mobile) + ", " + sql_text(r.acc) + ")");
    }

    // Holds the outcome of one read. The param's data pointer still refers to the fixture's
    // buffer, so the next read overwrites those bytes, while entries keeps its own copy of the
    // decoded names.
    struct Read {
        int result;
        ListAccessParam param;
        std::vector<std::string> entries;
    };

    Read read(int handset, int start, int end) {
        Read r{};
        r.param.u8_StartIndex = static_cast<uint8_t>(start);
        r.param.u8_EndIndex = static_cast<uint8_t>(end);
        // This marker shows whether the read wrote a length at all. A handset with an empty list
        // leaves it standing.
        r.param.u16_DataLen = 0xBEEF;
        r.param.pu8_Data = buffer_;
        r.result = ifdb_liaPBookEntryGet(handset, &r.param);
        // An untouched marker counts as length 0. Otherwise the decoder would walk 0xBEEF bytes of
        // whatever an earlier read left in the buffer.
        r.entries = names_and_flags(buffer_, r.param.u16_DataLen == 0xBEEF ? 0 : r.param.u16_DataLen);
        return r;
    }

    // The ids of a handset's list in its order, as an independent query sees them.
    std::vector<int> order_of(int handset) {
        std::vector<int> ids;
        // The handset number is looked for as a digit inside ACCRIGHTS, so "13" belongs to
        // handsets 1 and 3. ID as the last sort key makes the order unique even for entries with
        // equal names, which exact position checks depend on.
        for (auto &row : rows("SELECT ID FROM tbl_pbook WHERE instr(ACCRIGHTS, '" + std::to_string(handset) +
                              "') ORDER BY LNAME COLLATE NOCASE, FNAME, ID"))
            ids.push_back(std::stoi(row[0]));
        return ids;
    }

    std::vector<int> slots(int handset) { return view_ids(handset); }

    // Every id lookup of positions 1..n+1 names the entry at that position, whether the view
    // answers it or a query does.
    void expect_lookups_exact(int handset) {
        // The loop goes one position past the list, where the lookup has to give 0. Running it
        // after a read catches a stale slot, since the view would answer with a wrong id and no
        // query would correct it.
        const std::vector<int> ids = order_of(handset);
        Capture cap;
        for (std::size_t p = 1; p <= ids.size() + 1; ++p)
            EXPECT_EQ(_ifdb_EntryIdGet(handset, static_cast<int>(p)), p <= ids.size() ? ids[p - 1] : 0)
                << "position " << p;
        cap.stop();
    }
};

// Ten entries of handset 1 over four initials, plus entries of other handsets.
const std::vector<Row> kTen = {
    {1, "Adam"},
    {2, "adler"},
    {3, "Bauer"},
    {4, "berg"},
    {5, "Brand"},
    {6, "Cole"},
    {7, "Dahl"},
    {8, "dorn"},
    {9, "Esser"},
    {10, "Eck"},
    {11, "Alien", "", "", "", "", "2"},
    {12, "Both", "", "", "", "", "23"},
};

TEST_F(PBookTest, AccessRightsDecideWhichHandsetsSeeAnEntry) {
    add({{1, "Only13", "", "", "", "", "13"}, {2, "All", "", "", "", "", "12345678"}});
    // Entry 1 is open to handsets 1 and 3 and entry 2 to all eight, so handsets 1 and 3 count two
    // entries and the others one.
    const int expected[8] = {2, 1, 2, 1, 1, 1, 1, 1};
    for (int h = 1; h <= 8; ++h) {
        uint8_t count = 99;
        EXPECT_EQ(ifdb_liaPBookEntryNumGet(h, &count), 1);
        EXPECT_EQ(count, expected[h - 1]) << "handset " << h;
        // Counting also makes the handset's view the current one, a side effect that calls without
        // a handset argument, such as the view print, rely on.
        EXPECT_EQ(pst_CurCashView, &st_liaCashView[h - 1]);
    }
    uint8_t total = 0;
    EXPECT_EQ(ifdb_liaPBookEntryTotalNumGet(&total), 1);
    // The total counts each entry once, however many handsets see it. Adding up the eight handset
    // counts would give 10.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(read(2, 1, 7).entries, (std::vector<std::string>{"All:1"}));
}

TEST_F(PBookTest, OpenResetsTheViewAndCounts) {
    put_range(1, 5, "1");
    // Every field starts with a value that differs from the opened state, so a field the reset
    // forgets shows up in the byte comparison below.
    st_liaCashView[0] = LiaCashView{3, 4, {9, 9, 9, 9, 9, 9, 9}, 1, CASH_VIEW_APPEND};
    uint8_t count = 0;
    EXPECT_EQ(ifdb_liaPBookOpen(1, &count), 1);
    EXPECT_EQ(count, 5);
    const LiaCashView opened{0, 0, {}, 0, CASH_VIEW_REFILL};
    EXPECT_EQ(std::memcmp(&st_liaCashView[0], &opened, sizeof opened), 0);
    EXPECT_EQ(pst_CurCashView, &st_liaCashView[0]);

    st_liaCashView[1].u8_Start = 4;
    EXPECT_EQ(ifdb_liaPBookOpen(2, nullptr), 0);  // no count asked for
    // The return value 0 concerns only the count. The view is reset all the same.
    EXPECT_EQ(std::memcmp(&st_liaCashView[1], &opened, sizeof opened), 0);
}

TEST_F(PBookTest, CountsOfHundredsComeOutWholeModulo256) {
    put_range(1, 150, "1");
    // The ids start at 1001 to stay clear of the 150 entries of handset 1, and the rights '2' keep
    // these rows out of that handset's count.
    exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 150) "
         "INSERT INTO tbl_pbook(ID, LNAME, ACCRIGHTS) SELECT 1000 + i, 'x', '2' FROM k");
    uint8_t count = 0;
    EXPECT_EQ(ifdb_liaPBookEntryNumGet(1, &count), 1);
    EXPECT_EQ(count, 150);
    EXPECT_EQ(ifdb_liaPBookEntryTotalNumGet(&count), 1);
    // The count is returned in one byte, so 300 entries come out as 300 - 256 = 44. Handset 1's
    // 150 entries fit and stay whole.
    EXPECT_EQ(count, 300 % 256);
}

TEST_F(PBookTest, AFailedCountGivesZero) {
    exec("DROP TABLE tbl_pbook");
    // Both counts start at 7 so that the zeros below prove that a failed count writes its output
    // instead of leaving the old value.
    uint8_t count = 7, total = 7;
    Capture cap;
    EXPECT_EQ(ifdb_liaPBookEntryNumGet(1, &count), 0);
    EXPECT_EQ(ifdb_liaPBookEntryTotalNumGet(&total), 0);
    cap.stop();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(cap.out(), "Error: no such table: tbl_pbook\nError: no such table: tbl_pbook\n");
}

TEST_F(PBookTest, HandsetOrderIgnoresCaseThenFirstNameThenId) {
    add({{1, "Berg", "Zoe"},
         {2, "berg", "Anna"},
         {3, "Adler", "Max"},
         {9, "Same", "Sam"},
         {4, "Same", "Sam"},
         {5, "same", "Sam"}});
    ifdb_liaPBookOpen(1, nullptr);
    Read r = read(1, 1, 7);
    // Flags ignore case like the order does: "berg" opens the letter B, and "Berg" after it gets
    // 0. The three entries named Same Sam differ only in case and id, and come out as 4, 5, 9
    // although 9 was added before the others.
    EXPECT_EQ(r.entries, (std::vector<std::string>{"Adler:1", "berg:1", "Berg:0", "Same:1", "same:0", "Same:0"}));
    EXPECT_EQ(slots(1), (std::vector<int>{3, 2, 1, 4, 5, 9}));
    // Lookups by position and by id agree with the read, also for entries of equal names.
    const std::vector<int> ids = {3, 2, 1, 4, 5, 9};
    ifdb_liaPBookOpen(1, nullptr);  // empty view: every id lookup runs its query
    Capture cap;
    for (int p = 1; p <= 6; ++p) {
        EXPECT_EQ(_ifdb_EntryIdGet(1, p), ids[static_cast<std::size_t>(p - 1)]) << p;
        EXPECT_EQ(_ifdb_PositionIndexGet(1, ids[static_cast<std::size_t>(p - 1)]), p) << p;
    }
    cap.stop();
}

TEST_F(PBookTest, WindowsOverASmallBook) {
    add(kTen);
    ifdb_liaPBookOpen(1, nullptr);
    // The rows run in sequence on one view, and the flags show what a window's first entry is
    // compared with. In 2..3 "adler" gets 0 although the window before it ended on Esser, so the
    // neighbour at position 1 decides, not the entry read last. Window 8..14 packs only the three
    // entries the list of ten still has, and 11..15 succeeds with nothing packed and an emptied
    // view.
    struct Case {
        int start, end;
        int result, packed;
        std::vector<std::string> entries;
        int view_start, view_end;
    } cases[] = {
        {1, 7, 1, 7, {"Adam:1", "adler:0", "Bauer:1", "berg:0", "Brand:0", "Cole:1", "Dahl:1"}, 1, 7},
        // Position 8 (dorn) has the initial of position 7 (Dahl), ignoring case.
        {8, 14, 1, 3, {"dorn:0", "Eck:1", "Esser:0"}, 8, 10},
        {2, 3, 1, 2, {"adler:0", "Bauer:1"}, 2, 3},
        {11, 15, 1, 0, {}, 0, 0},
        {7, 7, 1, 1, {"Dahl:1"}, 7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.start) + ".." + std::to_string(c.end));
        Read r = read(1, c.start, c.end);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.param.u8_Result, c.result);
        EXPECT_EQ(r.param.u8_EntryNum, c.packed);
        EXPECT_EQ(r.entries, c.entries);
        EXPECT_EQ(st_liaCashView[0].u8_Start, c.view_start);
        EXPECT_EQ(st_liaCashView[0].u8_End, c.view_end);
        // The entry id reports the last position packed, which is also the end of the view: 10 for
        // the window 8..14, and 0 when nothing was packed.
        EXPECT_EQ(r.param.u8_EntryId, c.view_end);
        EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_REFILL);
        // The walk-done byte is shared by all SQL calls, so each read has to leave it at 0 for the
        // next one.
        EXPECT_EQ(_ifdb_SqlCallbackRetValueGet(), 0);
    }
}

TEST_F(PBookTest, RecordBytesFieldsWidthsAndNulls) {
    // Eighteen bytes is the widest text that passes whole. This name fits exactly and has to come
    // out without the cut mark.
    const std::string name18 = "ABCDEFGHIJKLMNOPQR";
    const std::string name25 = "Abcdefghijklmnopqrstuvwxy";
    const std::string digits25 = "1234567890123456789012345";
    add({{1, name18.c_str(), name25.c_str(), digits25.c_str(), "0301", "0170", "1"},
         {2, name25.c_str(), nullptr, nullptr, nullptr, nullptr, "1"},
         {3, "Z\x85\xe4", "", "", "", "", "1"}});
    ifdb_liaPBookOpen(1, nullptr);
    Read r = read(1, 1, 3);
    // A longer name keeps 17 bytes and gets the mark \x85 as its eighteenth, while a longer phone
    // number is simply cut to 18 digits with no mark. The byte \x85 inside the third entry's own
    // name passes through unchanged.
    const std::string cut = name25.substr(0, 17) + "\x85";
    const std::string expected = record(name18, cut, digits25.substr(0, 18), "0301", "0170", '1') +
                                 record(cut, "", "", "", "", '0') + record("Z\x85\xe4", "", "", "", "", '1');
    ASSERT_EQ(r.param.u16_DataLen, expected.size());
    EXPECT_EQ(bytes(buffer_, r.param.u16_DataLen), expected);
    EXPECT_EQ(r.param.u8_EntryNum, 3);
    EXPECT_EQ(r.param.u8_EntryId, 3);
    EXPECT_EQ(st_liaCashView[0].u8_NewLetter, 1);
}

TEST_F(PBookTest, HandsetWithoutEntriesLeavesRecordAndViewAlone) {
    add(kTen);
    ifdb_liaPBookOpen(4, nullptr);
    // The positions are set after the open, which would have zeroed them. They must survive here,
    // unlike in a window past the end of a list that has entries, which clears the view.
    st_liaCashView[3].u8_Start = 2;
    st_liaCashView[3].u8_End = 3;
    Read r = read(4, 1, 7);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.param.u8_EntryNum, 0);
    EXPECT_EQ(r.param.u16_DataLen, 0xBEEF);
    EXPECT_EQ(st_liaCashView[3].u8_Start, 2);
    EXPECT_EQ(st_liaCashView[3].u8_End, 3);
    // A window from position 0 is refused.
    Read zero = read(1, 0, 3);
    // A refused window fails with 0 and writes a length of 0. An empty list is no failure: it
    // returns 1 and leaves the length alone.
    EXPECT_EQ(zero.result, 0);
    EXPECT_EQ(zero.param.u8_EntryNum, 0);
    EXPECT_EQ(zero.param.u16_DataLen, 0);
}

TEST_F(PBookTest, RefillViewsAnswerLookupsWithoutAQuery) {
    put_range(1, 20, "1");
    ifdb_liaPBookOpen(1, nullptr);
    read(1, 5, 7);
    EXPECT_EQ(slots(1), (std::vector<int>{5, 6, 7}));
    read(1, 1, 7);
    EXPECT_EQ(slots(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    // The view answers its positions even with the table gone; position 8 needs the query.
    exec("ALTER TABLE tbl_pbook RENAME TO gone");
    Capture cap;
    // With the table renamed, a query can only fail, so each right answer for positions 1..7 must
    // have come from the view. Position 8 lies outside it, falls through to the query and gives 0.
    for (int p = 1; p <= 7; ++p) EXPECT_EQ(_ifdb_EntryIdGet(1, p), p);
    EXPECT_EQ(_ifdb_EntryIdGet(1, 8), 0);
    cap.stop();
    std::string expected;
    // The second line names the slot, which is the position minus the start of the view. The view
    // starts at 1 here, so position 7 is answered from slot 6.
    for (int p = 1; p <= 7; ++p)
        expected += "dectlia/ifdb_lia_pbook: From entry index: position, " + std::to_string(p) +
                    " (L)\ndectlia/ifdb_lia_pbook: Cash view, " + std::to_string(p - 1) + " (L)\n";
    expected += "dectlia/ifdb_lia_pbook: From entry index: position, 8 (L)\n";
    EXPECT_EQ(lines_of(cap.err()), expected);
    EXPECT_EQ(cap.out(), "Error: no such table: tbl_pbook\n");
    exec("ALTER TABLE gone RENAME TO tbl_pbook");

    Capture again;
    EXPECT_EQ(_ifdb_EntryIdGet(1, 8), 8);
    EXPECT_EQ(_ifdb_EntryIdGet(1, 21), 0);
    EXPECT_EQ(_ifdb_EntryIdGet(1, 0), 0);
    again.stop();
    EXPECT_EQ(lines_of(again.err()), "dectlia/ifdb_lia_pbook: From entry index: position, 8 (L)\n"
                                     "dectlia/ifdb_lia_pbook: From entry index: position, 21 (L)\n"
                                     "dectlia/ifdb_lia_pbook: From entry index: position, 0 (L)\n");

    // A window past the end empties the view.
    read(1, 21, 27);
    EXPECT_EQ(st_liaCashView[0].u8_Start, 0);
    EXPECT_EQ(st_liaCashView[0].u8_End, 0);
}

TEST_F(PBookTest, NeverOpenedViewAppendsAndScrollsByOne) {
    put_range(1, 10, "1");
    // No open came before this read, so the view is still all zeros. That state leads to append
    // mode, while an opened view stays in refill mode.
    Read r = read(1, 1, 7);
    EXPECT_EQ(r.param.u8_EntryNum, 7);
    EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_APPEND);
    EXPECT_EQ(slots(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(st_liaCashView[0].u8_Start, 1);

    read(1, 8, 8);  // one entry just after the view
    EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_APPEND);
    // The view has seven slots. Appending position 8 pushes out position 1, and the start moves
    // from 1 to 2.
    EXPECT_EQ(st_liaCashView[0].u8_Start, 2);
    EXPECT_EQ(slots(1), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));

    read(1, 1, 1);  // one entry just before it
    // The step back works the other way round: position 1 enters in front, position 8 drops off
    // the end, and the mode turns to prepend.
    EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_PREPEND);
    EXPECT_EQ(st_liaCashView[0].u8_Start, 1);
    EXPECT_EQ(slots(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    expect_lookups_exact(1);
}

TEST_F(PBookTest, OtherReadsInPrependAndAppendModeKeepTheViewExact) {
    put_range(1, 12, "1");
    // Each row starts from the view the row above left, so their order matters. The window 2..9
    // packs eight entries but only seven fit the view, which then ends at position 8.
    struct Case {
        int start, end;
        int mode;
        std::vector<int> slots;
    } steps[] = {
        {3, 5, CASH_VIEW_APPEND, {3, 4, 5}},              // a never-opened view read from position 3
        {1, 2, CASH_VIEW_PREPEND, {1, 2}},                // two entries before it
        {2, 9, CASH_VIEW_APPEND, {2, 3, 4, 5, 6, 7, 8}},  // a long window: seven cached
        {4, 4, CASH_VIEW_APPEND, {4}},                    // inside the view
        {12, 12, CASH_VIEW_APPEND, {12}},                 // one entry, not next to the view
        {13, 13, CASH_VIEW_APPEND, {}},                   // past the end: nothing packed
    };
    for (const Case &c : steps) {
        SCOPED_TRACE("window " + std::to_string(c.start) + ".." + std::to_string(c.end));
        read(1, c.start, c.end);
        EXPECT_EQ(st_liaCashView[0].u8_Mode, c.mode);
        EXPECT_EQ(slots(1), c.slots);
        expect_lookups_exact(1);
    }
}

TEST_F(PBookTest, NeverOpenedViewOfAShortListAndScrollPastTheEnd) {
    put_range(1, 5, "1");
    read(1, 1, 7);
    EXPECT_EQ(st_liaCashView[0].u8_Start, 1);
    EXPECT_EQ(slots(1), (std::vector<int>{1, 2, 3, 4, 5}));
    expect_lookups_exact(1);

    // All-zero views stand for a handset that was never opened. The two new entries bring the list
    // to exactly seven, just enough to fill the view.
    std::memset(st_liaCashView, 0, sizeof st_liaCashView);
    exec("INSERT INTO tbl_pbook(ID, LNAME, ACCRIGHTS) VALUES(6, 'N006', '1'), (7, 'N007', '1')");
    read(1, 1, 7);
    // Position 8 does not exist, so the step packs nothing. The full view has to stay as it was
    // and not shift a good entry out for a missing one.
    Read r = read(1, 8, 8);
    EXPECT_EQ(r.param.u8_EntryNum, 0);
    EXPECT_EQ(slots(1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    expect_lookups_exact(1);
}

TEST_F(PBookTest, AReadThatFailsAfterWritingSlotsEmptiesTheView) {
    // The test drives the stages of a read by hand, because the failure has to fall between a slot
    // write and the completion.
    pbook::Read read{LiaCashView{1, 7, {1, 2, 3, 4, 5, 6, 7}, 0, CASH_VIEW_REFILL}};
    const LiaCashView &view = read.view;
    ListAccessParam param{};
    param.u8_StartIndex = 3;
    param.u8_EndIndex = 9;
    pbook::prepare(read, param);
    // The row counter stands at the start of the window, as if the first row to be packed had just
    // arrived. Its id 40 then overwrites a slot of the old view.
    read.rows = 3;
    pbook::slot_update(read, param, 40);
    pbook::complete(read, param, false, 1);
    // One slot now holds the new id while the positions still describe the old window. Emptying
    // the view keeps lookups from answering out of that mix.
    EXPECT_EQ(view.u8_Start, 0);
    EXPECT_EQ(view.u8_End, 0);

    pbook::Read other{LiaCashView{1, 7, {1, 2, 3, 4, 5, 6, 7}, 0, CASH_VIEW_REFILL}};
    const LiaCashView &untouched = other.view;
    pbook::prepare(other, param);
    pbook::complete(other, param, false, 0);
    // No slot was written before this failure, so the old view is still right and stays in use.
    EXPECT_EQ(untouched.u8_Start, 1);
    EXPECT_EQ(untouched.u8_End, 7);
}

TEST_F(PBookTest, IdsAboveOneByteAreNeverMistakenForTheirLowByte) {
    // 300 and 556 have the low byte 44, the id of another entry.
    add({{300, "Aaa"}, {44, "Bbb"}, {556, "Ccc"}, {2, "Ddd"}});
    ifdb_liaPBookOpen(1, nullptr);
    read(1, 1, 4);
    // A slot is one byte, so an id above 255 is stored as 0, meaning not cached. Storing the low
    // byte would turn 300 into 44, which is a real entry at position 2.
    EXPECT_EQ(slots(1), (std::vector<int>{0, 44, 0, 2}));
    Capture cap;
    EXPECT_EQ(_ifdb_EntryIdGet(1, 1), 300);
    EXPECT_EQ(_ifdb_EntryIdGet(1, 2), 44);
    EXPECT_EQ(_ifdb_EntryIdGet(1, 3), 556);
    cap.stop();
    // Only position 2 is answered from the view. Positions 1 and 3 have a 0 in their slots and go
    // on to the query, which explains their missing "Cash view" lines.
    EXPECT_EQ(lines_of(cap.err()), "dectlia/ifdb_lia_pbook: From entry index: position, 1 (L)\n"
                                   "dectlia/ifdb_lia_pbook: From entry index: position, 2 (L)\n"
                                   "dectlia/ifdb_lia_pbook: Cash view, 1 (L)\n"
                                   "dectlia/ifdb_lia_pbook: From entry index: position, 3 (L)\n");
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 300), 1);
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 44), 2);
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 556), 3);

    // The never-opened view scrolls with such ids too and keeps them uncached.
    std::memset(st_liaCashView, 0, sizeof st_liaCashView);
    add({{5, "Eee"}, {6, "Fff"}, {7, "Ggg"}, {1000, "Hhh"}});
    read(1, 1, 7);
    read(1, 8, 8);
    // The view now covers positions 2..8. The ids 556 and 1000 appear as 0, and 300 has been
    // pushed out at the front.
    EXPECT_EQ(slots(1), (std::vector<int>{44, 0, 2, 5, 6, 7, 0}));
    expect_lookups_exact(1);

    ListAccessParam param{};
    param.u8_FieldId = 23;
    param.pu8_Data = buffer_;
    std::strcpy(param.sz_SearchText, "c");
    EXPECT_EQ(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param), 1);
    EXPECT_EQ(param.u8_Position, 3);
}

TEST_F(PBookTest, PositionLookups) {
    add(kTen);
    Capture cap;
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 8), 8);
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 10), 9);       // Eck before Esser
    // A missing position is reported as 0xFFFF, not 0, whether the entry belongs to another
    // handset, as here, or does not exist at all, like id 99.
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 11), 0xFFFF);  // an entry of handset 2 only
    EXPECT_EQ(_ifdb_PositionIndexGet(2, 12), 2);
    EXPECT_EQ(_ifdb_PositionIndexGet(1, 99), 0xFFFF);
    cap.stop();
    EXPECT_EQ(cap.out() + cap.err(), "");
    EXPECT_EQ(_ifdb_SqlCallbackRetValueGet(), 0);

    // The visitor on a row whose ID text is empty.
    int sought = 3;
    char empty[] = "";
    char *values[] = {empty};
    Capture diag_cap;
    EXPECT_EQ(_ifdb_CallbackFuncPosIndexGet(&sought, 1, values, nullptr), 4);
    diag_cap.stop();
    EXPECT_EQ(lines_of(diag_cap.err()), "dectlia/ifdb_lia_pbook: strlen is 0 (L)\n");

    // The counting visitor for the host stops at the row sought.
    start_row_counter();
    // The visitor counts rows in the shared phonebook state, so the counter has to be started
    // before the walk. Stopping at the entry sought leaves its position there, here 3.
    int wanted = 3;
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT ID FROM tbl_pbook", _ifdb_CallbackFuncEntryIndexGet, &wanted), 1);
    EXPECT_EQ(pbook::state().u16_RowCounter, 3);
    // The stopped walk leaves its mark in the shared result byte. Left standing, it would change
    // how later SQL failures are counted.
    _ifdb_SqlCallbackRetValueReset();
}

TEST_F(PBookTest, SubqueryTextAndViewPrint) {
    EXPECT_STREQ(_ifdb_liaPBookFromHSCreate(3, "ID"), "(SELECT ID FROM tbl_pbook WHERE ACCRIGHTS LIKE '%3%' "
                                                      "ORDER BY LNAME COLLATE NOCASE ASC, FNAME ASC, ID ASC)");
    add(kTen);
    ifdb_liaPBookOpen(1, nullptr);
    {
        Capture cap;
        // The print takes no handset and shows the current view, which the open above has set to
        // handset 1.
        _ifdb_liaPrintCashView();
        cap.stop();
        EXPECT_EQ(cap.err(), "");  // an empty view prints nothing
    }
    read(1, 2, 4);
    Capture cap;
    _ifdb_liaPrintCashView();
    cap.stop();
    EXPECT_EQ(lines_of(cap.err()), "dectlia/ifdb_lia_pbook: sz_Info = [2]: u8_EntryIndex[0] = 2 (L)\n"
                                   "dectlia/ifdb_lia_pbook: sz_Info = [3]: u8_EntryIndex[1] = 3 (L)\n"
                                   "dectlia/ifdb_lia_pbook: sz_Info = [4]: u8_EntryIndex[2] = 4 (L)\n");
}

TEST_F(PBookTest, LetterSearch) {
    // Four names begin with characters that have a special meaning in LIKE patterns or SQL text,
    // or are plain punctuation. NOCASE compares letters as lower case, so the backslash and the
    // underscore sort before "Adam". "Mo" belongs to handset 2 and must not show up between miller
    // and Xu.
    add({{1, "Adam"},
         {2, "Meyer"},
         {3, "miller"},
         {4, "Xu"},
         {5, "!bang"},
         {6, "%off"},
         {7, "_under"},
         {8, "\\back"},
         {9, "Mo", "", "", "", "", "2"}});
    // List of handset 1: !bang, %off, \back, _under, Adam, Meyer, miller, Xu
    struct Case {
        // "%" and "_" have to match only themselves. As wildcards they would find "!bang" at
        // position 1. "Mxyz" gives the same result as "m", because only the first character counts
        // and case is ignored.
        const char *text;
        int result;
        int position;
        std::vector<std::string> entries;
    } cases[] = {
        {"m", 1, 6, {"Meyer:1", "miller:0", "Xu:1"}},
        {"Mxyz", 1, 6, {"Meyer:1", "miller:0", "Xu:1"}},
        {"x", 1, 8, {"Xu:1"}},
        {"%", 1, 2, {"%off:1", "\\back:1", "_under:1", "Adam:1", "Meyer:1", "miller:0", "Xu:1"}},
        {"_", 1, 4, {"_under:1", "Adam:1", "Meyer:1", "miller:0", "Xu:1"}},
        {"\\", 1, 3, {"\\back:1", "_under:1", "Adam:1", "Meyer:1", "miller:0", "Xu:1"}},
        {"q", 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ifdb_liaPBookOpen(1, nullptr);
        ListAccessParam param{};
        param.u8_FieldId = 23;
        // The value 77 shows that a search without a hit really writes 0.
        param.u8_EntryNum = 77;
        param.pu8_Data = buffer_;
        std::strcpy(param.sz_SearchText, c.text);
        EXPECT_EQ(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param), c.result);
        EXPECT_EQ(param.sz_SearchText[1], '\0');
        EXPECT_EQ(param.u8_EntryNum, c.entries.size());
        if (c.result == 0) continue;
        EXPECT_EQ(names_and_flags(buffer_, param.u16_DataLen), c.entries);
        EXPECT_EQ(param.u8_Position, c.position);
        EXPECT_EQ(param.u8_StartIndex, c.position);
        // The end is always the position plus 6, even past the end of the list: "x" asks for 8..14
        // and gets one entry. The entry id then names the last position packed, 8 + 1 - 1 = 8.
        EXPECT_EQ(param.u8_EndIndex, c.position + 6);
        EXPECT_EQ(param.u8_EntryId, c.position + c.entries.size() - 1);
        EXPECT_EQ(param.u8_Result, 1);
        EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_REFILL);
        EXPECT_EQ(st_liaCashView[0].u8_Start, c.position);
    }
}

// Latin-9 initials are matched byte for byte, also without the order index (databases made
// by other programs lack it).
TEST_F(PBookTest, LetterSearchMatchesLatin9InitialsExactly) {
    exec("DROP INDEX idx_pbook_order");
    add({{1, "Adam"}, {2, "\xC4n"}, {3, "\xD6l"}, {4, "Zed"}});
    // Handset order (bytes after the ASCII letters): Adam, Zed, \xC4n, \xD6l.
    const struct {
        // Only ASCII letters are folded. "\xE4" is the small form of "\xC4" in Latin-9 and still
        // finds nothing, while "z" finds "Zed".
        const char *letter;
        int result, position;
    } cases[] = {{"\xC4", 1, 3}, {"\xD6", 1, 4}, {"\xE4", 0, 0}, {"\xDC", 0, 0}, {"z", 1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.letter)));
        ifdb_liaPBookOpen(1, nullptr);
        ListAccessParam param{};
        param.u8_FieldId = 23;
        param.pu8_Data = buffer_;
        std::strcpy(param.sz_SearchText, c.letter);
        EXPECT_EQ(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param), c.result);
        if (c.result) {
            EXPECT_EQ(param.u8_Position, c.position);
        }
    }
}

// A search leaves the view in refill mode even when the handset never opened it.
TEST_F(PBookTest, LetterSearchSwitchesANeverOpenedViewToRefill) {
    put_range(1, 12, "1");
    read(1, 2, 8);  // a never-opened view goes to append mode
    ASSERT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_APPEND);
    ListAccessParam param{};
    param.u8_FieldId = 23;
    param.pu8_Data = buffer_;
    std::strcpy(param.sz_SearchText, "n");
    ASSERT_EQ(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param), 1);
    EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_REFILL);
    EXPECT_EQ(st_liaCashView[0].u8_Start, param.u8_Position);
    EXPECT_EQ(param.u8_EntryId, st_liaCashView[0].u8_End);
}

TEST_F(PBookTest, LetterSearchRefusals) {
    add({{1, "Adam"}});
    // Only field 23, the last name, can be searched. A refusal leaves the entry count at 77,
    // unlike a search without a hit, which sets it to 0, but the handset's view has become the
    // current one by then.
    struct Case {
        uint8_t field;
        const char *text;
        const char *err;
    } cases[] = {
        {24, "A", "Wrong field id\n"},
        {23, "", "Searched char is empty\n"},
    };
    for (const Case &c : cases) {
        ListAccessParam param{};
        param.u8_FieldId = c.field;
        param.u8_EntryNum = 77;
        param.pu8_Data = buffer_;
        std::strcpy(param.sz_SearchText, c.text);
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param), 0);
        cap.stop();
        EXPECT_EQ(cap.err(), c.err);
        EXPECT_EQ(param.u8_EntryNum, 77);
        EXPECT_EQ(pst_CurCashView, &st_liaCashView[0]);
    }
}

// A search that found its letter but could not read the entries has shown nothing: it reports
// the read's failure instead of success.
TEST_F(PBookTest, LetterSearchWhoseReadFailsReportsTheFailure) {
    add({{1, "Adam"}, {2, "Berg"}});
    // Reading the home numbers is denied: the lookups still run, the window read fails.
    sqlite3_set_authorizer(
        pdb_mgnt,
        [](void *, int action, const char *, const char *column, const char *, const char *) {
            // SQLite asks the authorizer while it compiles a statement, so a query that names HOME
            // fails before its first row. The search for the initial does not touch that column
            // and still finds Berg.
            return action == SQLITE_READ && column != nullptr && std::strcmp(column, "HOME") == 0 ? SQLITE_DENY
                                                                                                  : SQLITE_OK;
        },
        nullptr);
    ifdb_liaPBookOpen(1, nullptr);
    ListAccessParam param{};
    param.u8_FieldId = 23;
    param.pu8_Data = buffer_;
    std::strcpy(param.sz_SearchText, "b");
    Capture cap;
    EXPECT_EQ(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &param), 0);
    cap.stop();
    // The hook belongs to the connection, so it is removed before anything else uses the database.
    sqlite3_set_authorizer(pdb_mgnt, nullptr, nullptr);
    EXPECT_EQ(param.u8_Result, 0);
    EXPECT_EQ(param.u8_EntryNum, 0);
    EXPECT_NE(cap.out().find("Error: "), std::string::npos);
}

TEST_F(PBookTest, ReadsStillWorkWithAListOf256Entries) {
    // 256 is the first count that becomes 0 in a byte. A read that judged the list by that byte
    // would take it for empty and pack nothing.
    put_range(1, 256, "1");
    ifdb_liaPBookOpen(1, nullptr);
    Read r = read(1, 250, 252);
    EXPECT_EQ(r.result, 1);
    // All names share the initial N, so a window in the middle opens no new letter and each flag
    // is 0.
    EXPECT_EQ(r.entries, (std::vector<std::string>{"N250:0", "N251:0", "N252:0"}));
}

}  // namespace
}  // namespace dectlia::test
