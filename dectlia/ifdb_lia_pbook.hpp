// ifdb_lia_pbook.hpp - internal interface of the phonebook: the state one call works on and
// publishes, the handset order, the views, counts and position/id lookups, the window read with
// its view maintenance and the letter search, the edits and the deletes.
//
// Every statement of the phonebook stands in its one block (stmt, below); caller texts (search
// letters, names, numbers, access rights) are always bound as parameters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dectlia.h"
#include "diag.hpp"
#include "record.hpp"
#include "sql.hpp"
#include "storage.hpp"
#include "tables.hpp"

namespace dectlia::pbook {

inline constexpr diag::Module kModule{"dectlia/ifdb_lia_pbook"};

// The one handset order of every statement over a handset's list. The entry ID is the last
// key, so that equal names keep the same order in a read, a lookup and a delete. A macro, so
// that the statement texts take it in by literal concatenation.
#define DECTLIA_PBOOK_ORDER_BY "ORDER BY LNAME COLLATE NOCASE ASC, FNAME ASC, ID ASC"

// The test that the handset bound as ?1 sees an entry: its decimal number occurs in the access
// rights, LIKE '%h%'. The pattern is built in the statement, not bound whole: SQLite prepares a
// statement again after every new binding of a bare LIKE pattern, which would undo keeping it.
#define DECTLIA_PBOOK_OF_HANDSET "ACCRIGHTS LIKE '%' || ?1 || '%'"

// Every statement the phonebook runs, in one place. What varies is bound: the handset as ?1
// (DECTLIA_PBOOK_OF_HANDSET), ids, positions, the window and the texts. Only the update's SET
// list changes with the request: it names the columns given, from the assignments below, each
// with a parameter number of its own. The texts the phonebook prints or hands to the host are
// built apart, beside the code that shows them.
#define DECTLIA_PBOOK_TEXT_OF(x) #x
#define DECTLIA_PBOOK_NUMBER(x) DECTLIA_PBOOK_TEXT_OF(x)  // a number macro as the text of its digits

namespace stmt {

// ---- counts and lookups ----
inline constexpr std::string_view kCountOfHandset = "SELECT COUNT(ID) FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET;
inline constexpr std::string_view kCountAll = "SELECT COUNT(ID) AS total FROM tbl_pbook";
inline constexpr std::string_view kIdsInOrder =
    "SELECT ID FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET " " DECTLIA_PBOOK_ORDER_BY;
inline constexpr std::string_view kIdAtOffset =
    "SELECT ID FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET " " DECTLIA_PBOOK_ORDER_BY " LIMIT 1 OFFSET ?2";
// The ids of the list in the order the database returns them (the whole-phonebook copy and share).
inline constexpr std::string_view kIdsOfHandset = "SELECT ID FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET;

// ---- the window read and the letter search ----
// The columns the read packs, in handset order, LIMIT ?2 rows from the row after OFFSET ?3:
// a bounded sort without the order index, an index walk that ends at the window with it.
inline constexpr auto kWindow =
    tables::select<tables::pbook::kEntry,
                   "FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET " " DECTLIA_PBOOK_ORDER_BY " LIMIT ?2 OFFSET ?3">();
// The first entry whose last name's first byte is ?2 or ?3 (the letter in both cases).
inline constexpr std::string_view kFirstWithInitial =
    "SELECT ID FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET
    " AND substr(CAST(LNAME AS BLOB), 1, 1) IN (CAST(?2 AS BLOB), CAST(?3 AS BLOB)) " DECTLIA_PBOOK_ORDER_BY " LIMIT 1";
// The read's columns over the handset's whole list, in handset order: the letter search walks it
// from the first entry to the seventh after the first with the letter, finding, placing and
// reading in one walk.
inline constexpr auto kListInOrder =
    tables::select<tables::pbook::kEntry,
                   "FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET " " DECTLIA_PBOOK_ORDER_BY>();

// ---- the add ----
// The new entry takes the first of the ids 1..LIA_PBOOK_MAX_ENTRY_ID that no entry has and no
// cash view shows (?7, ",id,id,...,"), the database's own next id (the largest id + 1) first:
// handsets address entries by ids of one byte, refuse ids above 200, and a view may still show
// an entry deleted since its last read. When every such id is taken, nothing is inserted.
inline constexpr char kInsert[] =
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " DECTLIA_PBOOK_NUMBER(
        LIA_PBOOK_MAX_ENTRY_ID) ") "
                                "INSERT INTO tbl_pbook (ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
                                "SELECT i, ?1, ?2, ?3, ?4, ?5, ?6 FROM k WHERE i NOT IN (SELECT ID FROM tbl_pbook) "
                                "AND instr(?7, ',' || i || ',') = 0 "
                                "ORDER BY i = (SELECT IFNULL(MAX(ID), 0) + 1 FROM tbl_pbook) DESC, i LIMIT 1";
// The common case of the same choice, tried first: the database's own next id, read from the
// end of the table's b-tree, inserted as ?7 when it is at most LIA_PBOOK_MAX_ENTRY_ID and no
// cash view shows it.
inline constexpr std::string_view kLargestId = "SELECT MAX(ID) FROM tbl_pbook";
inline constexpr std::string_view kInsertWithId =
    "INSERT INTO tbl_pbook (ID, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) VALUES (?7, ?1, ?2, ?3, ?4, ?5, ?6)";
// After the insert: the handset's entries and how many of them the handset order puts before
// the entry ?2..?4 (last name, first name, id), that entry's position less one, without walking
// the list to it. An entry without a last name (or, under the same last name, without a first
// name) comes first, as NULL does in the order.
inline constexpr std::string_view kCountAndBefore =
    "SELECT COUNT(ID), COUNT(CASE WHEN (LNAME COLLATE NOCASE, FNAME, ID) < (?2, ?3, ?4) OR LNAME IS NULL OR "
    "(FNAME IS NULL AND LNAME = ?2 COLLATE NOCASE) THEN 1 END) FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET;

// ---- the update: "UPDATE tbl_pbook SET " + the given assignments joined by ", " + kUpdateWhere ----
inline constexpr std::string_view kUpdate = "UPDATE tbl_pbook SET ";
// The assignment of each column an update may set, by phonebook field index (PB_LAST_NAME to
// PB_MOBILE), its value bound at the parameter of its own number.
inline constexpr std::array<std::string_view, PB_MOBILE + 1> kUpdateAssignments = {
    "", "LNAME = ?1", "FNAME = ?2", "HOME = ?3", "OFFICE = ?4", "MOBILE = ?5"};
// Only an entry still in the handset's list (its digit ?7 in the access rights) is edited.
inline constexpr std::string_view kUpdateWhere = " WHERE ID = ?6 AND instr(ACCRIGHTS, ?7) > 0";
// The longest update, with every column given: the room of its text.
inline constexpr std::size_t kUpdateMax = [] {
    std::size_t n = kUpdate.size() + kUpdateWhere.size();
    for (const std::string_view assignment : kUpdateAssignments) n += assignment.size() + 2;  // ", "
    return n;
}();

// ---- access rights and deletes ----
inline constexpr std::string_view kAccessRightsOf = "SELECT ACCRIGHTS FROM tbl_pbook WHERE ID=?1";
inline constexpr std::string_view kWriteAccessRights = "UPDATE tbl_pbook SET ACCRIGHTS = ?1 WHERE ID=?2";
inline constexpr std::string_view kDeleteEntry = "DELETE FROM tbl_pbook WHERE ID=?1";
// The whole-phonebook copy and share: every entry of the handset's list takes the handset digits
// of ?2, merged into its access rights as the one-entry share merges them (the connection's
// function kMergeFunction), in one statement; each entry is written back, also when nothing was
// added, as the one-entry share writes it.
inline constexpr const char *kMergeFunction = "dectlia_merge_rights";
inline constexpr std::string_view kMergeIntoList =
    "UPDATE tbl_pbook SET ACCRIGHTS = dectlia_merge_rights(ACCRIGHTS, ?2) WHERE " DECTLIA_PBOOK_OF_HANDSET;
// The entries a whole-phonebook delete works through, in handset order.
inline constexpr auto kEntriesOfHandset =
    tables::select<tables::pbook::kHolders,
                   "FROM tbl_pbook WHERE " DECTLIA_PBOOK_OF_HANDSET " " DECTLIA_PBOOK_ORDER_BY>();

}  // namespace stmt

