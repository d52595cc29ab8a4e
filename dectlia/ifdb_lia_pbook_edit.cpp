// ifdb_lia_pbook_edit.cpp - phonebook editing: the add with its insert statement, the update of
// an entry's names and numbers, the share of one entry with other handsets, the merge of
// access-right strings, and the whole-phonebook copy and share, which merge as the one-entry
// share does.
//
// The statements are those of the phonebook's block (stmt, ifdb_lia_pbook.hpp); every caller
// text (names, numbers, access-right strings) is bound as a parameter. Ids are whole integers
// here: only the one-byte fields of the parameter record carry them cut. A whole-phonebook copy
// or share merges into every entry in one statement; when that is refused it collects the
// entries (ids whole, however many) and shares them one by one. Either way it runs as one
// transaction: one commit, each step keeping its own result, and nothing kept when the
// database itself fails under a step.
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "call_lock.hpp"
#include "ifdb_lia.hpp"
#include "ifdb_lia_pbook.hpp"
#include "text.hpp"

namespace dectlia::pbook {
namespace {

// Update values and the access rights of a share (fields 46 and 47): at most 18 bytes and the
// terminator.
using FieldText = std::array<char, record::kPbookFieldWidth + 1>;

constexpr bool is_handset_digit(char c) { return c >= '1' && c <= '8'; }

// The insert statement that _ifdb_PBookEntryInsert hands out: one block, released with free(),
// that begins with the statement text (so that the block's address is the text's) and carries
// the values the text's parameters take.
struct InsertBlock {
    char text[core::kStatementSize];
    st_PBookEntryRecord entry;
    char held[kHandsets * kViewSlots * 4 + 2];  // ",id,id,...,": the ids the cash views show
};
static_assert(std::is_standard_layout_v<InsertBlock> && offsetof(InsertBlock, text) == 0);

static_assert(sizeof stmt::kInsert <= sizeof InsertBlock{}.text);

// A text field of the entry record, up to its terminator or one byte short of its size.
template <std::size_t N>
std::string_view field_text(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N - 1));
}

// The ids that some handset's cash view shows, as ",id,id,...," (ids of one byte: the room of
// the insert block holds every slot of every view).
void held_ids(std::span<char> out) {
    std::size_t at = 0;
    auto put = [&](char c) {
        if (at + 1 < out.size()) out[at++] = c;
    };
    put(',');
    for (const LiaCashView &view : st_liaCashView)
        for (int slot = 0; slot < kViewSlots; ++slot) {
            if (cached_slot(view, view.u8_Start + slot) != slot) continue;
            const unsigned id = view.u8_EntryIndex[slot];
            if (id >= 100) put(static_cast<char>('0' + id / 100));
            if (id >= 10) put(static_cast<char>('0' + id / 10 % 10));
            put(static_cast<char>('0' + id % 10));
            put(',');
        }
    if (!out.empty()) out[at] = '\0';
}

// The largest id of the phonebook, 0 when it is empty; nothing when it cannot be read (the
// lowest id is then no stand-in for the next: the block's own statement chooses).
std::optional<std::int64_t> largest_id() {
    sql::Query largest(stmt::kLargestId);
    if (!largest.next()) return std::nullopt;
    const std::int64_t id = largest.int64_value(0);
    if (!largest.ok()) return std::nullopt;
    return id;
}

// True when some handset's cash view shows the id.
bool shown_in_a_view(int entry_id) {
    for (const LiaCashView &view : st_liaCashView)
        for (int slot = 0; slot < kViewSlots; ++slot)
            if (cached_slot(view, view.u8_Start + slot) == slot && view.u8_EntryIndex[slot] == entry_id) return true;
    return false;
}

