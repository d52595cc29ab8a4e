// list_read.hpp - what the window reads of the caller list, the device lists and the picture
// list share: the window test, the field writers over a read cursor (a name for a handset, the
// date of field 2), the small row visitors (no-op, count reader), the row counter and the walk of
// in-home rows as internal names records. Nothing here builds SQL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dectlia.h"
#include "record.hpp"
#include "sql.hpp"
#include "tables.hpp"
#include "text.hpp"

namespace dectlia::list_read {

// Row visitors in SQLite's callback form.
int noop_visitor(void *arg, int n_columns, char **values, char **names);
// Stores the first column, read as a decimal integer, in the int behind `arg`.
int count_reader(void *arg, int n_columns, char **values, char **names);

// Walks the tbl_inhomedev rows of `statement` for the cursor: every row counts (the
// cursor's running index), and a row in the window is packed as an internal names record (name
// in Latin-9, CALLCODE, "9", empty, "0"); rows outside it are not read. The query's outcome;
// what was packed before a failure stays.
sql::Outcome read_inhome_rows(tables::Select<tables::inhome::kListed> statement, ifdb_ReadCursor &cursor);

// True when the cursor's running index lies in its window (both ends included).
inline bool in_window(const ifdb_ReadCursor &cursor) {
    return cursor.n_First <= cursor.n_Index && cursor.n_Index <= cursor.n_Last;
}

// Appends [id][text][0x00] at the write position.
inline void add(ifdb_ReadCursor &cursor, const char *text, std::uint8_t id) {
    cursor.n_Pos = record::put(cursor.pu8_Buffer, cursor.n_Pos, id, text);
}

// Appends [id][text][0x00] with the text cut to record::kTextMax bytes: a column the management
// side writes freely, so that a caller can size its buffer from the window. No real value
// comes near the cut.
inline void add_bounded(ifdb_ReadCursor &cursor, const char *text, std::uint8_t id) {
    cursor.n_Pos = record::put_cut(cursor.pu8_Buffer, cursor.n_Pos, id, text, record::kTextMax);
}

// Appends [id][name][0x00] with the name fitted by bytes at widths of its own (record::fit),
// without code conversion: the door-device records.
inline void add_fitted(ifdb_ReadCursor &cursor, const char *name, std::size_t whole, std::size_t keep,
                       std::uint8_t id) {
    cursor.n_Pos = record::put_fitted(cursor.pu8_Buffer, cursor.n_Pos, id, name, whole, keep);
}

// Appends [id][name][0x00] with the name as a handset gets it (text::for_handset): converted
// from UTF-8 to Latin-9 where `conversion` says so, then fitted to 19 characters with THREE_DOT.
inline void add_name(ifdb_ReadCursor &cursor, std::string_view name, std::uint8_t id, text::Conversion conversion) {
    text::HandsetName fitted;
    const std::size_t length = text::for_handset(name, conversion, fitted);
    cursor.n_Pos = record::put(cursor.pu8_Buffer, cursor.n_Pos, id, std::string_view(fitted.data(), length));
}

// ---- field 2, the date and time of a caller-list or a picture record --------------------------
// The date as twelve digits and its zero.
inline constexpr std::size_t kDateText = 13;
// A call's field gives "00" for its seconds; a picture's gives them.
enum class Seconds : std::uint8_t { Given, Zero };
// Writes day, month, two-digit year, hour, minute and second of the Unix time `seconds` in the
// process's local time into `out`, two digits each, as strftime's "%d%m%y%H%M%S" writes them.
// False, with `out` as it was, when the time has no local date. Local time is localtime_r's:
// the read calls tzset() first, so that it takes the time zone the process has now.
bool format_date(std::int64_t seconds, Seconds given, std::span<char, kDateText> out) noexcept;

// Ends the record at the write position with 0x00 and steps past it.
inline void end_record(ifdb_ReadCursor &cursor) { cursor.n_Pos = record::end(cursor.pu8_Buffer, cursor.n_Pos); }

// Runs `text` with the row counter, adding its rows to `count`; a failing statement
// keeps the rows counted before it failed.
void count_rows(std::string_view text, int &count);

}  // namespace dectlia::list_read
