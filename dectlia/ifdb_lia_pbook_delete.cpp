// ifdb_lia_pbook_delete.cpp - deleting phonebook entries with the access-right reference count,
// the removal of one handset's access right, and the whole-phonebook delete, copy and share.
//
// A row leaves the table only when its last holder deletes it; otherwise the handset's digit
// goes. Whole-phonebook operations collect their entries (ids whole, however many) before
// acting on them, and run as one transaction: one commit, each step keeping its own result,
// and nothing kept when the database itself fails under a step.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "ifdb_lia.hpp"
#include "ifdb_lia_pbook.hpp"

namespace dectlia::pbook {
namespace {

using Statement = std::array<char, 512>;

// Access rights to share with, from field 46 of a request: at most 18 bytes.
using RightsText = std::array<char, record::kPbookFieldWidth + 1>;

// The statements run with the entry id or the handset bound, so that one kept statement serves
// every entry of a whole-phonebook delete; the text of the delete is still shown as it reads
// with the id in it.
constexpr const char *kDeleteEntry = "DELETE FROM tbl_pbook WHERE ID=?1";
constexpr const char *kRightsOfEntry = "SELECT ACCRIGHTS FROM tbl_pbook WHERE ID=?1";
constexpr const char *kEntriesOfHandset =
    "SELECT * FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || '%' " DECTLIA_PBOOK_ORDER_BY;
constexpr const char *kIdsOfHandset = "SELECT ID FROM tbl_pbook WHERE ACCRIGHTS LIKE '%' || ?1 || '%'";

Statement delete_statement(int entry_id) {
    Statement sz_SqlCmd{};
    std::snprintf(sz_SqlCmd.data(), sz_SqlCmd.size(), "DELETE FROM tbl_pbook WHERE ID=%d", entry_id);
    return sz_SqlCmd;
}

int delete_entry_row(int entry_id) { return core::command_exec(kDeleteEntry, {std::int64_t{entry_id}}); }

// Whether the entry exists and is still in the deleting handset's list (its digit is in the
// access rights), and the whole length of its access rights (the reference count).
struct RightsCount {
    char digit;
    bool found = false;
    bool held = false;
    std::size_t length = 0;
};

int count_rights(void *arg, int n_columns, char **values, char **names) {
    auto *count = static_cast<RightsCount *>(arg);
    const char *rights = sql::column_text(n_columns, values, 0);
    count->found = true;
    count->held = std::strchr(rights, count->digit) != nullptr;
    count->length = std::strlen(rights);
    return _ifdb_CallbackAccRightCounterUpdate(nullptr, n_columns, values, names);
}

// An entry of the list that a whole-phonebook delete works through.
struct Collected {
    int id;
    bool shared;  // access rights of more than one character: only the handset's digit goes
};

int collect_for_delete(void *arg, int n_columns, char **values, char **) {
    static_cast<std::vector<Collected> *>(arg)->push_back(
        {core::to_int(sql::column_text(n_columns, values, PB_ID)),
         std::strlen(sql::column_text(n_columns, values, PB_ACCESS_RIGHT)) > 1});
    ++g_state.u16_RowCounter;
    return 0;
}

int collect_id(void *arg, int n_columns, char **values, char **) {
    static_cast<std::vector<int> *>(arg)->push_back(core::to_int(sql::column_text(n_columns, values, 0)));
    ++g_state.u16_RowCounter;
    return 0;
}

// The ids of every entry of a handset's list, whole, in the order the database returns them;
// the executor's result.
int collect_ids(int handset, std::vector<int> &ids) {
    g_state.u16_RowCounter = 0;
    return core::command_exec(kIdsOfHandset, {std::int64_t{handset}}, collect_id, &ids);
}

// Shares every entry of a handset's list with the handsets of `rights`, as one transaction:
// the body of the whole-phonebook copy and share. The ids come from the table, not by position
// through the cash view: a view not read since an add, an update or a delete shows positions
// that have moved. The shares' own results are not kept; a refused share leaves the others
// done, a failure of the database under any step undoes them all (the rest is not tried).
// True when the shares were kept; `collected` receives the id query's result and `entries` the
// number of entries.
bool share_list(int handset, const char *rights, int &collected, std::size_t &entries) {
    collected = 0;
    entries = 0;
    if (pdb_mgnt == nullptr) return false;
    sql::Transaction transaction(pdb_mgnt);
    if (!transaction.active()) return core::transaction_failed(transaction);
    std::vector<int> ids;
    collected = collect_ids(handset, ids);
    entries = ids.size();
    if (!transaction.held()) return false;
    for (const int entry_id : ids) {
        share_entry(entry_id, rights);
        if (!transaction.held()) return false;
    }
    if (transaction.commit() != SQLITE_OK) return core::transaction_failed(transaction);
    return true;
}

// Stores a row's value at the running row index of a list of LIA_PBOOK_LIST_MAX entries.
template <typename T>
void store_at_row(void *list, T value) {
    auto &row = g_state.u16_RowCounter;
    if (list != nullptr && row < LIA_PBOOK_LIST_MAX) static_cast<T *>(list)[row] = value;
    ++row;
}

}  // namespace

int entry_delete(int handset, int position) {
    const int entry_id = entry_id_at(handset, position);
    LiaCashView *view = view_of(handset);
    if (view == nullptr) return 0;
    pst_CurCashView = view;
    if (entry_id == 0) {
        diag::error("No valid entry index is found.\n");
        return 0;
    }
    if (entry_id < 0 || entry_id > LIA_PBOOK_MAX_ENTRY_ID) {
        diag::error("Error: Out of the range of phone book number\n");
        return 0;
    }

    g_state.u8_AccRightLen = 0;
    RightsCount count{static_cast<char>('0' + handset)};
    if (!core::command_exec(kRightsOfEntry, {std::int64_t{entry_id}}, count_rights, &count)) {
        kModule.say("ERROR: getting access right fails");
        return 0;
    }
    // Deleted since the handset's last read, or no longer in its list (its digit removed by an
    // earlier delete): its view still shows the id, and the row belongs to other handsets.
    if (!count.found || !count.held) {
        diag::error("No valid entry index is found.\n");
        return 0;
    }

    int result = 0;
    if (count.length <= 1) {
        kModule.show("sz_SqlCmd", delete_statement(entry_id).data());
        result = delete_entry_row(entry_id);
        if (result) kModule.say("Deleted entry from DB", entry_id);
    } else {
        if (!access_right_remove(handset, entry_id)) {
            kModule.say("Error: remove access right");
            return 0;
        }
        kModule.say("Deleted entry from access right reference counter");
        result = 1;
    }
    view->u8_Mode = CASH_VIEW_REFILL;
    return result;
}

int access_right_remove(int handset, int entry_id) {
    std::string rights;
    bool found = false;
    if (!access_rights_of(entry_id, rights, found) || !found) return 0;
    const std::string digit = std::to_string(handset);
    if (const std::size_t at = rights.find(digit); at != std::string::npos) rights.erase(at, digit.size());
    return write_access_rights(entry_id, rights);
}

int phonebook_delete(int handset) {
    LiaCashView *view = view_of(handset);
    if (view == nullptr) return 0;
    pst_CurCashView = view;
    g_state.u16_RowCounter = 0;
    if (pdb_mgnt == nullptr) return 0;

    // One transaction: when the database fails under a step, nothing of the delete is kept.
    sql::Transaction transaction(pdb_mgnt);
    if (!transaction.active()) return core::transaction_failed(transaction);
    std::vector<Collected> entries;
    int result = core::command_exec(kEntriesOfHandset, {std::int64_t{handset}}, collect_for_delete, &entries);
    if (!transaction.held()) return 0;
    if (entries.empty()) return result;

    for (const Collected &entry : entries) {
        result = entry.shared ? access_right_remove(handset, entry.id) : delete_entry_row(entry.id);
        if (!transaction.held()) return 0;
    }
    if (transaction.commit() != SQLITE_OK) return core::transaction_failed(transaction);
    view->u8_Start = 0;
    view->u8_End = 0;
    return result;
}

void phonebook_copy(int handset, ListAccessParam &param) {
    LiaCashView *view = view_of(handset);
    if (view == nullptr) return;
    pst_CurCashView = view;
    RightsText rights{};
    for (RequestReader request(param.pu8_Data); request.id() != 0;) {
        if (request.id() == record::kFieldShareAll)
            request.take(rights);
        else
            request.skip();
    }
    // The result is the id query's (the shares' own results are not reported); a copy that
    // was undone reports 0.
    int collected = 0;
    std::size_t entries = 0;
    const bool kept = share_list(handset, rights.data(), collected, entries);
    param.u8_EntryNum = static_cast<std::uint8_t>(entries);
    param.u8_Result = kept ? static_cast<std::uint8_t>(collected) : 0;
}

int share_all(int handset, const char *rights) {
    if (LiaCashView *view = view_of(handset); view != nullptr) pst_CurCashView = view;
    int collected = 0;
    std::size_t entries = 0;
    return share_list(handset, rights, collected, entries) ? 1 : 0;
}

void phonebook_share(int handset, ListAccessParam &param) {
    LiaCashView *view = view_of(handset);
    if (view == nullptr) return;
    pst_CurCashView = view;
    // Every field 46 shares inside this one transaction; the first share that the database
    // fails under ends the request, and nothing of it is kept.
    sql::Transaction transaction(pdb_mgnt);
    bool shared = false;
    for (RequestReader request(param.pu8_Data); request.id() != 0;) {
        if (request.id() != record::kFieldShareAll) {
            request.skip();
            continue;
        }
        RightsText rights{};
        request.take(rights);
        shared = true;
        if (!transaction.active()) {
            if (pdb_mgnt != nullptr) core::transaction_failed(transaction);
            param.u8_Result = 0;
            return;
        }
        param.u8_Result = static_cast<std::uint8_t>(share_all(handset, rights.data()));
        ifdb_liaPBookEntryNumGet(handset, &param.u8_EntryNum);
        if (param.u8_Result == 0) return;
    }
    if (transaction.active() && transaction.commit() != SQLITE_OK) {
        core::transaction_failed(transaction);
        if (shared) param.u8_Result = 0;
    }
}

}  // namespace dectlia::pbook

