// Phonebook deleting: the entry delete with the access-right reference count and its refusals,
// the removal of one access right, the whole-phonebook delete, copy and share (one commit each,
// however many entries), and the bounded collecting row visitors.
#include <iterator>

#include "pbook_fixture.hpp"
#include "schema.hpp"

namespace dectlia::test {
namespace {

class PBookDeleteTest : public PBookFixture {
protected:
    // Handset 1 sees the entries 1, 2, 3 and 300 (rights 1, 12, 31, 1); entry 4 (rights 2) and
    // entry 44 (300 cut to a byte; rights 2) belong to handset 2 only.
    void put_shared_book() {
        exec("DELETE FROM tbl_pbook");
        put(1, "Adam", "1");
        put(2, "Berg", "12");
        put(3, "Cole", "31");
        put(4, "Dahl", "2");
        put(44, "Eck", "2");
        put(300, "Zorn", "1");
    }

    std::string all_rights() {
        std::string out;
        for (const auto &row : rows("SELECT ID, ACCRIGHTS FROM tbl_pbook ORDER BY ID"))
            out += row[0] + ":" + row[1] + " ";
        return out;
    }
};

TEST_F(PBookDeleteTest, EntryDeleteCountsTheHandsetsThatShareTheEntry) {
    struct Case {
        int handset;
        const char *rights;  // of entry 2, at position 2 of the handset's list
        const char *after;
        std::string err;
    } cases[] = {
        {1, "1", "<no row>",
         "dectlia/ifdb_lia_pbook: From entry index: position, 2 (L)\n"
         "dectlia/ifdb_lia_pbook: sz_SqlCmd = DELETE FROM tbl_pbook WHERE ID=2 (L)\n"
         "dectlia/ifdb_lia_pbook: Deleted entry from DB, 2 (L)\n"},
        {1, "12", "2",
         "dectlia/ifdb_lia_pbook: From entry index: position, 2 (L)\n"
         "dectlia/ifdb_lia_pbook: Deleted entry from access right reference counter (L)\n"},
        {2, "123", "13",
         "dectlia/ifdb_lia_pbook: From entry index: position, 2 (L)\n"
         "dectlia/ifdb_lia_pbook: Deleted entry from access right reference counter (L)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rights);
        exec("DELETE FROM tbl_pbook");
        put(1, "Adam", "12");
        put(2, "Berg", c.rights);
        put(3, "Cole", "12");
        ifdb_liaPBookOpen(c.handset, nullptr);
        st_liaCashView[c.handset - 1].u8_Mode = CASH_VIEW_APPEND;
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryDelete(c.handset, 2), 1);
        cap.stop();
        EXPECT_EQ(lines_of(cap.err()), c.err);
        EXPECT_EQ(cap.out(), "");
        EXPECT_EQ(rights_of(2), c.after);
        EXPECT_EQ(count(c.handset), 2);
        EXPECT_EQ(st_liaCashView[c.handset - 1].u8_Mode, CASH_VIEW_REFILL);
    }
    EXPECT_EQ(count(1), 3);  // handset 2's delete left entry 2 to handsets 1 and 3
}

TEST_F(PBookDeleteTest, EntryDeleteRefusesWhatItCannotAddress) {
    struct Case {
        const char *name;
        int position;
        const char *err_tail;
    } cases[] = {
        {"past the end", 5, "No valid entry index is found.\n"},
        {"id 201", 3, "Error: Out of the range of phone book number\n"},
        {"id 300", 4, "Error: Out of the range of phone book number\n"},
    };
    put(1, "Adam", "1");
    put(2, "Berg", "1");
    put(201, "Cole", "1");
    put(300, "Dahl", "1");
    put(44, "Eck", "2");
    const std::string before = all_rights();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ifdb_liaPBookOpen(1, nullptr);
        st_liaCashView[0].u8_Mode = CASH_VIEW_APPEND;
        Capture cap;
        EXPECT_EQ(ifdb_liaPBookEntryDelete(1, c.position), 0);
        cap.stop();
        EXPECT_EQ(lines_of(cap.err()), "dectlia/ifdb_lia_pbook: From entry index: position, " +
                                           std::to_string(c.position) + " (L)\n" + c.err_tail);
        EXPECT_EQ(all_rights(), before);
        EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_APPEND);
    }
}

