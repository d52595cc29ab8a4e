// ifdb_lia_pbook.cpp - the shared phonebook: per-handset lists by access right, positions and
// entry ids, the handset cash views, the counts, the window read and the letter search.
//
// The statements are the fixed texts of the phonebook's block (stmt, ifdb_lia_pbook.hpp): the
// handset, positions and the window are bound, so that one kept statement serves every handset
// and window. The window read asks only for the entries it packs (and the one before them) and
// counts the list only when it packed nothing. A view slot only ever answers a lookup with the
// id of the entry at its position: ids that do not fit a byte are not cached.
#include "ifdb_lia_pbook.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "call_lock.hpp"
#include "ifdb_lia.hpp"
#include "mgnt.hpp"
#include "tables.hpp"
#include "text.hpp"

namespace {
// The phonebook's fields by their PB_* index: tbl_pbook's columns in the order of its
// description, which is schema/mgnt.sql's.
constexpr const auto &kFields = dectlia::schema::kPbook.columns;
static_assert(kFields.size() == PB_ATTRIBUTE + 1);
}  // namespace

extern "C" {
LiaCashView st_liaCashView[8] = {};
LiaCashView *pst_CurCashView = nullptr;
const char *const psz_PBookFields[8] = {kFields[0].name, kFields[1].name, kFields[2].name, kFields[3].name,
                                        kFields[4].name, kFields[5].name, kFields[6].name, kFields[7].name};
}

