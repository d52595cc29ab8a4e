// ifdb_lia_pbook_delete.cpp - deleting phonebook entries with the access-right reference count,
// the removal of one handset's access right, and the whole-phonebook delete.
//
// A row leaves the table only when its last holder deletes it; otherwise the handset's digit
// goes. The whole-phonebook delete collects its entries (ids whole, however many) before acting
// on them, and runs as one transaction: one commit, each step keeping its own result, and
// nothing kept when the database itself fails under a step.
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "call_lock.hpp"
#include "ifdb_lia.hpp"
#include "ifdb_lia_pbook.hpp"
#include "tables.hpp"
#include "text.hpp"

namespace dectlia::pbook {
namespace {

using tables::pbook::kHolders;

// The delete (stmt::kDeleteEntry, the id bound) as the diagnostic line shows it, with the id in
// it.
core::StatementText shown_delete(int entry_id) {
    core::StatementText text{};
    std::snprintf(text.data(), text.size(), "DELETE FROM tbl_pbook WHERE ID=%d", entry_id);
    return text;
}

sql::Outcome delete_entry_row(int entry_id) { return core::command_exec(stmt::kDeleteEntry, {std::int64_t{entry_id}}); }

// An entry of the list that a whole-phonebook delete works through.
struct Collected {
    int id;
    bool shared;  // access rights of more than one character: only the handset's digit goes
};

// The entries of a handset's list: as many as an add gives out inside, more on the heap.
struct Entries {
    storage::List<Collected, LIA_PBOOK_MAX_ENTRY_ID> list;
    bool no_memory = false;
};

// A row of stmt::kEntriesOfHandset.
int collect_for_delete(void *arg, int n_columns, char **values, char **) {
    auto *entries = static_cast<Entries *>(arg);
    if (entries->list.push_back({text::to_int(sql::column_text(n_columns, values, kHolders.at("ID"))),
                                 std::strlen(sql::column_text(n_columns, values, kHolders.at("ACCRIGHTS"))) > 1}))
        return 0;
    entries->no_memory = true;
    return 4;
}

// Writes the access rights `rights` of the entry back without the handset's number (its decimal
// text, one digit for handsets 1..8) where it stands first; unchanged when they lack it.
sql::Outcome remove_digit(int handset, int entry_id, AccessRights &rights) {
    std::array<char, text::kNumberText> number{};
    const auto n = static_cast<std::size_t>(std::snprintf(number.data(), number.size(), "%d", handset));
    if (const std::size_t at = rights.view().find(std::string_view(number.data(), n)); at != std::string_view::npos)
        for (std::size_t i = 0; i < n; ++i) rights.erase(at);
    return write_access_rights(entry_id, rights.view());
}

}  // namespace

sql::Outcome entry_delete(Call &call, int handset, int position) {
    const int entry_id = entry_id_at(call, handset, position);
    LiaCashView *view = call.serve(handset);
    if (view == nullptr) return sql::Outcome::refusal();
    if (entry_id == 0) {
        diag::error("No valid entry index is found.\n");
        return sql::Outcome::refusal();
    }
    if (entry_id < 0 || entry_id > LIA_PBOOK_MAX_ENTRY_ID) {
        diag::error("Error: Out of the range of phone book number\n");
        return sql::Outcome::refusal();
    }

    // The reference count is the length of the access rights, as the exported visitor
    // _ifdb_CallbackAccRightCounterUpdate stores it (0 when no row comes back). No code of the
    // library reads it back: the delete decides by the access rights it holds itself.
    call.reference_count = 0;
    AccessRights rights;
    sql::Result<bool> read = access_rights_of(entry_id, false, rights);
    if (!read.ok()) {
        kModule.say("ERROR: getting access right fails");
        return std::move(read.outcome);
    }
    if (read.value) call.reference_count = static_cast<std::uint8_t>(rights.size());
    // Deleted since the handset's last read, or no longer in its list (its digit removed by an
    // earlier delete): its view still shows the id, and the row belongs to other handsets.
    if (!read.value || !rights.contains(static_cast<char>('0' + handset))) {
        diag::error("No valid entry index is found.\n");
        return sql::Outcome::refusal();
    }

    sql::Outcome result;
    if (rights.size() <= 1) {
        kModule.show("sz_SqlCmd", shown_delete(entry_id).data());
        result = delete_entry_row(entry_id);
        if (result.ok()) kModule.say("Deleted entry from DB", entry_id);
    } else {
        result = remove_digit(handset, entry_id, rights);  // the rights just read, not read again
        if (!result.ok()) {
            kModule.say("Error: remove access right");
            return result;
        }
        kModule.say("Deleted entry from access right reference counter");
    }
    view->u8_Mode = CASH_VIEW_REFILL;
    return result;
}

sql::Outcome access_right_remove(int handset, int entry_id) {
    AccessRights rights;
    sql::Result<bool> read = access_rights_of(entry_id, true, rights);
    if (!read.outcome.sound()) return sql::as_failure(std::move(read.outcome));
    if (!read.value) return sql::Outcome::refusal();
    return remove_digit(handset, entry_id, rights);
}

sql::Outcome phonebook_delete(Call &call, int handset) {
    LiaCashView *view = call.serve(handset);
    if (view == nullptr) return sql::Outcome::refusal();
    call.row_counter = 0;
    if (!sql::connected()) return sql::Outcome::code(SQLITE_MISUSE);

    // One transaction: when the database fails under a step, nothing of the delete is kept.
    sql::Transaction transaction;
    if (!core::began(transaction)) return transaction.failure();
    Entries entries;
    sql::Outcome result = core::command_exec_keeping(stmt::kEntriesOfHandset.text, {std::int64_t{handset}},
                                                     collect_for_delete, &entries, entries.no_memory);
    call.row_counter = static_cast<std::uint16_t>(entries.list.size());
    if (!transaction.held_after(result)) return sql::as_failure(std::move(result));
    if (entries.list.empty()) return result;

    for (const Collected &entry : entries.list) {
        result = entry.shared ? access_right_remove(handset, entry.id) : delete_entry_row(entry.id);
        if (!transaction.held_after(result)) return sql::as_failure(std::move(result));
    }
    sql::Outcome committed = core::commit(transaction);
    if (!committed.ok()) return committed;
    view->u8_Start = 0;
    view->u8_End = 0;
    return result;
}

}  // namespace dectlia::pbook

