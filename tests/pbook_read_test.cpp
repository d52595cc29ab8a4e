// The phonebook window read against the plain walk it replaces: the count first, then every
// entry of the handset's list in order through the exported row visitor, stopped past the
// window. Both run from the same state over windows at every kind of position, with and
// without the order index, on views in every mode; everything a caller can see must agree:
// result, record, buffer, views, letter memory, row counter, subquery text and printed lines.
#include <cctype>
#include <cstring>
#include <string>

#include "ifdb_lia.hpp"
#include "ifdb_lia_pbook.hpp"
#include "pbook_fixture.hpp"

namespace dectlia::test {
namespace {

constexpr std::size_t kBuffer = 2048;

// The walk's read and its record, the argument of its row visitor.
struct Walk {
    pbook::Read read;
    ListAccessParam *param;
};

// Every row through the body of the exported row visitor _ifdb_CallbackPBookEntryGet, with the
// read the walk prepared.
int walk_visitor(void *arg, int n_columns, char **values, char **names) {
    auto *walk = static_cast<Walk *>(arg);
    return pbook::walk_row(walk->read, *walk->param, n_columns, values, names);
}

// The read as a literal walk: count, view preparation, every row through the visitor.
int walk_read(int handset, ListAccessParam &param) {
    pbook::Call call;
    const LiaCashView *view = call.serve(handset);
    const sql::Result<int> counted = pbook::entry_count(handset);
    const int count = counted.value;
    param.u8_EntryNum = static_cast<uint8_t>(count);
    if (count == 0) {
        call.publish();
        return sql::one_or_zero(counted.outcome);
    }
    param.u16_DataLen = 0;
    Walk walk{pbook::Read{*view, call.last_letter}, &param};
    pbook::prepare(walk.read, param);
    const std::string text = std::string("SELECT * FROM tbl_pbook WHERE ID IN ") +
                             _ifdb_liaPBookFromHSCreate(handset, "ID") + " " DECTLIA_PBOOK_ORDER_BY;
    const int result = _ifdb_liaSQLCommandExec(text.c_str(), walk_visitor, &walk);
    param.u8_Result = static_cast<uint8_t>(result);
    _ifdb_SqlCallbackRetValueReset();
    const int rows = walk.read.rows;
    const int packed = rows >= param.u8_StartIndex ? rows - param.u8_StartIndex + 1 : 0;
    pbook::complete(walk.read, param, result == 1, packed);
    param.u8_EntryNum = static_cast<uint8_t>(packed);
    param.u16_DataLen = walk.read.length;
    call.keep(walk.read);
    call.publish();
    return result;
}

// The letter search as its steps one by one: the first entry with the initial, its position
// through the position walk, then the read of the seven entries from there.
int step_search(int handset, ListAccessParam &param) {
    pst_CurCashView = pbook::view_of(handset);
    param.sz_SearchText[1] = '\0';
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(param.sz_SearchText[0])));
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(upper)));
    std::string id;
    {
        sql::Query first(
            "SELECT ID FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET
            " AND substr(CAST(LNAME AS BLOB), 1, 1) IN (CAST(?2 AS BLOB), CAST(?3 AS BLOB)) " DECTLIA_PBOOK_ORDER_BY
            " LIMIT 1",
            {std::int64_t{handset}, std::string_view(&upper, 1), std::string_view(&lower, 1)});
        if (first.next()) id = first.text(0);
    }
    if (id.empty()) {
        param.u8_EntryNum = 0;
        return 0;
    }
    param.u8_Position = static_cast<uint8_t>(_ifdb_PositionIndexGet(handset, std::stoi(id)));
    param.u8_EntryId = param.u8_Position;
    param.u8_StartIndex = param.u8_Position;
    param.u8_EndIndex = static_cast<uint8_t>(param.u8_StartIndex + 6);
    pbook::view_of(handset)->u8_Mode = CASH_VIEW_REFILL;
    walk_read(handset, param);
    return 1;
}

// Everything a read can change, as bytes.
struct Seen {
    int result = 0;
    std::string param, buffer, views, state, out, err, current;

    bool operator==(const Seen &) const = default;
};

std::string raw(const void *p, std::size_t n) { return std::string(static_cast<const char *>(p), n); }

std::string state_bytes() {
    const pbook::State &st = pbook::state();
    return raw(&st.u16_RowCounter, sizeof st.u16_RowCounter) + raw(st.sz_LastLetter.data(), 2) +
           raw(&st.u8_AccRightLen, 1) + raw(st.sz_PBookFromHS.data(), st.sz_PBookFromHS.size());
}