inline constexpr int kHandsets = 8;
inline constexpr int kViewSlots = LIA_CASH_VIEW_SLOTS;

// Position lookup result when the id is not in the handset's list.
inline constexpr int kNoPosition = 0xFFFF;

// ---- the state of one call ----------------------------------------------------------------
// The design keeps the phonebook's state process-wide, zero at load: the eight cash views and
// pst_CurCashView, which are exported, and the row counter, the letter memory, the reference
// count of a delete and the subquery text, which a host meets through the exported walks and
// _ifdb_liaPBookFromHSCreate. No operation writes that state where it stands: an export takes
// what its call works on as one value (Call), hands it through the operation, and publishes it
// once, at its end.

// The process-wide state besides the exported views, with the design's names.
struct State {
    std::uint16_t u16_RowCounter = 0;        // running row index of the counting walks
    std::array<char, 2> sz_LastLetter{};     // initial of the entry before the next one packed
    std::uint8_t u8_AccRightLen = 0;         // length of the access rights a delete read
    std::array<char, 156> sz_PBookFromHS{};  // text built by _ifdb_liaPBookFromHSCreate
};

// The state as the process holds it.
const State &state() noexcept;
// Puts `state` in place of the process's, as a host's earlier calls would have left it.
void restore(const State &state) noexcept;
// Back to the state of a freshly loaded library (views and pst_CurCashView are not touched).
void reset_state() noexcept;