// Runs an insert statement of _ifdb_PBookEntryInsert: success when it inserted the entry, a
// refusal when every id it may take is taken.
sql::Outcome run_insert(const char *text) {
    const auto *block = reinterpret_cast<const InsertBlock *>(text);
    const st_PBookEntryRecord &e = block->entry;
    const sql::Param values[] = {
        field_text(e.sz_LastName), field_text(e.sz_FirstName),    field_text(e.sz_Home),        field_text(e.sz_Office),
        field_text(e.sz_Mobile),   field_text(e.sz_AccessRights), std::string_view(block->held)};
    // The next id first; the block's own statement, which takes the lowest free id, only when
    // that one is too large or shown, or when the insert meets a constraint (another writer
    // took the id in between; any other constraint refuses the block's insert the same way,
    // which then reports it). Both choose the same id.
    if (const std::optional<std::int64_t> largest = sql::connected() ? largest_id() : std::nullopt) {
        const std::int64_t next = *largest + 1;
        if (next <= LIA_PBOOK_MAX_ENTRY_ID && !shown_in_a_view(static_cast<int>(next))) {
            const sql::Param with_id[] = {values[0], values[1], values[2], values[3], values[4], values[5], next};
            sql::Outcome inserted = sql::run(stmt::kInsertWithId, with_id);
            if ((inserted.rc & 0xFF) != SQLITE_CONSTRAINT) return core::exec_result(std::move(inserted));
        }
    }
    sql::Outcome inserted = core::command_exec(block->text, values, nullptr, nullptr);
    if (inserted.ok() && sql::changes() != 1) return sql::Outcome::refusal();
    return inserted;
}

struct FreeBlock {
    void operator()(char *p) const noexcept { std::free(p); }
};

// The field of the entry record that an add request's field id fills; empty for any other id.
std::span<char> add_target(st_PBookEntryRecord &e, std::uint8_t field_id) {
    switch (field_id) {
        case record::kFieldHome: return e.sz_Home;
        case record::kFieldOffice: return e.sz_Office;
        case record::kFieldMobile: return e.sz_Mobile;
        case record::kFieldLastName: return e.sz_LastName;
        case record::kFieldFirstName: return e.sz_FirstName;
        default: return {};
    }
}

// The phonebook field index that an update request's field id sets, or -1.
int update_index(std::uint8_t field_id) {
    switch (field_id) {
        case record::kFieldHome: return PB_HOME;
        case record::kFieldOffice: return PB_OFFICE;
        case record::kFieldMobile: return PB_MOBILE;
        case record::kFieldLastName: return PB_LAST_NAME;
        case record::kFieldFirstName: return PB_FIRST_NAME;
        default: return -1;
    }
}

// Reads the access rights of the row; an empty or NULL value stops the read when the reader
// is told so, as the first-column copy does.
struct RightsRead {
    AccessRights *rights;
    bool stop_when_empty;
    bool found = false;
    bool no_memory = false;  // a stored text longer than the room found no memory
};

int read_rights(void *arg, int n_columns, char **values, char **) {
    auto *read = static_cast<RightsRead *>(arg);
    read->found = true;
    const char *value = sql::column_text(n_columns, values, 0);
    if (*value == '\0' && read->stop_when_empty) return 4;
    if (!read->rights->assign(value)) {
        read->no_memory = true;
        return 4;
    }
    return 0;
}

int merge_rights(char *target, const char *source, int size) {
    if (target == nullptr || source == nullptr || *source == '\0' || size < 2) return 0;
    const auto limit = static_cast<std::size_t>(size - 1);  // bytes that may take a digit
    int added = 0;
    for (const char *c = source; *c != '\0'; ++c) {
        if (!is_handset_digit(*c) || std::memchr(target, *c, strnlen(target, static_cast<std::size_t>(size)))) continue;
        std::size_t at = 0;
        while (at < limit && is_handset_digit(target[at])) ++at;
        if (at == limit) continue;                      // no room left
        if (target[at] == '\0') target[at + 1] = '\0';  // appended: the text stays terminated
        target[at] = *c;
        added = 1;
    }
    return added;
}

// After an add that inserted `entry`: its id (the connection's last insert), the handset's
// count and the entry's position, the last two from one pass over the handset's entries, the
// call's row counter and the callback byte left as the count and the position walk leave them.
// False, with nothing written, when that pass failed: the caller takes the count and the walk
// instead.
bool count_and_place(Call &call, int handset, const st_PBookEntryRecord &entry, ListAccessParam &param) {
    const std::int64_t entry_id = sql::last_insert_rowid();
    int count = 0, before = 0;
    {
        sql::Query rows(stmt::kCountAndBefore, {std::int64_t{handset}, field_text(entry.sz_LastName),
                                                field_text(entry.sz_FirstName), entry_id});
        if (!rows.next()) return false;
        count = rows.int_value(0);
        before = rows.int_value(1);
        if (!rows.ok()) return false;
    }
    param.u8_EntryId = static_cast<std::uint8_t>(entry_id);
    param.u8_EntryNum = static_cast<std::uint8_t>(count);
    param.u8_Position = static_cast<std::uint8_t>(before + 1);
    call.row_counter = static_cast<std::uint16_t>(before + 1);  // where the position walk stops, at the entry
    core::reset_callback_byte();
    return true;
}

}  // namespace