// The phonebook fixture starts every test with empty views and a fresh phonebook state.
class PBookReadTest : public PBookFixture {
protected:
    // Names with shared initials in both cases, equal names told apart by first name or id,
    // Latin-9 initials, a NULL name, long texts; handset 1 sees ids 1..n, handset 2 a few.
    void fill(int n) {
        static const char *const kLast[] = {"Adam",    "adler",    "Bauer", "berg", "Berg", "Brandt-Schwarzenberger",
                                            "Cole",    "\xC4rger", "same",  "Same", "SAME", "Zed",
                                            "\xD6zil", "zorn"};
        const int kinds = static_cast<int>(std::size(kLast));
        for (int i = 1; i <= n; ++i) {
            const std::string last = i % 23 == 0 ? "NULL" : std::string("'") + kLast[(i * 7) % kinds] + "'";
            exec("INSERT INTO tbl_pbook(ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) VALUES(" +
                 std::to_string(i) + ", " + last + ", '" + (i % 3 ? "Anna" : "Maximiliane-Theresia") +
                 "', '03012345678901234567" + std::to_string(i) + "', NULL, '0170', '" + (i % 5 ? "1" : "12") + "')");
        }
    }

    Seen observe(bool walk, int handset, int start, int end, char letter = '\0') {
        ListAccessParam param{};
        param.u8_FieldId = IFDB_FIELD_LAST_NAME;
        param.sz_SearchText[0] = letter;
        param.sz_SearchText[1] = 'x';
        param.u8_EntryNum = 0xEE;
        param.u8_EntryId = 0xDD;
        param.u8_Result = 0x77;
        param.u16_DataLen = 0xBEEF;
        param.u8_StartIndex = static_cast<uint8_t>(start);
        param.u8_EndIndex = static_cast<uint8_t>(end);
        param.pu8_Data = buffer_;
        std::memset(buffer_, 0xA5, sizeof buffer_);
        Seen seen;
        Capture cap;
        if (letter != '\0')
            seen.result =
                walk ? step_search(handset, param) : ifdb_liaPBookEntryBeginningWithLetterSearch(handset, &param);
        else
            seen.result = walk ? walk_read(handset, param) : ifdb_liaPBookEntryGet(handset, &param);
        cap.stop();
        param.pu8_Data = nullptr;
        seen.param = raw(&param, sizeof param);
        seen.buffer = raw(buffer_, sizeof buffer_);
        seen.views = raw(st_liaCashView, sizeof st_liaCashView);
        seen.state = state_bytes();
        seen.out = cap.out();
        seen.err = cap.err();
        seen.current =
            std::to_string(pst_CurCashView - st_liaCashView) + "/" + std::to_string(_ifdb_SqlCallbackRetValueGet());
        return seen;
    }

    // Both reads from the state as it is; the state the read leaves stays for the next step.
    void expect_same_read(int handset, int start, int end, char letter = '\0') {
        SCOPED_TRACE("handset " + std::to_string(handset) + ", window " + std::to_string(start) + ".." +
                     std::to_string(end) + (letter != '\0' ? std::string(", letter ") + letter : std::string()));
        LiaCashView views[8];
        std::memcpy(views, st_liaCashView, sizeof views);
        const pbook::State state = pbook::state();
        LiaCashView *current = pst_CurCashView;

        const Seen walked = observe(true, handset, start, end, letter);
        std::memcpy(st_liaCashView, views, sizeof views);
        pbook::restore(state);
        pst_CurCashView = current;
        const Seen read = observe(false, handset, start, end, letter);
        EXPECT_EQ(read.result, walked.result);
        EXPECT_EQ(read.param, walked.param);
        EXPECT_EQ(read.buffer, walked.buffer);
        EXPECT_EQ(read.views, walked.views);
        EXPECT_EQ(read.state, walked.state);
        EXPECT_EQ(read.out, walked.out);
        EXPECT_EQ(read.err, walked.err);
        EXPECT_EQ(read.current, walked.current);
    }

    // Windows at the start, in the middle, at the end and past it, single entries, windows that
    // end before they start, and the longest window a byte allows.
    void sweep(int handset, int n) {
        const int starts[] = {1, 2, 3, 7, 8, 9, n / 2, n - 1, n, n + 1, n + 2, 200, 255};
        for (const int start : starts) {
            if (start < 1 || start > 255) continue;
            for (const int end : {start - 1, start, start + 1, start + 6, start + 9, 255})
                if (end >= 0 && end <= 255) expect_same_read(handset, start, end);
        }
    }

    // Scroll steps by one entry, back and forth, from a never-opened view (append and prepend
    // modes), then the same after an open (refill mode).
    void scroll(int handset) {
        expect_same_read(handset, 1, 7);
        for (int s = 8; s <= 12; ++s) expect_same_read(handset, s, s);
        for (int s = 5; s >= 1; --s) expect_same_read(handset, s, s);
        expect_same_read(handset, 3, 9);
        expect_same_read(handset, 10, 10);
        ifdb_liaPBookOpen(handset, nullptr);
        for (int s = 1; s <= 4; ++s) expect_same_read(handset, s, s + 6);
    }

    uint8_t buffer_[kBuffer] = {};
};