struct Read;

// The phonebook state one exported call works on: the view of the handset it serves, the row
// counter, the letter memory and the reference count, taken from the process when the call
// begins and published into it when the call ends. A call serves one handset.
class Call {
public:
    Call() noexcept;
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    // The view of handset 1..8 as this call works on it, which becomes the current view
    // (pst_CurCashView) when the call publishes; nullptr, the current view left as it is, for
    // any other number.
    LiaCashView *serve(int handset) noexcept;
    // The current view as this call works on it, for the exported row visitors, which get no
    // handset number; nullptr while there is none.
    LiaCashView *serve_current() noexcept;
    // Takes what a read leaves: its view (into the view served), its letter memory and its row
    // counter.
    void keep(const Read &read) noexcept;

    // Writes what the call leaves into the process: the view it served, made the current one,
    // the row counter, the letter memory and the reference count; after a read that ran its
    // statement also the subquery text of that handset's ids and the callback byte cleared, as
    // the walk the read stands for leaves them.
    void publish() noexcept;

    std::uint16_t row_counter;        // u16_RowCounter
    std::array<char, 2> last_letter;  // sz_LastLetter
    std::uint8_t reference_count;     // u8_AccRightLen
    int read_handset = 0;             // the handset of a read that ran its statement, 0: none

private:
    LiaCashView *served_ = nullptr;  // where the view goes back to
    LiaCashView view_{};
};

// ---- views, counts and lookups ---------------------------------------------------------------

// The view of a handset 1..8, or nullptr for any other number.
LiaCashView *view_of(int handset);

// The slot of the view that answers `position`, or -1 when the view does not hold it (empty
// view, position outside the view, or a slot that caches nothing: 0).
int cached_slot(const LiaCashView &view, int position);

// The entries of a handset (full count, not cut to a byte), as the executor reads them.
sql::Result<int> entry_count(int handset);

// Opens a handset's phonebook (the body of ifdb_liaPBookOpen): its view emptied, served and put
// in refill mode, then its entries counted into `count` as entry_count_byte does; a refusal
// without a count byte, and with the byte 0 for a handset outside 1..8.
sql::Outcome open(Call &call, int handset, std::uint8_t *count);