void RequestReader::take(std::span<char> dest) noexcept {
    if (dest.empty()) return skip();
    const auto max = static_cast<std::uint8_t>(std::min<std::size_t>(dest.size() - 1, 255));
    at_ += 1 + record::read_text(at_ + 1, dest.data(), max);
}

void RequestReader::skip() noexcept {
    char none[1];
    at_ += 1 + record::read_text(at_ + 1, none, 0);
}

char *insert_statement(const st_PBookEntryRecord *entry) {
    if (entry == nullptr) return nullptr;
    auto *block = static_cast<InsertBlock *>(std::calloc(1, sizeof(InsertBlock)));
    if (block == nullptr) return nullptr;
    std::memcpy(block->text, stmt::kInsert, sizeof stmt::kInsert);
    block->entry = *entry;
    held_ids(block->held);
    return block->text;
}

sql::Result<bool> access_rights_of(int entry_id, bool stop_when_empty, AccessRights &rights) {
    // The id is bound, so that one kept statement serves every entry of a whole-phonebook share
    // or delete.
    RightsRead read{&rights, stop_when_empty};
    sql::Outcome ran =
        core::command_exec_keeping(stmt::kAccessRightsOf, {std::int64_t{entry_id}}, read_rights, &read, read.no_memory);
    const bool found = ran.ok() && read.found;
    return {found, std::move(ran)};
}

sql::Outcome write_access_rights(int entry_id, std::string_view rights) {
    return core::command_exec(stmt::kWriteAccessRights, {rights, std::int64_t{entry_id}});
}

sql::Outcome share_entry(int entry_id, const char *rights, int holder) {
    AccessRights stored;
    sql::Result<bool> read = access_rights_of(entry_id, true, stored);
    if (!read.outcome.sound()) return sql::as_failure(std::move(read.outcome));
    if (!read.value) {
        kModule.say("Error: access right is empty");
        return sql::Outcome::refusal();
    }
    if (holder != 0 && !stored.contains(static_cast<char>('0' + holder))) {
        diag::error("No valid entry index is found.\n");
        return sql::Outcome::refusal();
    }
    // Room for eight digits, as in the 9-byte text of a share (the text's own room holds them);
    // longer stored texts stay whole.
    merge_rights(stored.data(), rights, static_cast<int>(std::max<std::size_t>(stored.size(), 8) + 1));
    stored.settle();
    return write_access_rights(entry_id, stored.view());
}

void entry_add(Call &call, int handset, ListAccessParam *param) {
    LiaCashView *view = call.serve(handset);
    if (param == nullptr) {
        diag::trace("Can't add phonebookentry, param_listaccess == NULL");
    } else if (view == nullptr) {
        param->u8_Result = 0;  // a handset outside 1..8 has no digit
    } else {
        st_PBookEntryRecord entry{};
        for (RequestReader request(param->pu8_Data); request.id() != 0;) request.take(add_target(entry, request.id()));
        diag::trace("Adding New Phone Book Entry [%s %s %s %s %s]\n", entry.sz_LastName, entry.sz_FirstName,
                    entry.sz_Home, entry.sz_Office, entry.sz_Mobile);
        std::snprintf(entry.sz_AccessRights, sizeof entry.sz_AccessRights, "%d", handset);

        std::unique_ptr<char, FreeBlock> insert(insert_statement(&entry));
        if (!insert) {
            diag::trace("Can't add phonebookentry, psz_Cmd == NULL");
        } else {
            const sql::Outcome inserted = run_insert(insert.get());
            param->u8_Result = static_cast<std::uint8_t>(sql::one_or_zero(inserted));
            if (!inserted.ok() || !count_and_place(call, handset, entry, *param)) {
                const int entry_id = core::last_insert_id(IFDB_TABLE_PBOOK).value;
                param->u8_EntryId = static_cast<std::uint8_t>(entry_id);
                entry_count_byte(call, handset, &param->u8_EntryNum);
                param->u8_Position = static_cast<std::uint8_t>(position_of(call, handset, entry_id));
            }
        }
    }
    if (view != nullptr) view->u8_Mode = CASH_VIEW_REFILL;
}