TEST_F(PBookReadTest, EveryWindowAgreesWithTheWalkWithAndWithoutTheOrderIndex) {
    fill(40);
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "order index" : "no index");
        if (!indexed) exec("DROP INDEX idx_pbook_order");
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);
        pbook::reset_state();
        scroll(1);
        sweep(1, 40);
        ifdb_liaPBookOpen(2, nullptr);
        sweep(2, 8);
    }
}

// The letter search, which finds its entry and reads the seven from there in one walk, agrees
// with its steps one by one: initials in both cases, Latin-9 initials, a letter no entry has, a
// first entry at position 1 and near the end, on a fresh view, an opened one and a read one,
// with and without the order index.
TEST_F(PBookReadTest, TheLetterSearchAgreesWithItsStepsOneByOne) {
    fill(40);
    const char letters[] = {'a', 'B', 's', 'z', '\xC4', '\xD6', 'q', '%'};
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "order index" : "no index");
        if (!indexed) exec("DROP INDEX idx_pbook_order");
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);
        pbook::reset_state();
        for (const char letter : letters) expect_same_read(1, 0, 0, letter);
        ifdb_liaPBookOpen(2, nullptr);
        for (const char letter : letters) expect_same_read(2, 0, 0, letter);
        expect_same_read(1, 12, 18);
        for (const char letter : letters) expect_same_read(1, 0, 0, letter);
    }
}

TEST_F(PBookReadTest, ListsWithoutEntriesAndFailuresAgreeWithTheWalk) {
    fill(12);
    // A handset without entries, on a view that a read would otherwise change: in prepend mode
    // with an empty view (the preparation would clear the letter memory and switch to append).
    st_liaCashView[2] = LiaCashView{0, 0, {4, 4, 4, 4, 4, 4, 4}, 1, CASH_VIEW_PREPEND};
    pbook::State letter_q = pbook::state();
    letter_q.sz_LastLetter[0] = 'Q';
    pbook::restore(letter_q);
    for (const int start : {1, 5, 255}) expect_same_read(3, start, start + 6);
    EXPECT_EQ(pbook::state().sz_LastLetter[0], 'Q');
    EXPECT_EQ(st_liaCashView[2].u8_Mode, CASH_VIEW_PREPEND);

    // The host's walk-done byte left standing changes how failures count; both agree on it.
    _ifdb_SqlCallbackRetValueSet(IFDB_SQL_WALK_DONE);
    expect_same_read(1, 2, 8);
    _ifdb_SqlCallbackRetValueReset();

    // A read statement that fails after the count succeeded, then a count that fails.
    exec("ALTER TABLE tbl_pbook RENAME COLUMN FNAME TO FIRST");
    ifdb_liaPBookOpen(1, nullptr);
    expect_same_read(1, 1, 7);
    expect_same_read(1, 30, 36);
    exec("ALTER TABLE tbl_pbook RENAME TO gone");
    expect_same_read(1, 1, 7);
    expect_same_read(1, 14, 20);
}

TEST_F(PBookReadTest, AListOfMoreThan255EntriesAgreesWithTheWalk) {
    fill(300);
    ifdb_liaPBookOpen(1, nullptr);
    for (const int start : {1, 120, 233, 240, 249, 255}) expect_same_read(1, start, start + 6 > 255 ? 255 : start + 6);
}

// The read asks for the window alone: one statement per read while it packs something, the
// count only for a read that packed nothing.
int count_statements(unsigned, void *arg, void *stmt, void *) {
    const char *text = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
    auto *seen = static_cast<std::vector<std::string> *>(arg);
    seen->push_back(text != nullptr ? text : "");
    return 0;
}

TEST_F(PBookReadTest, TheCountRunsOnlyWhenTheWindowPackedNothing) {
    fill(20);
    ifdb_liaPBookOpen(1, nullptr);
    std::vector<std::string> seen;
    sqlite3_trace_v2(pdb_mgnt, SQLITE_TRACE_STMT, count_statements, &seen);
    struct Case {
        int handset, start, end;
        std::size_t statements;
        bool counted;
    } cases[] = {
        {1, 1, 7, 1, false},  {1, 14, 20, 1, false}, {1, 20, 26, 1, false},
        {1, 21, 27, 2, true}, {1, 9, 8, 2, true},    {3, 1, 7, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.handset) + ": " + std::to_string(c.start) + ".." + std::to_string(c.end));
        seen.clear();
        ListAccessParam param{};
        param.u8_StartIndex = static_cast<uint8_t>(c.start);
        param.u8_EndIndex = static_cast<uint8_t>(c.end);
        param.pu8_Data = buffer_;
        ifdb_liaPBookEntryGet(c.handset, &param);
        ASSERT_EQ(seen.size(), c.statements);
        EXPECT_NE(seen[0].find("LIMIT ?2 OFFSET ?3"), std::string::npos);
        if (c.counted) {
            EXPECT_NE(seen[1].find("COUNT(ID)"), std::string::npos);
        }
    }
    sqlite3_trace_v2(pdb_mgnt, 0, nullptr, nullptr);
}

}  // namespace
}  // namespace dectlia::test