namespace dectlia::pbook {
namespace {

// The process-wide phonebook state besides the exported views. Written only where a call
// publishes (Call::publish, restore) and where _ifdb_liaPBookFromHSCreate builds its text.
State g_process;

// Where the read's statement (stmt::kWindow) has each column it packs.
using tables::pbook::kEntry;
constexpr int kWinId = kEntry.at("ID"), kWinLastName = kEntry.at("LNAME"), kWinFirstName = kEntry.at("FNAME"),
              kWinHome = kEntry.at("HOME"), kWinOffice = kEntry.at("OFFICE"), kWinMobile = kEntry.at("MOBILE");

// The subquery text of a handset's ids, as _ifdb_liaPBookFromHSCreate hands it to the host (who
// may build a statement of its own with it; the library runs none); the read leaves it there
// too. For the read's column and a one-digit handset it is a copy with the digit put in,
// without formatting.
constexpr std::string_view kIdSubquery =
    "(SELECT ID FROM tbl_pbook WHERE ACCRIGHTS LIKE '%0%' " DECTLIA_PBOOK_ORDER_BY ")";
constexpr std::size_t kIdSubqueryDigit = kIdSubquery.find("'%0%'") + 2;

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

using core::query_int;

// A name as the read sends it: whole up to 18 bytes, else 17 bytes and THREE_DOT.
int pack_name(std::uint8_t *data, int pos, std::uint8_t field_id, const char *text) {
    return record::put_fitted(data, pos, field_id, text, record::kPbookFieldWidth, record::kPbookFieldWidth - 1);
}

// A number as the read sends it: its first 18 bytes.
int pack_number(std::uint8_t *data, int pos, std::uint8_t field_id, const char *text) {
    return record::put_cut(data, pos, field_id, text, record::kPbookFieldWidth);
}

// Reads the window row at hand: whole for a row to pack, only its last name for the row before
// the window. False when SQLite could not give one of the texts (out of memory): nothing is
// packed from a part of its row, and the query reports the failure.
bool entry_row(sql::Query &rows, bool whole, EntryRow &row) {
    row.lname = rows.text(kWinLastName);
    if (whole) {
        row.id = rows.int_value(kWinId);
        row.fname = rows.text(kWinFirstName);
        row.home = rows.text(kWinHome);
        row.office = rows.text(kWinOffice);
        row.mobile = rows.text(kWinMobile);
    }
    return rows.ok();
}

bool view_is_full(const LiaCashView &view) {
    return view.u8_Start != 0 && view.u8_End == view.u8_Start + (kViewSlots - 1);
}

// The row counter a read leaves, as the count-and-walk read it stands for leaves it: the
// position of the row met last (`rows`); 0 after a read that met no row; after a window that
// packed nothing (and a statement that succeeded), the list's `count` up to the window's end
// `last`, the rows that walk would have seen.
int walk_rows(int rows, bool met_rows, bool packed, bool succeeded, int count, int last) {
    if (!packed && succeeded) return std::min(count, last);
    return met_rows ? rows : 0;
}

// The position walk of position_of: the id sought and the rows counted.
struct PositionWalk {
    int sought;
    std::uint16_t rows;
};

int position_visitor(void *walk, int n_columns, char **values, char **) {
    auto *w = static_cast<PositionWalk *>(walk);
    return position_row(w->sought, w->rows, n_columns, values);
}

}  // namespace

// ---- the state of one call -------------------------------------------------------------------

const State &state() noexcept { return g_process; }

void restore(const State &state) noexcept { g_process = state; }

void reset_state() noexcept { g_process = State{}; }

Call::Call() noexcept
    : row_counter(g_process.u16_RowCounter),
      last_letter(g_process.sz_LastLetter),
      reference_count(g_process.u8_AccRightLen) {}

LiaCashView *Call::serve(int handset) noexcept {
    LiaCashView *view = view_of(handset);
    if (view == nullptr) return nullptr;
    if (view != served_) {
        served_ = view;
        view_ = *view;
    }
    return &view_;
}

LiaCashView *Call::serve_current() noexcept {
    if (pst_CurCashView == nullptr) return nullptr;
    if (pst_CurCashView != served_) {
        served_ = pst_CurCashView;
        view_ = *served_;
    }
    return &view_;
}

void Call::keep(const Read &read) noexcept {
    if (served_ != nullptr) view_ = read.view;
    last_letter = read.last_letter;
    row_counter = static_cast<std::uint16_t>(read.rows);
}

void Call::publish() noexcept {
    if (served_ != nullptr) {
        *served_ = view_;
        pst_CurCashView = served_;
    }
    g_process.u16_RowCounter = row_counter;
    g_process.sz_LastLetter = last_letter;
    g_process.u8_AccRightLen = reference_count;
    if (read_handset != 0) {
        build_subquery(read_handset, psz_PBookFields[PB_ID]);
        core::reset_callback_byte();  // as the walk's caller clears it after its statement
    }
}

// ---- views, counts and lookups ---------------------------------------------------------------

char *build_subquery(int handset, const char *column) {
    auto &text = g_process.sz_PBookFromHS;
    text.fill('\0');
    if (std::strcmp(column, "ID") == 0 && handset >= 0 && handset <= 9) {
        static_assert(kIdSubquery.size() < sizeof g_process.sz_PBookFromHS);
        std::memcpy(text.data(), kIdSubquery.data(), kIdSubquery.size());
        text[kIdSubqueryDigit] = static_cast<char>('0' + handset);
    } else {
        std::snprintf(text.data(), text.size(),
                      "(SELECT %s FROM tbl_pbook WHERE ACCRIGHTS LIKE '%%%d%%' " DECTLIA_PBOOK_ORDER_BY ")", column,
                      handset);
    }
    return text.data();
}

LiaCashView *view_of(int handset) {
    if (handset < 1 || handset > kHandsets) return nullptr;
    return &st_liaCashView[handset - 1];
}

sql::Outcome open(Call &call, int handset, std::uint8_t *count) {
    LiaCashView *view = call.serve(handset);
    if (view == nullptr) {
        if (count != nullptr) *count = 0;
        return sql::Outcome::refusal();
    }
    *view = LiaCashView{};  // empty, then in refill mode
    view->u8_Mode = CASH_VIEW_REFILL;
    if (count == nullptr) return sql::Outcome::refusal();
    return entry_count_byte(call, handset, count);
}

sql::Outcome entry_count_byte(Call &call, int handset, std::uint8_t *count) {
    sql::Result<int> n{0, sql::Outcome::refusal()};
    if (call.serve(handset) != nullptr) n = entry_count(handset);
    if (count != nullptr) *count = static_cast<std::uint8_t>(n.value);  // one byte: modulo 256; 0 on a failure
    return n.outcome;
}

int cached_slot(const LiaCashView &view, int position) {
    if (view.u8_Start == 0 || position < view.u8_Start || position > view.u8_End) return -1;
    const int slot = position - view.u8_Start;
    if (slot > kViewSlots - 1 || view.u8_EntryIndex[slot] == 0) return -1;
    return slot;
}

sql::Result<int> entry_count(int handset) {
    const sql::Param params[] = {std::int64_t{handset}};
    return query_int(stmt::kCountOfHandset, params);
}

int position_of(Call &call, int handset, int entry_id) {
    PositionWalk walk{entry_id, 0};
    core::command_exec(stmt::kIdsInOrder, {std::int64_t{handset}}, position_visitor, &walk);
    call.row_counter = walk.rows;
    const int position = core::callback_byte() == IFDB_SQL_WALK_DONE ? walk.rows : kNoPosition;
    core::reset_callback_byte();
    return position;
}

int position_row(int sought, std::uint16_t &rows, int n_columns, char **values) {
    const char *id = n_columns >= 1 ? values[0] : nullptr;
    if (id == nullptr || id[0] == '\0') {
        kModule.say("strlen is 0");
        return 4;
    }
    ++rows;
    if (text::to_int(id) == sought) {
        core::set_callback_byte(IFDB_SQL_WALK_DONE);
        return IFDB_SQL_WALK_DONE;
    }
    core::set_callback_byte(0);
    return 0;
}

int entry_id_at(Call &call, int handset, int position) {
    kModule.say("From entry index: position", position);
    const LiaCashView *view = call.serve(handset);
    if (view == nullptr) return 0;
    if (position < 1) return 0;  // positions start at 1; OFFSET -1 would name the first entry

    if (const int slot = cached_slot(*view, position); slot >= 0) {
        kModule.say("Cash view", slot);
        return view->u8_EntryIndex[slot];
    }
    call.row_counter = 0;
    const sql::Param params[] = {std::int64_t{handset}, std::int64_t{position - 1}};
    return query_int(stmt::kIdAtOffset, params).value;
}

// ---- the window read -------------------------------------------------------------------------

// Preparation: picks the view's mode for the coming read and how its slots will be updated.
// A prepend or append view is shifted only in the steps that keep it exact (one entry just
// before or after a view of seven, or the window 1..7 into an empty view); every other read
// places its entries by position, as a refill does, so no slot ever names a wrong entry.
void prepare(Read &read, const ListAccessParam &param) {
    LiaCashView &view = read.view;
    if (view.u8_Start == 0) read.last_letter = {};
    const std::uint8_t start = param.u8_StartIndex;
    const std::uint8_t end = param.u8_EndIndex;
    if (view.u8_Mode != CASH_VIEW_REFILL) {
        if (start < view.u8_Start)
            view.u8_Mode = CASH_VIEW_PREPEND;
        else if (start >= view.u8_End)
            view.u8_Mode = CASH_VIEW_APPEND;
    }

    ReadPlan plan{};
    plan.active = true;
    if (view.u8_Mode == CASH_VIEW_PREPEND) {
        if (view_is_full(view) && start == end && start + 1 == view.u8_Start) plan.update = SlotUpdate::Prepend;
    } else if (view.u8_Mode == CASH_VIEW_APPEND) {
        if (view_is_full(view) && start == end && start == view.u8_End + 1) {
            plan.update = SlotUpdate::Append;
        } else if (view.u8_Start == 0 && start == 1 && end == kViewSlots) {
            plan.update = SlotUpdate::Append;
            plan.fill_empty = true;
        }
    }
    read.plan = plan;
}

// Slot update for one packed entry, at the row index `read.rows`.
void slot_update(Read &read, const ListAccessParam &param, int entry_id) {
    if (!read.plan.active) return;  // a walk outside the library's read leaves the view's slots alone
    const std::uint8_t id = slot_id(entry_id);
    auto &slots = read.view.u8_EntryIndex;
    switch (read.plan.update) {
        case SlotUpdate::Prepend:
            std::memmove(&slots[1], &slots[0], kViewSlots - 1);
            slots[0] = id;
            break;
        case SlotUpdate::Append:
            std::memmove(&slots[0], &slots[1], kViewSlots - 1);
            slots[kViewSlots - 1] = id;
            break;
        case SlotUpdate::Refill: {
            const int slot = read.rows - param.u8_StartIndex;
            if (slot < 0 || slot > kViewSlots - 1) return;  // packed but not cached
            slots[slot] = id;
            break;
        }
    }
    read.plan.slots_written = true;
}

// Completion, with the number of entries the read packed.
void complete(Read &read, ListAccessParam &param, bool succeeded, int packed) {
    LiaCashView &view = read.view;
    const ReadPlan &plan = read.plan;
    if (!succeeded) {
        // Slots written by a read that then failed no longer match the view's positions.
        if (plan.slots_written) view.u8_Start = view.u8_End = 0;
        return;
    }
    switch (plan.update) {
        case SlotUpdate::Refill:
            if (packed <= 0) {
                view.u8_Start = view.u8_End = 0;
            } else {
                view.u8_Start = param.u8_StartIndex;
                view.u8_End = static_cast<std::uint8_t>(view.u8_Start + std::min(packed, kViewSlots) - 1);
            }
            if (view.u8_Mode == CASH_VIEW_REFILL) param.u8_EntryId = view.u8_End;
            break;
        case SlotUpdate::Prepend:
            if (packed <= 0) break;  // nothing shifted: the view is still exact
            --view.u8_Start;
            --view.u8_End;
            break;
        case SlotUpdate::Append:
            if (packed <= 0) break;
            if (plan.fill_empty) {
                // Fewer than seven entries end up in the last slots; move them to the front.
                if (packed < kViewSlots)
                    std::memmove(&view.u8_EntryIndex[0], &view.u8_EntryIndex[kViewSlots - packed],
                                 static_cast<std::size_t>(packed));
                view.u8_Start = 1;
                view.u8_End = static_cast<std::uint8_t>(std::min(packed, kViewSlots));
            } else {
                ++view.u8_Start;
                view.u8_End = static_cast<std::uint8_t>(read.rows);
            }
            break;
    }
}

void before_window(Read &read, const ListAccessParam &param, int position, const char *lname) {
    if (param.u8_StartIndex > 1 && position == param.u8_StartIndex - 1) read.last_letter[0] = lname[0];
}

void pack(Read &read, const ListAccessParam &param, int position, const EntryRow &row) {
    std::uint8_t *data = param.pu8_Data;
    int pos = read.length;
    pos = record::put(data, pos, record::kFieldEntry, "");
    pos = pack_name(data, pos, record::kFieldLastName, row.lname);
    pos = pack_name(data, pos, record::kFieldFirstName, row.fname);
    pos = pack_number(data, pos, record::kFieldHome, row.home);
    pos = pack_number(data, pos, record::kFieldOffice, row.office);
    pos = pack_number(data, pos, record::kFieldMobile, row.mobile);

    slot_update(read, param, row.id);

    char &last = read.last_letter[0];
    const bool new_letter =
        last == '\0' || (param.u8_StartIndex == 1 && position == 1) || ascii_upper(row.lname[0]) != ascii_upper(last);
    if (new_letter) last = row.lname[0];
    read.view.u8_NewLetter = new_letter ? 1 : 0;

    pos = record::put(data, pos, record::kFieldNewLetter, new_letter ? "1" : "0");
    pos = record::end(data, pos);
    read.length = static_cast<std::uint16_t>(pos);
}

// The host's rows ("SELECT * FROM tbl_pbook ...") hold the entry's columns where its table keeps
// them: they are found by their names. A row without one of them packs nothing, is not counted
// and stops the walk as a failure (4, the callback byte cleared), never a record from another
// column.
int walk_row(Read &read, const ListAccessParam &param, int n_columns, char **values, char **names) {
    std::array<int, kEntry.size()> at{};
    if (!tables::locate(kEntry, n_columns, names, at)) {
        core::reset_callback_byte();
        return 4;
    }
    auto column = [&](int place) { return sql::column_text(n_columns, values, at[static_cast<std::size_t>(place)]); };
    const int position = ++read.rows;
    const char *lname = column(kEntry.at("LNAME"));

    if (position < param.u8_StartIndex) {
        before_window(read, param, position, lname);
        return 0;
    }
    if (position > param.u8_EndIndex) {
        --read.rows;  // the row past the window is not one of the walk's
        core::set_callback_byte(IFDB_SQL_WALK_DONE);
        return 4;
    }
    pack(read, param, position,
         EntryRow{text::to_int(column(kEntry.at("ID"))), lname, column(kEntry.at("FNAME")), column(kEntry.at("HOME")),
                  column(kEntry.at("OFFICE")), column(kEntry.at("MOBILE"))});
    return 0;
}

namespace {

// The end of a window read that packed `packed` entries (at least one, or a window past the
// end of a list that has entries): the executor's verdict on the walk into u8_Result, the view
// completed, and the read handed to its call.
sql::Outcome finish_read(Call &call, int handset, Read &read, ListAccessParam &param, sql::Outcome outcome,
                         int packed) {
    sql::Outcome result = core::exec_result(std::move(outcome));
    param.u16_DataLen = read.length;
    param.u8_Result = static_cast<std::uint8_t>(sql::one_or_zero(result));
    complete(read, param, result.ok(), packed);
    param.u8_EntryNum = static_cast<std::uint8_t>(packed);
    call.keep(read);
    call.read_handset = handset;
    return result;
}

}  // namespace

sql::Outcome entry_get(Call &call, int handset, ListAccessParam &param) {
    const LiaCashView *view = call.serve(handset);
    if (view == nullptr) return sql::Outcome::refusal();
    if (param.u8_StartIndex == 0) {  // positions start at 1
        param.u8_EntryNum = 0;
        param.u16_DataLen = 0;
        param.u8_Result = 0;
        return sql::Outcome::refusal();
    }

    Read read{*view, call.last_letter};
    prepare(read, param);
    const int start = param.u8_StartIndex;
    const int from = start > 1 ? start - 1 : 1;  // the entry before the window gives its initial
    const int last = std::max<int>(param.u8_EndIndex, start - 1);
    read.rows = from - 1;

    sql::Outcome outcome;
    int returned = 0;
    {
        sql::Query rows(stmt::kWindow.text,
                        {std::int64_t{handset}, std::int64_t{last - from + 1}, std::int64_t{from - 1}});
        EntryRow row{};
        while (rows.next() && entry_row(rows, read.rows + 1 >= start, row)) {
            ++returned;
            const int position = ++read.rows;
            if (position < start) {
                before_window(read, param, position, row.lname);
                continue;
            }
            pack(read, param, position, row);
        }
        outcome = rows.outcome();
    }
    const int packed = read.rows >= start ? read.rows - start + 1 : 0;
    int count = 0;
    if (packed == 0) {
        // Only a read that packed nothing needs the count, which tells an empty list (the read
        // then leaves everything as it was and returns the count's result) from a window past
        // the end.
        sql::Result<int> counted = entry_count(handset);
        count = counted.value;
        if (count == 0) {
            param.u8_EntryNum = 0;
            return counted.outcome;
        }
    }
    read.rows = walk_rows(read.rows, returned > 0, packed > 0, outcome.ok(), count, last);

    return finish_read(call, handset, read, param, std::move(outcome), packed);
}

// The letter search in one walk of the handset's list: the entries before the first whose last
// name begins with `upper` or `lower` only counted (the one just before it gives its initial),
// that entry and the six after it packed as the read packs them, and the call left as the
// search, its position lookup and its read leave it. Nothing (std::nullopt, the call and its
// view as they were) when the walk failed before it found the entry, or when the entry stands
// where the one-byte window fields cannot reach the six after it: the search then takes its
// steps one by one. Otherwise the read's outcome, a refusal when no entry has the letter.
std::optional<sql::Outcome> search_and_read(Call &call, LiaCashView &view, int handset, ListAccessParam &param,
                                            char upper, char lower) {
    Read read{};
    int position = 0, packed = 0;
    char before = '\0';  // the initial of the entry before the one at hand
    sql::Outcome outcome;
    {
        sql::Query rows(stmt::kListInOrder.text, {std::int64_t{handset}});
        while (rows.next()) {
            const int at = position + 1;
            if (packed == 0) {
                const char *lname = rows.text(kWinLastName);
                if (!rows.ok()) break;
                if (lname[0] != upper && lname[0] != lower) {
                    before = lname[0];
                    position = at;
                    continue;
                }
                if (at + (kViewSlots - 1) > 0xFF) return std::nullopt;
                // Found: the window of seven from here, read as the search reads it.
                param.u8_Position = static_cast<std::uint8_t>(at);
                param.u8_EntryId = param.u8_Position;
                param.u8_StartIndex = param.u8_Position;
                param.u8_EndIndex = static_cast<std::uint8_t>(at + (kViewSlots - 1));
                view.u8_Mode = CASH_VIEW_REFILL;
                read = Read{view, call.last_letter};
                prepare(read, param);
                if (at > 1) read.last_letter[0] = before;
            }
            EntryRow row{};
            if (!entry_row(rows, true, row)) break;
            position = at;
            read.rows = at;
            pack(read, param, at, row);
            if (++packed == kViewSlots) break;
        }
        outcome = rows.outcome();
    }
    if (packed == 0) {
        if (!outcome.ok()) return std::nullopt;  // the steps one by one report it
        param.u8_EntryNum = 0;
        return sql::Outcome::refusal();
    }
    return finish_read(call, handset, read, param, std::move(outcome), packed);
}

sql::Outcome letter_search(Call &call, int handset, ListAccessParam &param) {
    LiaCashView *view = call.serve(handset);
    if (view == nullptr) return sql::Outcome::refusal();
    if (param.u8_FieldId != record::kFieldLastName) {
        diag::error("Wrong field id\n");
        return sql::Outcome::refusal();
    }
    param.sz_SearchText[1] = '\0';
    if (param.sz_SearchText[0] == '\0') {
        diag::error("Searched char is empty\n");
        return sql::Outcome::refusal();
    }

    // The last name's first byte is compared with the letter itself, in upper and lower case
    // for ASCII letters: LIKE would take % and _ as wildcards and read Latin-9 bytes as broken
    // UTF-8, so that every letter above 0x7F matched every other.
    const char upper = ascii_upper(param.sz_SearchText[0]);
    const char lower = (upper >= 'A' && upper <= 'Z') ? static_cast<char>(upper - 'A' + 'a') : upper;

    if (const std::optional<sql::Outcome> read = search_and_read(call, *view, handset, param, upper, lower))
        return *read;

    std::array<char, text::kNumberText> value{};
    core::TextSlot slot{value.data(), value.size()};
    sql::Outcome found = core::command_exec(
        stmt::kFirstWithInitial, {std::int64_t{handset}, std::string_view(&upper, 1), std::string_view(&lower, 1)},
        core::copy_first_column, &slot);
    if (!found.ok() || value[0] == '\0') {
        param.u8_EntryNum = 0;
        return found.ok() ? sql::Outcome::refusal() : found;
    }

    // The full id finds the position; only the position goes into the one-byte fields.
    const int position = position_of(call, handset, text::to_int(value.data()));
    if (position == kNoPosition) {  // the position lookup failed: nothing was found to show
        param.u8_EntryNum = 0;
        return sql::Outcome::refusal();
    }
    param.u8_Position = static_cast<std::uint8_t>(position);
    param.u8_EntryId = param.u8_Position;
    param.u8_StartIndex = param.u8_Position;
    param.u8_EndIndex = static_cast<std::uint8_t>(param.u8_StartIndex + (kViewSlots - 1));
    view->u8_Mode = CASH_VIEW_REFILL;
    // The read's result: a search whose entries could not be read has not shown them.
    return entry_get(call, handset, param);
}

sql::Outcome total_count(std::uint8_t *total) {
    sql::Result<int> n = query_int(stmt::kCountAll);
    if (total != nullptr) *total = static_cast<std::uint8_t>(n.value);
    return n.outcome;
}

void print_current_view() {
    const LiaCashView *view = pst_CurCashView;
    if (view == nullptr || view->u8_Start == 0) return;  // an empty view prints nothing
    for (int i = 0; i < kViewSlots && view->u8_Start + i <= view->u8_End; ++i) {
        std::array<char, 80> line{};
        std::snprintf(line.data(), line.size(), "[%d]: u8_EntryIndex[%d] = %d", view->u8_Start + i, i,
                      view->u8_EntryIndex[i]);
        kModule.show("sz_Info", line.data());
    }
}

}  // namespace dectlia::pbook