// The count of a handset's entries into a byte (modulo 256; 0 when the count failed or the
// handset has no view), serving its view (the body of ifdb_liaPBookEntryNumGet). Success when
// the count was read.
sql::Outcome entry_count_byte(Call &call, int handset, std::uint8_t *count);

// All entries of the phonebook into a byte (modulo 256), the body of
// ifdb_liaPBookEntryTotalNumGet; success when they were counted.
sql::Outcome total_count(std::uint8_t *total);

// Prints the current view's slots, one diagnostic line each (nothing for an empty view).
void print_current_view();

// The text built by _ifdb_liaPBookFromHSCreate, in the process's subquery text: the subquery of
// the handset's values of `column`, in handset order.
char *build_subquery(int handset, const char *column);

// The position of an entry id in the handset's list, or kNoPosition; the call's row counter
// holds the rows the walk counted.
int position_of(Call &call, int handset, int entry_id);

// One row of the position walk (the body of _ifdb_CallbackFuncPosIndexGet): counts it in `rows`
// and stops with IFDB_SQL_WALK_DONE in the callback byte at the id `sought`.
int position_row(int sought, std::uint16_t &rows, int n_columns, char **values);

// The id of the entry at a position of the handset's list (from its view when the view holds
// the position), 0 when there is none; serves the handset's view.
int entry_id_at(Call &call, int handset, int position);

// The id as it can stand in a one-byte slot: the id itself for 1..255, 0 ("not cached") else.
constexpr std::uint8_t slot_id(int entry_id) {
    return (entry_id >= 1 && entry_id <= 255) ? static_cast<std::uint8_t>(entry_id) : 0;
}

// ---- the window read -------------------------------------------------------------------------

// How the running read updates the slots of the view (internal; may differ from the view's
// u8_Mode when the read is not one of the steps that keep a prepend/append view exact).
enum class SlotUpdate : std::uint8_t { Prepend, Append, Refill };

// What the view preparation decided for the read.
struct ReadPlan {
    bool active = false;  // prepared: the read's rows update the view's slots
    SlotUpdate update = SlotUpdate::Refill;
    bool fill_empty = false;  // append of the window 1..7 into an empty view
    bool slots_written = false;
};

// One window read, from its preparation to its completion: the reading handset's view as the
// read changes it, the plan of its slot updates, the letter memory, the row counter (the
// position of the row met last) and the write position in the data buffer. The read works on
// this alone and hands it to its call when it is done (Call::keep).
struct Read {
    LiaCashView view{};
    std::array<char, 2> last_letter{};
    int rows = 0;
    std::uint16_t length = 0;
    ReadPlan plan{};
};

// The three steps by which a read maintains the view of the reading handset.
void prepare(Read &read, const ListAccessParam &param);
void slot_update(Read &read, const ListAccessParam &param, int entry_id);
void complete(Read &read, ListAccessParam &param, bool succeeded, int packed);

// The columns of one row of a handset's list that the read packs.
struct EntryRow {
    int id;
    const char *lname, *fname, *home, *office, *mobile;
};

// A row before the window: the one just before it leaves its initial for the first flag.
void before_window(Read &read, const ListAccessParam &param, int position, const char *lname);
// Packs the entry at `position`, inside the window, at the read's write position: the record
// with its new-letter flag, the view's slot update and the letter memory.
void pack(Read &read, const ListAccessParam &param, int position, const EntryRow &row);

// One row of the walk form of the read over the host's "SELECT * FROM tbl_pbook ..." rows (the
// body of _ifdb_CallbackPBookEntryGet): counts it and packs it when it lies in the window;
// stops with IFDB_SQL_WALK_DONE at the first row past the window.
int walk_row(Read &read, const ListAccessParam &param, int n_columns, char **values, char **names);

