// ifdb_lia_pbook.hpp - internal interface of the phonebook: the process-wide phonebook state,
// the handset order, the cash-view maintenance steps of a read and the position/id lookups.
//
// Statements here are built only from integers and the library's own column names; caller
// texts (search letters, names) are always bound as parameters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dectlia.h"
#include "diag.hpp"
#include "record.hpp"
#include "sql.hpp"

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

inline constexpr int kHandsets = 8;
inline constexpr int kViewSlots = LIA_CASH_VIEW_SLOTS;

// Position lookup result when the id is not in the handset's list.
inline constexpr int kNoPosition = 0xFFFF;

// How the running read updates the slots of the view (internal; may differ from the view's
// u8_Mode when the read is not one of the steps that keep a prepend/append view exact).
enum class SlotUpdate : std::uint8_t { Prepend, Append, Refill };

// What the view preparation decided for the read in progress.
struct ReadPlan {
    bool active = false;  // a read is running: its visitor may update the view's slots
    SlotUpdate update = SlotUpdate::Refill;
    bool fill_empty = false;  // append of the window 1..7 into an empty view
    bool slots_written = false;
};

// The process-wide phonebook state, zero when the library is loaded.
struct State {
    std::uint16_t u16_RowCounter = 0;           // running row index of the counting visitors
    std::array<char, 2> sz_LastLetter{};        // initial of the entry before the next one packed
    std::uint8_t u8_AccRightLen = 0;            // length of the access-right string of a delete
    std::array<char, 156> sz_PBookFromHS{};     // text built by _ifdb_liaPBookFromHSCreate
    ReadPlan plan{};                            // the read in progress
};

extern State g_state;

// Back to the state of a freshly loaded library (views and pst_CurCashView are not touched).
void reset_state();

// The view of a handset 1..8, or nullptr for any other number.
LiaCashView *view_of(int handset);

// The view of a handset 1..8, made the current one (pst_CurCashView), as every phonebook
// operation does first; nullptr (the current view left as it was) for any other number.
LiaCashView *current_view(int handset);

// The slot of the view that answers `position`, or -1 when the view does not hold it (empty
// view, position outside the view, or a slot that caches nothing: 0).
int cached_slot(const LiaCashView &view, int position);

// The entries of a handset (full count, not cut to a byte), as the executor reads them.
sql::Result<int> entry_count(int handset);

// Opens a handset's phonebook (the body of ifdb_liaPBookOpen): its view emptied, made current
// and put in refill mode, then its entries counted into `count` as entry_count_byte does; a
// refusal without a count byte, and with the byte 0 for a handset outside 1..8.
sql::Outcome open(int handset, std::uint8_t *count);

// The count of a handset's entries into a byte (modulo 256; 0 when the count failed or the
// handset has no view), making its view the current one (the body of ifdb_liaPBookEntryNumGet).
// Success when the count was read.
sql::Outcome entry_count_byte(int handset, std::uint8_t *count);

// All entries of the phonebook into a byte (modulo 256), the body of
// ifdb_liaPBookEntryTotalNumGet; success when they were counted.
sql::Outcome total_count(std::uint8_t *total);

// Prints the current view's slots, one diagnostic line each (nothing for an empty view).
void print_current_view();

// The position of an entry id in the handset's list, or kNoPosition.
int position_of(int handset, int entry_id);

// The position walk's row visitor (the body of _ifdb_CallbackFuncPosIndexGet): counts the row
// and stops with IFDB_SQL_WALK_DONE in the callback byte at the id behind `sought`.
int position_visitor(void *sought, int n_columns, char **values, char **names);

// ---- what the step-by-step forms leave behind ----------------------------------------------
// The host can read the phonebook state the exported walks use (the row counter through the
// counting visitors, the subquery text through the pointer _ifdb_liaPBookFromHSCreate returned,
// the callback byte); the library's reads, which ask SQLite only for what they pack, leave it as
// the count-and-walk forms of the same operations do.