sql::Outcome entry_update(Call &call, int handset, ListAccessParam &param) {
    if (call.serve(handset) == nullptr) return sql::Outcome::refusal();
    sql::Result<int> count = entry_count(handset);
    param.u8_EntryNum = static_cast<std::uint8_t>(count.value);
    if (count.value == 0) {
        kModule.say("Entry number is 0. Cannot update");
        return count.ok() ? sql::Outcome::refusal() : std::move(count.outcome);
    }

    std::array<FieldText, 8> values{};
    std::array<bool, 8> given{};
    for (RequestReader request(param.pu8_Data); request.id() != 0;) {
        if (request.id() == record::kFieldShareOne) {
            FieldText &rights = values[PB_ACCESS_RIGHT];
            request.take(rights);
            kModule.show("ppsz_DataString[PB_ACCESS_RIGHT]", rights.data());
            const int entry_id = entry_id_at(call, handset, param.u8_Position);
            param.u8_EntryId = static_cast<std::uint8_t>(entry_id);
            sql::Outcome shared = sql::Outcome::refusal();
            // The handset shares only an entry still in its list: a view not read since a
            // delete of that entry shows an id that now belongs to other handsets alone.
            if (entry_id != 0)
                shared = share_entry(entry_id, rights.data(), handset);
            else
                kModule.say("Error: access right is empty");  // no entry at the position
            param.u8_Result = static_cast<std::uint8_t>(sql::one_or_zero(shared));
            return shared;
        }
        const int index = update_index(request.id());
        if (index < 0) {
            request.skip();
            continue;
        }
        request.take(values[static_cast<std::size_t>(index)]);
        given[static_cast<std::size_t>(index)] = true;
    }

    const int entry_id = entry_id_at(call, handset, param.u8_Position);
    param.u8_EntryId = static_cast<std::uint8_t>(entry_id);
    if (std::find(given.begin(), given.end(), true) == given.end() || entry_id == 0) {
        param.u8_Result = 0;
        return sql::Outcome::refusal();
    }

    // The given columns in the order LNAME, FNAME, HOME, OFFICE, MOBILE, each value at the
    // parameter of its column. Only an entry still in the handset's list (its digit in the
    // access rights) is edited: a view not read since a delete of that entry shows an id that now
    // belongs to other handsets alone, and their entry must not change through it.
    std::array<char, stmt::kUpdateMax> statement;
    std::size_t length = 0;
    auto append = [&](std::string_view part) {
        std::memcpy(statement.data() + length, part.data(), part.size());
        length += part.size();
    };
    append(stmt::kUpdate);
    std::array<sql::Param, 7> params{};
    bool first = true;
    for (int index = PB_LAST_NAME; index <= PB_MOBILE; ++index) {
        const auto i = static_cast<std::size_t>(index);
        if (!given[i]) continue;
        if (!first) append(", ");
        append(stmt::kUpdateAssignments[i]);
        params[i - 1] = std::string_view(values[i].data());
        first = false;
    }
    append(stmt::kUpdateWhere);
    const char digit = static_cast<char>('0' + handset);
    params[5] = static_cast<std::int64_t>(entry_id);
    params[6] = std::string_view(&digit, 1);
    sql::Outcome ran = core::command_exec(std::string_view(statement.data(), length), params, nullptr, nullptr);
    if (ran.ok() && sql::changes() != 1) {
        diag::error("No valid entry index is found.\n");
        ran = sql::Outcome::refusal();
    }
    param.u8_Result = static_cast<std::uint8_t>(sql::one_or_zero(ran));
    return ran;
}