// After a delete the view still shows the deleted id at its position until the next read; an
// operation on that position finds no entry and says so.
TEST_F(PBookDeleteTest, NoSuccessForAnEntryThatIsGone) {
    put(1, "Adam", "1");
    put(2, "Berg", "1");
    put(3, "Cole", "12");
    ifdb_liaPBookOpen(1, nullptr);
    show(1, 1, 3);
    Capture cap;
    ASSERT_EQ(ifdb_liaPBookEntryDelete(1, 2), 1);
    cap.stop();

    Capture again;
    EXPECT_EQ(ifdb_liaPBookEntryDelete(1, 2), 0);
    again.stop();
    EXPECT_EQ(lines_of(again.err()), "dectlia/ifdb_lia_pbook: From entry index: position, 2 (L)\n"
                                     "dectlia/ifdb_lia_pbook: Cash view, 1 (L)\n"
                                     "No valid entry index is found.\n");
    EXPECT_EQ(again.out(), "");

    for (const std::string &req : {request({{23, "X"}}), request({{47, "2"}})}) {
        PageEnd data(req);
        ListAccessParam p = param_for(data);
        p.u8_Position = 2;
        p.u8_Result = 7;
        Capture update;
        EXPECT_EQ(ifdb_liaPBookEntryUpdate(1, &p), 0);
        update.stop();
        EXPECT_EQ(p.u8_Result, 0);
        EXPECT_EQ(p.u8_EntryId, 2);
    }
    EXPECT_EQ(view_ids(1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(all_rights(), "1:1 3:12 ");

    // The next read shows the list as it is; position 2 is entry 3 now.
    show(1, 1, 7);
    Capture last;
    EXPECT_EQ(ifdb_liaPBookEntryDelete(1, 2), 1);
    last.stop();
    EXPECT_EQ(all_rights(), "1:1 3:2 ");
}

TEST_F(PBookDeleteTest, ASecondDeleteNeverTakesAnEntryFromTheHandsetsThatStillHoldIt) {
    put(1, "Adam", "24");
    put(2, "Berg", "2");
    ifdb_liaPBookOpen(2, nullptr);
    show(2, 1, 2);
    Capture cap;
    ASSERT_EQ(ifdb_liaPBookEntryDelete(2, 1), 1);  // only handset 2's digit goes
    EXPECT_EQ(ifdb_liaPBookEntryDelete(2, 1), 0);  // the view still shows entry 1
    cap.stop();
    EXPECT_NE(cap.err().find("No valid entry index is found.\n"), std::string::npos);
    EXPECT_EQ(all_rights(), "1:4 2:2 ");
}

TEST_F(PBookDeleteTest, EntryDeleteWhoseAccessRightsCannotBeRead) {
    put(1, "Adam", "12");
    ifdb_liaPBookOpen(1, nullptr);
    show(1, 1, 1);
    st_liaCashView[0].u8_Mode = CASH_VIEW_APPEND;
    exec("ALTER TABLE tbl_pbook RENAME TO gone");
    Capture cap;
    EXPECT_EQ(ifdb_liaPBookEntryDelete(1, 1), 0);  // the view still names the entry
    cap.stop();
    EXPECT_EQ(cap.out(), "Error: no such table: tbl_pbook\n");
    EXPECT_NE(lines_of(cap.err()).find("dectlia/ifdb_lia_pbook: ERROR: getting access right fails (L)\n"),
              std::string::npos);
    EXPECT_EQ(st_liaCashView[0].u8_Mode, CASH_VIEW_APPEND);
    exec("ALTER TABLE gone RENAME TO tbl_pbook");
}

TEST_F(PBookDeleteTest, AccessRightRemoveTakesOutTheFirstDigit) {
    struct Case {
        int handset;
        const char *stored;
        int entry_id, result;
        const char *after;
    } cases[] = {
        {2, "123", 5, 1, "13"},
        {2, "13", 5, 1, "13"},  // written back unchanged
        {1, "1x1", 5, 1, "x1"},
        {1, "1", 6, 0, "1"},  // no entry 6
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        exec("DELETE FROM tbl_pbook");
        put(5, "Entry", c.stored);
        EXPECT_EQ(_ifdb_liaAccessRightRemove(c.handset, c.entry_id), c.result);
        EXPECT_EQ(rights_of(5), c.after);
    }
}

TEST_F(PBookDeleteTest, WholePhonebookDeleteKeepsOtherHandsetsEntries) {
    put_shared_book();
    st_liaCashView[0] = LiaCashView{1, 3, {1, 2, 3}, 1, CASH_VIEW_APPEND};
    Capture cap;
    EXPECT_EQ(ifdb_liaPBookDelete(1), 1);
    cap.stop();
    EXPECT_EQ(cap.err(), "");
    EXPECT_EQ(cap.out(), "");
    EXPECT_EQ(all_rights(), "2:2 3:3 4:2 44:2 ");
    EXPECT_EQ(count(1), 0);
    const LiaCashView emptied{0, 0, {1, 2, 3}, 1, CASH_VIEW_APPEND};
    EXPECT_EQ(std::memcmp(&st_liaCashView[0], &emptied, sizeof emptied), 0);

    // A handset without entries: the collecting statement's result, and nothing changes.
    st_liaCashView[4] = LiaCashView{2, 3, {7, 8}, 0, CASH_VIEW_REFILL};
    const LiaCashView kept = st_liaCashView[4];
    EXPECT_EQ(ifdb_liaPBookDelete(5), 1);
    EXPECT_EQ(std::memcmp(&st_liaCashView[4], &kept, sizeof kept), 0);
    EXPECT_EQ(all_rights(), "2:2 3:3 4:2 44:2 ");
}

TEST_F(PBookDeleteTest, WholePhonebookDeleteOfMoreThanAHundredEntriesIsOneCommit) {
    put_range(1, 255, "1");
    exec("UPDATE tbl_pbook SET ACCRIGHTS = '12' WHERE ID % 2 = 0");
    put(1000, "Other", "2");
    count_commits();
    EXPECT_EQ(ifdb_liaPBookDelete(1), 1);
    EXPECT_EQ(commits_, 1);
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_pbook WHERE ACCRIGHTS = '2'"), "128");  // 127 shared + entry 1000
    EXPECT_EQ(value("SELECT COUNT(*) FROM tbl_pbook"), "128");
}

// Copy and share only add digits: every entry of the source handset's list, no other entry.
TEST_F(PBookDeleteTest, CopyAndShareMergeIntoEveryEntryOfTheList) {
    struct Case {
        const char *name;
        std::string req;
        const char *after;
    } cases[] = {
        {"23", request({{46, "23"}}), "1:123 2:123 3:312 4:2 44:2 300:123 "},
        {"9", request({{46, "9"}}), "1:1 2:12 3:31 4:2 44:2 300:1 "},
        {"no field 46", request({{23, "x"}, {35, ""}}), "1:1 2:12 3:31 4:2 44:2 300:1 "},
    };
    for (const bool share : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(share ? "share " : "copy ") + c.name);
            put_shared_book();
            PageEnd data(c.req);
            ListAccessParam p = param_for(data);
            p.u8_Result = 7;
            p.u8_EntryNum = 7;
            count_commits();
            Capture cap;
            share ? ifdb_liaPBookUpdate(1, &p) : ifdb_liaPBookCopy(1, &p);
            cap.stop();
            EXPECT_EQ(all_rights(), c.after);
            EXPECT_EQ(commits_, 1);
            const bool has_46 = c.req[0] == 46;
            EXPECT_EQ(p.u8_Result, share && !has_46 ? 7 : 1);
            EXPECT_EQ(p.u8_EntryNum, share && !has_46 ? 7 : 4);
        }
    }
    // After the copy with 23 handsets 2 and 3 see the copied entries.
    put_shared_book();
    PageEnd data(request({{46, "23"}}));
    ListAccessParam p = param_for(data);
    ifdb_liaPBookCopy(1, &p);
    EXPECT_EQ(count(2), 6);
    EXPECT_EQ(count(3), 4);
}