// Reads the window of the parameter record for a handset (the body of ifdb_liaPBookEntryGet):
// the executor's verdict on the read, which u8_Result also gives.
sql::Outcome entry_get(Call &call, int handset, ListAccessParam &param);

// Finds the first entry whose last name begins with the record's search letter and reads the
// seven entries from there (the body of ifdb_liaPBookEntryBeginningWithLetterSearch): the read's
// outcome, a refusal when no entry was found.
sql::Outcome letter_search(Call &call, int handset, ListAccessParam &param);

// ---- editing: add, update, share (ifdb_lia_pbook_edit.cpp) --------------------------------

// Walks the fields of a request record in pu8_Data, from its first byte to the 0x00 that ends
// it (a null record is empty). Each field is either taken into a text buffer, cut to the
// buffer's size less one, or skipped; both step past the whole text.
class RequestReader {
public:
    explicit RequestReader(const std::uint8_t *data) noexcept : at_(data) {}
    // The id of the field at hand; 0 at the end of the record.
    std::uint8_t id() const noexcept { return at_ != nullptr ? *at_ : 0; }
    // Copies the field's text into `dest` (at most dest.size() - 1 bytes, at most 255, and a
    // terminating zero) and steps to the next field.
    void take(std::span<char> dest) noexcept;
    // Steps past the field without copying it.
    void skip() noexcept;

private:
    const std::uint8_t *at_;
};

// An entry's access rights as the library holds them: the eight handset digits and their
// terminator inside the text, a longer stored text (only the management side writes one) whole
// on the heap.
using AccessRights = storage::Text<16>;

// Reads the access rights of an entry whole into `rights`, the one lookup of them: true when the
// entry exists. The executor's verdict; with `stop_when_empty` (the share's and the removal's
// reading) a failure also when the stored access rights are empty or NULL (the read stops there,
// as the first-column copy does), without it (the delete's reference count) an empty or NULL
// value reads as "". A stored text that finds no memory fails the read as SQLite's out of memory
// does.
sql::Result<bool> access_rights_of(int entry_id, bool stop_when_empty, AccessRights &rights);

// Writes an entry's access rights back, bound; the executor's verdict.
sql::Outcome write_access_rights(int entry_id, std::string_view rights);

// Adds the handset digits of `rights` to the entry's access rights (the body of
// _ifdb_PBookEntryCopy): success when they were written back, a refusal for an entry that does
// not exist. A `holder` of 1..8 shares only an entry whose access rights still carry that
// handset's digit (0: any entry).
sql::Outcome share_entry(int entry_id, const char *rights, int holder = 0);

// The bodies of ifdb_liaPBookEntryAdd and ifdb_liaPBookEntryUpdate (whose outcome u8_Result
// gives).
void entry_add(Call &call, int handset, ListAccessParam *param);
sql::Outcome entry_update(Call &call, int handset, ListAccessParam &param);

// The insert statement block of an add (the body of _ifdb_PBookEntryInsert), released with
// free(); nullptr without an entry or memory.
char *insert_statement(const st_PBookEntryRecord *entry);

// The bodies of the exported whole-phonebook copy and share.
void phonebook_copy(Call &call, int handset, ListAccessParam &param);
void phonebook_share(Call &call, int handset, ListAccessParam &param);
sql::Outcome share_all(Call &call, int handset, const char *rights);

// Stores a row's value at the running row index of a list of LIA_PBOOK_LIST_MAX entries (the
// exported collecting visitors) and counts the row.
template <typename T>
void store_at_row(Call &call, void *list, T value) {
    const int row = call.row_counter;
    if (list != nullptr && row < LIA_PBOOK_LIST_MAX) static_cast<T *>(list)[row] = value;
    ++call.row_counter;
}

// ---- deleting (ifdb_lia_pbook_delete.cpp) --------------------------------------------------

// The bodies of the exported deletes.
sql::Outcome entry_delete(Call &call, int handset, int position);
sql::Outcome access_right_remove(int handset, int entry_id);
sql::Outcome phonebook_delete(Call &call, int handset);

}  // namespace dectlia::pbook