namespace {

// The ids of a handset's list: as many as an add gives out inside, more on the heap.
struct Ids {
    storage::List<int, LIA_PBOOK_MAX_ENTRY_ID> list;
    bool no_memory = false;
};

int collect_id(void *arg, int n_columns, char **values, char **) {
    auto *ids = static_cast<Ids *>(arg);
    if (ids->list.push_back(text::to_int(sql::column_text(n_columns, values, 0)))) return 0;
    ids->no_memory = true;
    return 4;
}

// The ids of every entry of a handset's list, whole, in the order the database returns them;
// the executor's verdict (a list that found no memory for an id fails as SQLite's out of memory
// does). The call's row counter holds the rows collected.
sql::Outcome collect_ids(Call &call, int handset, Ids &ids) {
    sql::Outcome collected =
        core::command_exec_keeping(stmt::kIdsOfHandset, {std::int64_t{handset}}, collect_id, &ids, ids.no_memory);
    call.row_counter = static_cast<std::uint16_t>(ids.list.size());
    return collected;
}

// dectlia_merge_rights(stored, rights): the stored access rights with the digits of `rights`
// merged in (merge_rights, with the room of the one-entry share: eight digits, or the stored
// length when it is longer).
void merge_function(sqlite3_context *context, int, sqlite3_value **args) {
    const auto *stored = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const auto *rights = reinterpret_cast<const char *>(sqlite3_value_text(args[1]));
    if (stored == nullptr) {
        if (sqlite3_value_type(args[0]) != SQLITE_NULL) return sqlite3_result_error_nomem(context);
        return sqlite3_result_null(context);
    }
    const std::size_t length = std::strlen(stored);
    const std::size_t size = std::max<std::size_t>(length, 8) + 2;  // room, the terminator, the byte after it
    std::array<char, 64> fixed{};
    char *target = fixed.data();
    if (size > fixed.size()) {
        target = static_cast<char *>(sqlite3_malloc64(size));
        if (target == nullptr) return sqlite3_result_error_nomem(context);
        std::memset(target, 0, size);
    }
    std::memcpy(target, stored, length);
    merge_rights(target, rights != nullptr ? rights : "", static_cast<int>(size - 1));
    sqlite3_result_text(context, target, -1, SQLITE_TRANSIENT);
    if (target != fixed.data()) sqlite3_free(target);
}

// Merges `rights` into every entry of the handset's list in one statement; the function is
// made known to the connection the first time the statement misses it. A refusal (the function
// cannot be had on this handle, or a trigger or constraint refused one of the entries, which
// leaves them all as they were) tells the caller to share entry by entry.
sql::Outcome merge_into_list(int handset, const char *rights) {
    const sql::Param params[] = {std::int64_t{handset}, std::string_view(rights)};
    sql::Outcome merged = sql::run(stmt::kMergeIntoList, params);
    if (merged.rc == SQLITE_ERROR && sql::define_function(stmt::kMergeFunction, 2, merge_function))
        merged = sql::run(stmt::kMergeIntoList, params);
    return merged;
}

// What a whole-phonebook share did: whether its shares were kept, the executor's verdict on the
// query of the list's ids, and how many entries that query found.
struct ListShare {
    sql::Outcome kept = sql::Outcome::code(SQLITE_MISUSE);
    sql::Outcome ids = sql::Outcome::code(SQLITE_MISUSE);
    std::size_t entries = 0;
};

// Shares every entry of a handset's list with the handsets of `rights`, as one transaction:
// the body of the whole-phonebook copy and share. The ids come from the table, not by position
// through the cash view: a view not read since an add, an update or a delete shows positions
// that have moved. The shares' own results are not kept; a refused share leaves the others
// done, a failure of the database under any step undoes them all (the rest is not tried).
ListShare share_list(Call &call, int handset, const char *rights) {
    ListShare share;
    if (!sql::connected()) return share;
    sql::Transaction transaction;
    if (!core::began(transaction)) {
        share.kept = transaction.failure();
        return share;
    }
    sql::Result<int> counted = entry_count(handset);
    share.ids = std::move(counted.outcome);
    share.entries = static_cast<std::size_t>(std::max(counted.value, 0));
    call.row_counter = static_cast<std::uint16_t>(share.entries);  // as the walk over the list's ids leaves it
    if (!transaction.held_after(share.ids)) {
        share.kept = sql::as_failure(share.ids);
        return share;
    }
    sql::Outcome merged = merge_into_list(handset, rights);
    if (merged.refused()) {
        // Entry by entry, each keeping its own result, as the one-entry share runs.
        Ids ids;
        share.ids = collect_ids(call, handset, ids);
        share.entries = ids.list.size();
        if (!transaction.held_after(share.ids)) {
            share.kept = sql::as_failure(share.ids);
            return share;
        }
        for (const int entry_id : ids.list) {
            sql::Outcome shared = share_entry(entry_id, rights);
            if (!transaction.held_after(shared)) {
                share.kept = sql::as_failure(std::move(shared));
                return share;
            }
        }
    } else if (!transaction.held_after(merged = core::exec_result(std::move(merged)))) {
        share.kept = sql::as_failure(std::move(merged));
        return share;
    }
    share.kept = core::commit(transaction);
    return share;
}

}  // namespace