using namespace dectlia;

extern "C" {

DECTLIA_API int ifdb_liaPBookEntryDelete(int n_Handset, int n_Position) {
    return pbook::entry_delete(n_Handset, n_Position);
}

DECTLIA_API int _ifdb_CallbackAccRightCounterUpdate(void *, int n_Columns, char **ppsz_Values, char **) {
    pbook::g_state.u8_AccRightLen = static_cast<uint8_t>(std::strlen(sql::column_text(n_Columns, ppsz_Values, 0)));
    return 0;
}

DECTLIA_API int _ifdb_liaAccessRightRemove(int n_Handset, int n_EntryId) {
    return pbook::access_right_remove(n_Handset, n_EntryId);
}

DECTLIA_API int ifdb_liaPBookDelete(int n_Handset) { return pbook::phonebook_delete(n_Handset); }

DECTLIA_API int _ifdb_CallbackPbookDelete(void *pv_List, int n_Columns, char **ppsz_Values, char **) {
    const uint8_t id = pbook::slot_id(core::to_int(sql::column_text(n_Columns, ppsz_Values, PB_ID)));
    const bool shared = std::strlen(sql::column_text(n_Columns, ppsz_Values, PB_ACCESS_RIGHT)) > 1;
    pbook::store_at_row(pv_List, static_cast<uint16_t>(id << 8 | (shared ? 1 : 0)));
    return 0;
}

DECTLIA_API void ifdb_liaPBookCopy(int n_Handset, ListAccessParam *param_listaccess) {
    if (param_listaccess != nullptr) pbook::phonebook_copy(n_Handset, *param_listaccess);
}

DECTLIA_API int _ifdb_CallbackFuncEntryIdsGet(void *pv_List, int n_Columns, char **ppsz_Values, char **) {
    pbook::store_at_row(pv_List, pbook::slot_id(core::to_int(sql::column_text(n_Columns, ppsz_Values, 0))));
    return 0;
}

DECTLIA_API void ifdb_liaPBookUpdate(int n_Handset, ListAccessParam *param_listaccess) {
    if (param_listaccess != nullptr) pbook::phonebook_share(n_Handset, *param_listaccess);
}

DECTLIA_API int _ifdb_PBookAccessRightUpdate(int n_Handset, const char *psz_AccRights) {
    return pbook::share_all(n_Handset, psz_AccRights);
}

}  // extern "C"