// Starts the row counter of a walk: the next counted row gets position `before` + 1.
void start_row_count(int before);
// Counts one row of a walk; its position.
int count_row();
// The window read's row counter once its rows are in, as the count-and-walk read leaves it:
// the position of the last row packed, as counted; 0 after a read that met no row; after a
// window that packed nothing (and a statement that succeeded), the list's `count` up to the
// window's end `last`, the rows that walk would have seen.
void settle_row_counter(bool met_rows, bool packed, bool succeeded, int count, int last);
// Leaves the subquery text of the handset's ids (as _ifdb_liaPBookFromHSCreate builds it for
// "ID"), which a read built its walk from.
void leave_subquery_text(int handset);
// The length of the access rights the entry delete read, its reference count (modulo 256):
// stored as the exported visitor _ifdb_CallbackAccRightCounterUpdate stores it. No code of the
// library reads it back: the delete decides by the length it holds itself.
void store_reference_count(const char *rights);

// The text built by _ifdb_liaPBookFromHSCreate: the subquery of the handset's values of
// `column`, in handset order.
const char *build_subquery(int handset, const char *column);

// The id of the entry at a position of the handset's list (from the view when it holds the
// position), 0 when there is none.
int entry_id_at(int handset, int position);

// The three steps by which a read maintains the view of the reading handset.
void view_prepare(LiaCashView &view, const ListAccessParam &param);
void view_slot_update(LiaCashView &view, const ListAccessParam &param, int entry_id);
void view_complete(LiaCashView &view, ListAccessParam &param, bool succeeded, int packed);

// The id as it can stand in a one-byte slot: the id itself for 1..255, 0 ("not cached") else.
constexpr std::uint8_t slot_id(int entry_id) {
    return (entry_id >= 1 && entry_id <= 255) ? static_cast<std::uint8_t>(entry_id) : 0;
}

// Reads the window of the parameter record for a handset (the body of ifdb_liaPBookEntryGet):
// the executor's verdict on the read, which u8_Result also gives.
sql::Outcome entry_get(int handset, ListAccessParam &param);

// Finds the first entry whose last name begins with the record's search letter and reads the
// seven entries from there (the body of ifdb_liaPBookEntryBeginningWithLetterSearch): the read's
// outcome, a refusal when no entry was found.
sql::Outcome letter_search(int handset, ListAccessParam &param);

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

// The access rights of an entry, read whole, the one lookup of them: nothing (std::nullopt)
// when the entry does not exist. The executor's verdict; with `stop_when_empty` (the share's and
// the removal's reading) a failure also when the stored access rights are empty or NULL (the
// read stops there, as the first-column copy does), without it (the delete's reference count) an
// empty or NULL value reads as "".
sql::Result<std::optional<std::string>> access_rights_of(int entry_id, bool stop_when_empty);

// Writes an entry's access rights back, bound; the executor's verdict.
sql::Outcome write_access_rights(int entry_id, std::string_view rights);

// Adds the handset digits of `rights` to the entry's access rights (the body of
// _ifdb_PBookEntryCopy): success when they were written back, a refusal for an entry that does
// not exist. A `holder` of 1..8 shares only an entry whose access rights still carry that
// handset's digit (0: any entry).
sql::Outcome share_entry(int entry_id, const char *rights, int holder = 0);

// The bodies of ifdb_liaPBookEntryAdd and ifdb_liaPBookEntryUpdate (whose outcome u8_Result
// gives).
void entry_add(int handset, ListAccessParam *param);
sql::Outcome entry_update(int handset, ListAccessParam &param);

// The insert statement block of an add (the body of _ifdb_PBookEntryInsert), released with
// free(); nullptr without an entry or memory.
char *insert_statement(const st_PBookEntryRecord *entry);

// The bodies of the exported whole-phonebook copy and share.
void phonebook_copy(int handset, ListAccessParam &param);
void phonebook_share(int handset, ListAccessParam &param);
sql::Outcome share_all(int handset, const char *rights);

// Stores a row's value at the running row index of a list of LIA_PBOOK_LIST_MAX entries (the
// exported collecting visitors) and counts the row.
template <typename T>
void store_at_row(void *list, T value) {
    const int row = g_state.u16_RowCounter;
    if (list != nullptr && row < LIA_PBOOK_LIST_MAX) static_cast<T *>(list)[row] = value;
    count_row();
}

// ---- deleting (ifdb_lia_pbook_delete.cpp) --------------------------------------------------

// The bodies of the exported deletes.
sql::Outcome entry_delete(int handset, int position);
sql::Outcome access_right_remove(int handset, int entry_id);
sql::Outcome phonebook_delete(int handset);

}  // namespace dectlia::pbook