using namespace dectlia;

extern "C" {

DECTLIA_API int ifdb_liaPBookOpen(int n_Handset, uint8_t *pu8_Count) {
    const CallLock lock;
    pbook::Call call;
    const sql::Outcome opened = pbook::open(call, n_Handset, pu8_Count);
    call.publish();
    return sql::one_or_zero(opened);
}

DECTLIA_API int ifdb_liaPBookEntryNumGet(int n_Handset, uint8_t *pu8_Count) {
    const CallLock lock;
    pbook::Call call;
    const sql::Outcome counted = pbook::entry_count_byte(call, n_Handset, pu8_Count);
    call.publish();
    return sql::one_or_zero(counted);
}

DECTLIA_API int ifdb_liaPBookEntryTotalNumGet(uint8_t *pu8_Total) {
    const CallLock lock;
    return sql::one_or_zero(pbook::total_count(pu8_Total));
}

DECTLIA_API LiaCashView *_ifdb_liaCurHSCashViewGet(int n_Handset) {
    const CallLock lock;
    return pbook::view_of(n_Handset);
}

DECTLIA_API void _ifdb_liaPrintCashView(void) {
    const CallLock lock;
    pbook::print_current_view();
}

DECTLIA_API char *_ifdb_liaPBookFromHSCreate(int n_Handset, const char *psz_Column) {
    const CallLock lock;
    // The text stands in the process's subquery text, where the next call overwrites it.
    return pbook::build_subquery(n_Handset, psz_Column != nullptr ? psz_Column : psz_PBookFields[PB_ID]);
}

DECTLIA_API int _ifdb_PositionIndexGet(int n_Handset, int n_EntryId) {
    const CallLock lock;
    pbook::Call call;
    const int position = pbook::position_of(call, n_Handset, n_EntryId);
    call.publish();
    return position;
}

DECTLIA_API int _ifdb_EntryIdGet(int n_Handset, int n_Position) {
    const CallLock lock;
    pbook::Call call;
    const int entry_id = pbook::entry_id_at(call, n_Handset, n_Position);
    call.publish();
    return entry_id;
}

DECTLIA_API int _ifdb_CallbackFuncPosIndexGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **) {
    const CallLock lock;
    pbook::Call call;
    const int verdict =
        pbook::position_row(*static_cast<const int *>(pv_Arg), call.row_counter, n_Columns, ppsz_Values);
    call.publish();
    return verdict;
}