using namespace dectlia;

extern "C" {

DECTLIA_API int ifdb_liaPBookEntryDelete(int n_Handset, int n_Position) {
    const CallLock lock;
    pbook::Call call;
    const sql::Outcome deleted = pbook::entry_delete(call, n_Handset, n_Position);
    call.publish();
    return sql::one_or_zero(deleted);
}

DECTLIA_API int _ifdb_CallbackAccRightCounterUpdate(void *, int n_Columns, char **ppsz_Values, char **) {
    const CallLock lock;
    pbook::Call call;
    call.reference_count = static_cast<std::uint8_t>(std::strlen(sql::column_text(n_Columns, ppsz_Values, 0)));
    call.publish();
    return 0;
}

DECTLIA_API int _ifdb_liaAccessRightRemove(int n_Handset, int n_EntryId) {
    const CallLock lock;
    return sql::one_or_zero(pbook::access_right_remove(n_Handset, n_EntryId));
}

DECTLIA_API int ifdb_liaPBookDelete(int n_Handset) {
    const CallLock lock;
    pbook::Call call;
    const sql::Outcome deleted = pbook::phonebook_delete(call, n_Handset);
    call.publish();
    return sql::one_or_zero(deleted);
}

// The host's rows ("SELECT * FROM tbl_pbook ...") hold ID and ACCRIGHTS where its table keeps
// them: they are found by their names. A row without one of them stores and counts nothing and
// stops the walk as a failure (1, the callback byte cleared), never a word from another column.
DECTLIA_API int _ifdb_CallbackPbookDelete(void *pv_List, int n_Columns, char **ppsz_Values, char **ppsz_Names) {
    const CallLock lock;
    using tables::pbook::kHolders;
    std::array<int, kHolders.size()> at{};
    if (!tables::locate(kHolders, n_Columns, ppsz_Names, at)) {
        core::reset_callback_byte();
        return 1;
    }
    auto column = [&](int place) {
        return sql::column_text(n_Columns, ppsz_Values, at[static_cast<std::size_t>(place)]);
    };
    const uint8_t id = pbook::slot_id(text::to_int(column(kHolders.at("ID"))));
    const bool shared = std::strlen(column(kHolders.at("ACCRIGHTS"))) > 1;
    pbook::Call call;
    pbook::store_at_row(call, pv_List, static_cast<uint16_t>(id << 8 | (shared ? 1 : 0)));
    call.publish();
    return 0;
}

}  // extern "C"