// The whole-phonebook copy merges into every entry of the list as the one-entry share merges
// into it, also into access rights of odd shapes (characters that are no handset digit, eight
// digits, more than eight bytes, the first byte of a UTF-8 letter), on the library's own handle
// and on one the host left in pdb_mgnt; entries of other handsets stay as they were.
TEST_F(PBookDeleteTest, CopyMergesAsTheOneEntryShareMergesIntoRightsOfAnyShape) {
    const char *const shapes[] = {"1", "1x2", "1234567", "12345678", "1abcdefghij", "1\xC3\xA9", "21", "x1y", "2"};
    const auto fill = [&](sqlite3 *db) {
        exec_sql(db, "DELETE FROM tbl_pbook");
        for (std::size_t i = 0; i < std::size(shapes); ++i)
            ASSERT_TRUE(sql::run(db, "INSERT INTO tbl_pbook (ID, LNAME, ACCRIGHTS) VALUES (?1, 'N', ?2)",
                                 {static_cast<std::int64_t>(i + 1), sql::text(shapes[i])})
                            .ok());
    };
    const auto rights_in = [](sqlite3 *db) {
        std::string out;
        for (const auto &row : query_rows(db, "SELECT ID, hex(ACCRIGHTS) FROM tbl_pbook ORDER BY ID"))
            out += row[0] + ":" + row[1] + " ";
        return out;
    };
    const char *add = "3a29";  // the a and the 9 are no handset digits
    fill(pdb_mgnt);
    for (std::size_t id = 1; id < std::size(shapes); ++id) _ifdb_PBookEntryCopy(1, add, static_cast<int>(id));
    const std::string expected = rights_in(pdb_mgnt);

    sqlite3 *library = pdb_mgnt;
    sqlite3 *host = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file("host.db").c_str(), &host), SQLITE_OK);
    exec_sql(host, schema::kSql);
    for (sqlite3 *db : {library, host}) {
        SCOPED_TRACE(db == host ? "the host's handle" : "the library's handle");
        fill(db);
        PageEnd data(request({{46, add}}));
        ListAccessParam p = param_for(data);
        pdb_mgnt = db;
        Capture cap;
        ifdb_liaPBookCopy(1, &p);
        cap.stop();
        pdb_mgnt = library;
        EXPECT_EQ(rights_in(db), expected);
        EXPECT_EQ(p.u8_EntryNum, 8);
        EXPECT_EQ(p.u8_Result, 1);
        EXPECT_EQ(cap.out() + cap.err(), "");
    }
    sqlite3_close(host);
}