void phonebook_copy(Call &call, int handset, ListAccessParam &param) {
    if (call.serve(handset) == nullptr) return;
    FieldText rights{};
    for (RequestReader request(param.pu8_Data); request.id() != 0;) {
        if (request.id() == record::kFieldShareAll)
            request.take(rights);
        else
            request.skip();
    }
    // The result is the id query's (the shares' own results are not reported); a copy that
    // was undone reports 0.
    const ListShare share = share_list(call, handset, rights.data());
    param.u8_EntryNum = static_cast<std::uint8_t>(share.entries);
    param.u8_Result = static_cast<std::uint8_t>(share.kept.ok() ? sql::one_or_zero(share.ids) : 0);
}

sql::Outcome share_all(Call &call, int handset, const char *rights) {
    call.serve(handset);
    return share_list(call, handset, rights).kept;
}

void phonebook_share(Call &call, int handset, ListAccessParam &param) {
    if (call.serve(handset) == nullptr) return;
    // Every field 46 shares inside this one transaction; the first share that the database
    // fails under ends the request, and nothing of it is kept.
    sql::Transaction transaction;
    bool shared = false;
    for (RequestReader request(param.pu8_Data); request.id() != 0;) {
        if (request.id() != record::kFieldShareAll) {
            request.skip();
            continue;
        }
        FieldText rights{};
        request.take(rights);
        shared = true;
        if (!core::began(transaction)) {
            param.u8_Result = 0;
            return;
        }
        param.u8_Result = static_cast<std::uint8_t>(sql::one_or_zero(share_all(call, handset, rights.data())));
        entry_count_byte(call, handset, &param.u8_EntryNum);
        if (param.u8_Result == 0) return;
    }
    if (transaction.active() && !core::commit(transaction).ok() && shared) param.u8_Result = 0;
}

}  // namespace dectlia::pbook

using namespace dectlia;

extern "C" {

DECTLIA_API void ifdb_liaPBookEntryAdd(int n_Handset, ListAccessParam *param_listaccess) {
    const CallLock lock;
    pbook::Call call;
    pbook::entry_add(call, n_Handset, param_listaccess);
    call.publish();
}

DECTLIA_API char *_ifdb_PBookEntryInsert(const st_PBookEntryRecord *pst_Entry) {
    const CallLock lock;
    return pbook::insert_statement(pst_Entry);
}

DECTLIA_API int ifdb_liaPBookEntryUpdate(int n_Handset, ListAccessParam *param_listaccess) {
    const CallLock lock;
    if (param_listaccess == nullptr) return 0;
    pbook::Call call;
    const sql::Outcome updated = pbook::entry_update(call, n_Handset, *param_listaccess);
    call.publish();
    return sql::one_or_zero(updated);
}

DECTLIA_API int _ifdb_PBookEntryCopy(int, const char *psz_AccRights, int n_EntryId) {
    const CallLock lock;
    return sql::one_or_zero(pbook::share_entry(n_EntryId, psz_AccRights, 0));
}

DECTLIA_API int _ifdb_StringMerge(char *psz_Target, const char *psz_Source, int n_Size) {
    return pbook::merge_rights(psz_Target, psz_Source, n_Size);
}

DECTLIA_API void ifdb_liaPBookCopy(int n_Handset, ListAccessParam *param_listaccess) {
    const CallLock lock;
    if (param_listaccess == nullptr) return;
    pbook::Call call;
    pbook::phonebook_copy(call, n_Handset, *param_listaccess);
    call.publish();
}

DECTLIA_API int _ifdb_CallbackFuncEntryIdsGet(void *pv_List, int n_Columns, char **ppsz_Values, char **) {
    const CallLock lock;
    pbook::Call call;
    pbook::store_at_row(call, pv_List, pbook::slot_id(text::to_int(sql::column_text(n_Columns, ppsz_Values, 0))));
    call.publish();
    return 0;
}

DECTLIA_API void ifdb_liaPBookUpdate(int n_Handset, ListAccessParam *param_listaccess) {
    const CallLock lock;
    if (param_listaccess == nullptr) return;
    pbook::Call call;
    pbook::phonebook_share(call, n_Handset, *param_listaccess);
    call.publish();
}

DECTLIA_API int _ifdb_PBookAccessRightUpdate(int n_Handset, const char *psz_AccRights) {
    const CallLock lock;
    pbook::Call call;
    const sql::Outcome shared = pbook::share_all(call, n_Handset, psz_AccRights);
    call.publish();
    return sql::one_or_zero(shared);
}

}  // extern "C"