DECTLIA_API int _ifdb_CallbackFuncEntryIndexGet(void *pv_Arg, int, char **, char **) {
    const CallLock lock;
    pbook::Call call;
    int verdict = 0;
    if (++call.row_counter == *static_cast<const int *>(pv_Arg)) {
        core::set_callback_byte(IFDB_SQL_WALK_DONE);
        verdict = IFDB_SQL_WALK_DONE;
    }
    call.publish();
    return verdict;
}

DECTLIA_API int ifdb_liaPBookEntryGet(int n_Handset, ListAccessParam *param_listaccess) {
    const CallLock lock;
    if (param_listaccess == nullptr) return 0;
    pbook::Call call;
    const sql::Outcome read = pbook::entry_get(call, n_Handset, *param_listaccess);
    call.publish();
    return sql::one_or_zero(read);
}

// One row of the host's walk: the walk's state is the process's (the current view, the letter
// memory, the row counter and the write position u16_DataLen), taken and published per row.
DECTLIA_API int _ifdb_CallbackPBookEntryGet(void *pv_Arg, int n_Columns, char **ppsz_Values, char **ppsz_Names) {
    const CallLock lock;
    auto *param = static_cast<ListAccessParam *>(pv_Arg);
    pbook::Call call;
    const LiaCashView *view = call.serve_current();
    pbook::Read read{view != nullptr ? *view : LiaCashView{}, call.last_letter, call.row_counter, param->u16_DataLen};
    const int verdict = pbook::walk_row(read, *param, n_Columns, ppsz_Values, ppsz_Names);
    param->u16_DataLen = read.length;
    call.keep(read);
    call.publish();
    return verdict;
}

DECTLIA_API int ifdb_liaPBookEntryBeginningWithLetterSearch(int n_Handset, ListAccessParam *param_listaccess) {
    const CallLock lock;
    if (param_listaccess == nullptr) return 0;
    pbook::Call call;
    const sql::Outcome found = pbook::letter_search(call, n_Handset, *param_listaccess);
    call.publish();
    return sql::one_or_zero(found);
}

}  // extern "C"