// The update of entry 2 runs out of memory (a trigger's function reports it): SQLite undoes that
// statement alone and keeps the transaction open.
void out_of_memory(sqlite3_context *context, int, sqlite3_value **) { sqlite3_result_error_nomem(context); }

// A copy whose database fails part way keeps nothing: also while a callback result byte left at
// 101 makes the executor count the failure as a success, with no line.
TEST_F(PBookDeleteTest, ACopyTheDatabaseFailsUnderKeepsNothingAlsoWhenTheExecutorExcusesIt) {
    ASSERT_EQ(
        sqlite3_create_function(pdb_mgnt, "out_of_memory", 0, SQLITE_UTF8, nullptr, out_of_memory, nullptr, nullptr),
        SQLITE_OK);
    exec("CREATE TRIGGER fails AFTER UPDATE ON tbl_pbook WHEN NEW.ID = 2 BEGIN SELECT out_of_memory(); END");
    for (const int byte : {0, IFDB_SQL_WALK_DONE}) {
        SCOPED_TRACE(byte);
        exec("DELETE FROM tbl_pbook");
        put_range(1, 3, "1");
        PageEnd data(request({{46, "2"}}));
        ListAccessParam p = param_for(data);
        _ifdb_SqlCallbackRetValueSet(static_cast<uint8_t>(byte));
        Capture cap;
        ifdb_liaPBookCopy(1, &p);
        cap.stop();
        _ifdb_SqlCallbackRetValueReset();
        EXPECT_EQ(p.u8_Result, 0);
        EXPECT_EQ(all_rights(), "1:1 2:1 3:1 ");
        EXPECT_EQ(cap.out(), byte == 0 ? "Error: out of memory\n" : "");
    }
}

TEST_F(PBookDeleteTest, ShareTakesEveryField46AndALaterCopyField46Wins) {
    put_shared_book();
    PageEnd twice(request({{46, "2"}, {35, ""}, {46, "5"}}));
    ListAccessParam p = param_for(twice);
    ifdb_liaPBookUpdate(1, &p);
    EXPECT_EQ(all_rights(), "1:125 2:125 3:3125 4:2 44:2 300:125 ");

    put_shared_book();
    ListAccessParam q = param_for(twice);
    ifdb_liaPBookCopy(1, &q);
    EXPECT_EQ(all_rights(), "1:15 2:125 3:315 4:2 44:2 300:15 ");
}

// The share reaches every entry of the list, also when the view has not been read since an
// add moved the positions.
TEST_F(PBookDeleteTest, ShareReachesEveryEntryWhateverTheViewShows) {
    put_range(1, 8, "1");
    ifdb_liaPBookOpen(1, nullptr);
    show(1, 1, 7);
    PageEnd add(request({{23, "Aaron"}}));
    ListAccessParam a = param_for(add);
    Capture cap;
    ifdb_liaPBookEntryAdd(1, &a);
    cap.stop();
    count_commits();
    EXPECT_EQ(_ifdb_PBookAccessRightUpdate(1, "2"), 1);
    EXPECT_EQ(commits_, 1);
    EXPECT_EQ(count(2), 9);
}

