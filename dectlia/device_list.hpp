// device_list.hpp - what the DECT device list and the in-home device lists share: the small
// row visitors (no-op, row counter, count reader), the walk of in-home rows, column access with
// NULL read as an empty text, and names fitted straight into a record. Nothing here builds SQL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dectlia.h"
#include "sql.hpp"

namespace dectlia::device_list {

// Width of a name on a handset screen, in characters.
inline constexpr int kNameWidth = 19;

// Row visitors in SQLite's callback form.
int noop_visitor(void *arg, int n_columns, char **values, char **names);
// Stores the first column, read as a decimal integer, in the int behind `arg`.
int count_reader(void *arg, int n_columns, char **values, char **names);

// Walks the tbl_inhomedev rows of `text` ("select *" of the table) on pdb_mgnt for the cursor:
// every row counts (the cursor's running index), and a row in the window is packed as an
// internal names record (name in Latin-9, CALLCODE, "9", empty, "0"); rows outside it are not
// read. SQLite's result; what was packed before a failure stays.
int read_inhome_rows(std::string_view text, ifdb_ReadCursor &cursor);

// Column `i` of a row as a text; a NULL value or a column the row does not have reads as "".
using sql::column_text;
inline const char *column(int n_columns, char **values, int i) { return column_text(n_columns, values, i); }

// True when the cursor's running index lies in its window (both ends included).
inline bool in_window(const ifdb_ReadCursor &cursor) {
    return cursor.n_First <= cursor.n_Index && cursor.n_Index <= cursor.n_Last;
}

// Longest text, in bytes, that a list read packs from a column the management side writes
// freely (EXT, TYPE, CALLCODE, CAMERA); a longer stored value is cut there, so that a caller
// can size its buffer from the window. No real value comes near it.
inline constexpr std::size_t kTextMax = IFDB_LIST_TEXT_MAX;

// Appends [id][text][0x00] at the write position with the text cut to kTextMax bytes.
void add_bounded(ifdb_ReadCursor &cursor, std::string_view text, std::uint8_t id);

// Ends the record at the write position with 0x00 and steps past it.
inline void end_record(ifdb_ReadCursor &cursor) { cursor.pu8_Buffer[cursor.n_Pos++] = 0x00; }

// Appends [id][name][0x00] with the name fitted by bytes, without code conversion: a name of at
// most `whole` bytes stays as it is; a longer one keeps its first `keep` bytes and THREE_DOT.
void add_fitted(ifdb_ReadCursor &cursor, std::string_view name, std::size_t whole, std::size_t keep, std::uint8_t id);

// Appends [id][name][0x00] with the name for a handset: converted from UTF-8 to Latin-9 when its
// first 19 bytes hold the lead byte of a two-byte form (0xC2 or 0xC3), then fitted to 19
// characters with THREE_DOT. The conversion comes first so that a cut never splits a UTF-8
// sequence.
void add_handset_name(ifdb_ReadCursor &cursor, const char *name, std::uint8_t id);

// Runs `text` on pdb_mgnt with the row counter, adding its rows to `count`; a failing statement
// keeps the rows counted before it failed.
void count_rows(std::string_view text, int &count);

}  // namespace dectlia::device_list
