// ifdb_lia.cpp - the database core: the one connection pdb_mgnt, the command executor with
// the walk-ending callback result byte, the first-column copy, the last insert id, the table
// names, the wipes of the phonebook and caller list, and the exported placeholders.
#include "ifdb_lia.hpp"

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
struct sqlite3 *pdb_mgnt = nullptr;
const char *const psz_TABLE[5] = {"tbl_user", "tbl_clist", "tbl_pbook", "tbl_inhomedev", "tbl_dectdev"};
}

namespace dectlia::core {
namespace {

// Set to 101 by a row callback that ends a walk early; read by the executor.
std::uint8_t u8_SqlCallbackRetValue = 0;

}  // namespace

const char *default_db_path() {
    const char *path = std::getenv("DECTLIA_DB");
    return (path != nullptr && *path != '\0') ? path : kDefaultDbPath;
}

int command_exec(std::string_view text, sql::Params params, ifdb_RowCallback callback, void *arg) {
    if (pdb_mgnt == nullptr) return 0;
    return exec_result(sql::run(pdb_mgnt, text, params, callback, arg));
}

int exec_result(const sql::Outcome &outcome) {
    if (outcome.ok()) return 1;
    if (u8_SqlCallbackRetValue == IFDB_SQL_WALK_DONE) return 1;
    std::printf("Error: %s\n", outcome.error.c_str());
    return 0;
}

int copy_first_column(void *slot, int n_columns, char **values, char **) {
    if (n_columns < 1 || values[0] == nullptr || values[0][0] == '\0') return 4;
    auto *dest = static_cast<TextSlot *>(slot);
    copy_bounded(std::span<char>(dest->data, dest->size), values[0]);
    return 0;
}

int query_int(std::string_view text, bool &ok) { return query_int(text, sql::Params{}, ok); }

int query_int(std::string_view text, sql::Params params, bool &ok) {
    std::array<char, 24> value{};
    TextSlot slot{value.data(), value.size()};
    ok = command_exec(text, params, copy_first_column, &slot) == 1;
    return ok ? to_int(value.data()) : 0;
}

void copy_bounded(std::span<char> dest, std::string_view text) noexcept {
    if (dest.empty()) return;
    const std::size_t n = text.size() < dest.size() - 1 ? text.size() : dest.size() - 1;
    std::memcpy(dest.data(), text.data(), n);
    dest[n] = '\0';
}

int to_int(const char *text) noexcept {
    if (text == nullptr) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace dectlia::core

using namespace dectlia;

extern "C" {

DECTLIA_API int ifdb_liaInitialize(const char *psz_DbPath) {
    ifdb_liaDestroy();  // a second open must not leak the first connection
    if (psz_DbPath == nullptr) return -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open(psz_DbPath, &db) != SQLITE_OK) {
        sqlite3_close(db);  // the handle of a failed open is released, not kept
        pdb_mgnt = nullptr;
        return -1;
    }
    // The library's statements write their literals in double quotes (TYPE="1",
    // SCOPESCREEN="yes"). An SQLite built without double-quoted strings reads those as column
    // names and fails the statement, so this connection takes them as literals whatever the
    // build's default, in statements and in schema changes alike.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    // A write the library reports as done must outlive a power cut right after it. In a file
    // with a rollback journal, the commit is the journal's deletion, and only EXTRA syncs that
    // deletion to the folder (with FULL, the journal can come back and take the commit back);
    // in a WAL file, EXTRA syncs the WAL at every commit whatever the build's WAL default. The
    // setting is this connection's alone. It needs the schema: it is tried before the busy
    // timeout, so that opening never waits for another process's lock; a file locked at that
    // moment gets it with the connection's first statement that reads the schema. A file that is
    // no database never gets it, and its statements report what is wrong.
    constexpr const char *kSyncSetting = "PRAGMA synchronous = EXTRA";
    const bool synced = sql::run_once(db, kSyncSetting).ok();
    // The management side writes the same file: a statement that meets its lock waits for it
    // (up to IFDB_BUSY_TIMEOUT_MS) instead of failing at once. The journal mode stays the file's.
    sqlite3_busy_timeout(db, IFDB_BUSY_TIMEOUT_MS);
    pdb_mgnt = db;
    sql::keep_statements_of(db);
    if (!synced) sql::owe_setting(kSyncSetting);
    return 0;
}

DECTLIA_API struct sqlite3 *ifdb_liaOpenedDBGet(void) {
    if (pdb_mgnt == nullptr) ifdb_liaInitialize(core::default_db_path());
    return pdb_mgnt;
}

DECTLIA_API void ifdb_liaDestroy(void) {
    if (pdb_mgnt != nullptr) {
        // The kept statements go first; close_v2: a statement still open elsewhere (the
        // host's, on the exported handle) defers the close instead of leaking the connection.
        sql::release_statements();
        sqlite3_close_v2(pdb_mgnt);
        pdb_mgnt = nullptr;
    }
}

DECTLIA_API int _ifdb_liaSQLCommandExec(const char *psz_SqlCmd, ifdb_RowCallback pfn_Callback, void *pv_Arg) {
    // The host's texts are prepared per call: the kept statements are the library's own.
    if (pdb_mgnt == nullptr) return 0;
    return core::exec_result(sql::run_once(pdb_mgnt, psz_SqlCmd ? std::string_view(psz_SqlCmd) : std::string_view(),
                                           sql::Params{}, pfn_Callback, pv_Arg));
}

DECTLIA_API void _ifdb_SqlCallbackRetValueSet(uint8_t u8_Value) { core::u8_SqlCallbackRetValue = u8_Value; }

DECTLIA_API uint8_t _ifdb_SqlCallbackRetValueGet(void) { return core::u8_SqlCallbackRetValue; }

DECTLIA_API void _ifdb_SqlCallbackRetValueReset(void) { core::u8_SqlCallbackRetValue = 0; }

// Callers outside the library size the destination for the longest value of their statement.
DECTLIA_API int _ifdb_CallbackFuncRetValueGet(void *pv_Dest, int n_Columns, char **ppsz_Values, char **) {
    if (n_Columns < 1 || ppsz_Values[0] == nullptr || ppsz_Values[0][0] == '\0') return 4;
    std::strcpy(static_cast<char *>(pv_Dest), ppsz_Values[0]);
    return 0;
}

DECTLIA_API int _ifdb_liaLastInsertIdGet(int n_TableIndex) {
    const char *table = ifdb_liaTableNameGet(static_cast<unsigned int>(n_TableIndex));
    if (table == nullptr) return 0;
    std::array<char, 512> sz_SqlCmd{};
    std::snprintf(sz_SqlCmd.data(), sz_SqlCmd.size(), "SELECT last_insert_rowid() AS newid FROM %s", table);
    bool ok = false;
    return core::query_int(sz_SqlCmd.data(), ok);
}

DECTLIA_API const char *ifdb_liaTableNameGet(unsigned int u32_TableIndex) {
    return u32_TableIndex < 5 ? psz_TABLE[u32_TableIndex] : nullptr;
}

DECTLIA_API void ifdb_liaResetPhonebooks(void) { core::command_exec("DELETE FROM tbl_pbook"); }

DECTLIA_API void ifdb_liaResetCallerlist(void) { core::command_exec("DELETE FROM tbl_clist"); }

DECTLIA_API void ifdb_liaEntryAdd(uintptr_t, uintptr_t) {}

DECTLIA_API void ifdb_liaEntryGet(uintptr_t, uintptr_t, uintptr_t) {}

DECTLIA_API void ifdb_liaEntryDelete(uintptr_t, uintptr_t) {}

}  // extern "C"