// A whole-phonebook delete, copy or share is kept whole or not at all when the database itself
// fails under one of its steps (a full disk while entry 3 is written): its result tells the
// failure and the executor prints the line. A step that is only refused (a trigger vetoes
// entry 3) leaves the other steps done, as a failing step always did.
TEST_F(PBookDeleteTest, AWholePhonebookOperationIsUndoneWhenTheDatabaseFailsUnderAStep) {
    const char *untouched = "1:1 2:12 3:31 4:2 44:2 300:1 ";
    const struct {
        const char *what;
        const char *trigger;
        const char *deleted, *copied, *shared;
    } cases[] = {
        {"full disk",
         "CREATE TRIGGER step_fails AFTER UPDATE ON tbl_pbook WHEN NEW.ID = 3 "
         "BEGIN INSERT INTO ballast VALUES (randomblob(200000)); END",
         untouched, untouched, untouched},
        {"refused",
         "CREATE TRIGGER step_fails BEFORE UPDATE ON tbl_pbook WHEN NEW.ID = 3 "
         "BEGIN SELECT RAISE(ABORT, 'entry 3 stays'); END",
         "2:2 3:31 4:2 44:2 ", "1:123 2:123 3:31 4:2 44:2 300:123 ", "1:12 2:12 3:31 4:2 44:2 300:12 "},
    };
    exec("CREATE TABLE ballast (B)");
    for (const auto &c : cases) {
        const bool fails = c.deleted == untouched;
        for (const int op : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (op == 0 ? " delete" : op == 1 ? " copy" : " share"));
            exec("DROP TRIGGER IF EXISTS step_fails");
            put_shared_book();
            exec(c.trigger);
            PageEnd data(request({{46, op == 1 ? "23" : "2"}}));
            ListAccessParam p = param_for(data);
            exec("PRAGMA max_page_count = " + value("PRAGMA page_count"));  // no room for the ballast
            Capture cap;
            int result = 0;
            if (op == 0) result = ifdb_liaPBookDelete(1);
            if (op == 1) ifdb_liaPBookCopy(1, &p);
            if (op == 2) ifdb_liaPBookUpdate(1, &p);
            cap.stop();
            exec("PRAGMA max_page_count = 1073741823");
            if (op != 0) result = p.u8_Result;
            EXPECT_EQ(all_rights(), op == 0 ? c.deleted : op == 1 ? c.copied : c.shared);
            EXPECT_EQ(result, fails ? 0 : 1);
            EXPECT_EQ(cap.out().find("Error: database or disk is full") != std::string::npos, fails) << cap.out();
            EXPECT_NE(cap.out().find("Error: "), std::string::npos) << cap.out();
            EXPECT_EQ(sqlite3_get_autocommit(pdb_mgnt), 1);
        }
    }
}

TEST_F(PBookDeleteTest, CollectingVisitorsStayWithinTheirLists) {
    put_range(1, 150, "1");
    put(300, "Zorn", "12");
    std::uint16_t words[LIA_PBOOK_LIST_MAX + 1] = {};
    words[LIA_PBOOK_LIST_MAX] = 0xBEEF;
    start_row_counter();
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT * FROM tbl_pbook ORDER BY ID DESC", _ifdb_CallbackPbookDelete, words), 1);
    EXPECT_EQ(pbook::state().u16_RowCounter, 151);
    EXPECT_EQ(words[0], 1);  // id 300 does not fit a byte: 0, shared
    EXPECT_EQ(words[1], 150 << 8);
    EXPECT_EQ(words[LIA_PBOOK_LIST_MAX - 1], 52 << 8);
    EXPECT_EQ(words[LIA_PBOOK_LIST_MAX], 0xBEEF);

    std::uint8_t ids[LIA_PBOOK_LIST_MAX + 1] = {};
    ids[LIA_PBOOK_LIST_MAX] = 0xEE;
    start_row_counter();
    EXPECT_EQ(_ifdb_liaSQLCommandExec("SELECT ID FROM tbl_pbook ORDER BY ID DESC", _ifdb_CallbackFuncEntryIdsGet, ids),
              1);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 150);
    EXPECT_EQ(ids[LIA_PBOOK_LIST_MAX - 1], 52);
    EXPECT_EQ(ids[LIA_PBOOK_LIST_MAX], 0xEE);
}

}  // namespace
}  // namespace dectlia::test
