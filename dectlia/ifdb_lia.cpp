// ifdb_lia.cpp - the database core: opening and closing the one connection (sql::Connection),
// the command executor with the walk-ending callback result byte, the first-column copy, the
// last insert id, the table names, the wipes of the phonebook and caller list, and the exported
// placeholders.
#include "ifdb_lia.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "call_lock.hpp"
#include "mgnt.hpp"
#include "text.hpp"

extern "C" {
// By table index (IFDB_TABLE_*); tbl_appdev has none.
const char *const psz_TABLE[5] = {dectlia::core::kIndexedTables[0]->name, dectlia::core::kIndexedTables[1]->name,
                                  dectlia::core::kIndexedTables[2]->name, dectlia::core::kIndexedTables[3]->name,
                                  dectlia::core::kIndexedTables[4]->name};
}

namespace dectlia::core {
namespace {

namespace stmt {
// The last insert id of the connection, read through the rows of a table (one row per row of the
// table, each holding the id), by table index.
constexpr auto kLastInsertId = kPerTable<"SELECT last_insert_rowid() AS newid FROM ">;
static_assert(kLastInsertId.size() == std::size(psz_TABLE));
// The wipes.
constexpr const char *kWipePhonebook = "DELETE FROM tbl_pbook";
constexpr const char *kWipeCallerList = "DELETE FROM tbl_clist";
}  // namespace stmt

// Set to 101 by a row callback that ends a walk early; read by the executor.
std::uint8_t u8_SqlCallbackRetValue = 0;

}  // namespace

// One byte serves the whole process, and the executor reads it without clearing it.
std::uint8_t callback_byte() noexcept { return u8_SqlCallbackRetValue; }
void set_callback_byte(std::uint8_t value) noexcept { u8_SqlCallbackRetValue = value; }
void reset_callback_byte() noexcept { u8_SqlCallbackRetValue = 0; }

// Taking the index as unsigned covers negative ones too: -1 from last_insert_id becomes a huge
// value and gives nullptr.
const char *table_name(unsigned index) noexcept { return index < 5 ? psz_TABLE[index] : nullptr; }

sql::Result<int> last_insert_id(int index) {
    const auto table = static_cast<unsigned>(index);
    if (table >= stmt::kLastInsertId.size()) return {0, sql::Outcome::refusal()};
    return query_int(stmt::kLastInsertId[table]);
}

bool began(const sql::Transaction &transaction) {
    if (transaction.active()) return true;
    if (sql::connected()) exec_result(transaction.failure());
    return false;
}

sql::Outcome commit(sql::Transaction &transaction) {
    sql::Outcome committed = transaction.commit();
    if (!committed.ok()) exec_result(committed);
    return committed;
}

const char *default_db_path() {
    const char *path = std::getenv("DECTLIA_DB");
    return (path != nullptr && *path != '\0') ? path : kDefaultDbPath;
}

sqlite3 *opened_connection() {
    sql::Connection &connection = sql::Connection::library();
    // A connection that is already open is kept, whatever its path; the default path matters only
    // when there is none.
    if (connection.handle() == nullptr) connection.open(default_db_path());
    return connection.handle();
}

sql::Outcome command_exec(std::string_view text, sql::Params params, ifdb_RowCallback callback, void *arg) {
    if (!sql::connected()) return sql::Outcome::code(SQLITE_MISUSE);
    return exec_result(sql::run(text, params, callback, arg));
}

sql::Outcome command_exec_keeping(std::string_view text, sql::Params params, ifdb_RowCallback visitor, void *arg,
                                  const bool &no_memory) {
    if (!sql::connected()) return sql::Outcome::code(SQLITE_MISUSE);
    sql::Outcome ran = sql::run(text, params, visitor, arg);
    if (no_memory) ran = sql::Outcome::code(SQLITE_NOMEM);
    return exec_result(std::move(ran));
}

sql::Outcome exec_result(sql::Outcome outcome) {
    if (outcome.ok()) return outcome;
    if (callback_byte() == IFDB_SQL_WALK_DONE) {
        outcome.walk_done = true;
        return outcome;
    }
    std::printf("Error: %s\n", outcome.error.c_str());
    return outcome;
}

int copy_first_column(void *slot, int n_columns, char **values, char **) {
    if (n_columns < 1 || values[0] == nullptr || values[0][0] == '\0') return 4;
    auto *dest = static_cast<TextSlot *>(slot);
    // Each row overwrites the one before, so after a walk of several rows the last one stays.
    copy_bounded(std::span<char>(dest->data, dest->size), values[0]);
    return 0;
}

sql::Result<int> query_int(std::string_view text, sql::Params params) {
    std::array<char, text::kNumberText> value{};
    TextSlot slot{value.data(), value.size()};
    sql::Outcome read = command_exec(text, params, copy_first_column, &slot);
    const int number = read.ok() ? text::to_int(value.data()) : 0;
    return {number, std::move(read)};
}

void copy_bounded(std::span<char> dest, std::string_view text) noexcept {
    // With an empty destination size() - 1 would wrap to a huge length, and there is no room for
    // the terminator either.
    if (dest.empty()) return;
    const std::size_t n = text.size() < dest.size() - 1 ? text.size() : dest.size() - 1;
    std::memcpy(dest.data(), text.data(), n);
    dest[n] = '\0';
}

}  // namespace dectlia::core

using namespace dectlia;

extern "C" {

DECTLIA_API int ifdb_liaInitialize(const char *psz_DbPath) {
    const CallLock lock;
    return sql::Connection::library().open(psz_DbPath) ? 0 : -1;
}

DECTLIA_API struct sqlite3 *ifdb_liaOpenedDBGet(void) {
    const CallLock lock;
    return core::opened_connection();
}

DECTLIA_API void ifdb_liaDestroy(void) {
    const CallLock lock;
    sql::Connection::library().close();
}

DECTLIA_API int _ifdb_liaSQLCommandExec(const char *psz_SqlCmd, ifdb_RowCallback pfn_Callback, void *pv_Arg) {
    const CallLock lock;
    // The host's texts are prepared per call: the kept statements are the library's own.
    if (!sql::connected()) return 0;
    const std::string_view text = psz_SqlCmd != nullptr ? std::string_view(psz_SqlCmd) : std::string_view();
    return sql::one_or_zero(core::exec_result(sql::run_host_text(text, sql::Params{}, pfn_Callback, pv_Arg)));
}

DECTLIA_API void _ifdb_SqlCallbackRetValueSet(uint8_t u8_Value) {
    const CallLock lock;
    core::set_callback_byte(u8_Value);
}

DECTLIA_API uint8_t _ifdb_SqlCallbackRetValueGet(void) {
    const CallLock lock;
    return core::callback_byte();
}

DECTLIA_API void _ifdb_SqlCallbackRetValueReset(void) {
    const CallLock lock;
    core::reset_callback_byte();
}

// Callers outside the library size the destination for the longest value of their statement.
DECTLIA_API int _ifdb_CallbackFuncRetValueGet(void *pv_Dest, int n_Columns, char **ppsz_Values, char **) {
    if (n_Columns < 1 || ppsz_Values[0] == nullptr || ppsz_Values[0][0] == '\0') return 4;
    std::strcpy(static_cast<char *>(pv_Dest), ppsz_Values[0]);
    return 0;
}

DECTLIA_API int _ifdb_liaLastInsertIdGet(int n_TableIndex) {
    const CallLock lock;
    return core::last_insert_id(n_TableIndex).value;
}

DECTLIA_API const char *ifdb_liaTableNameGet(unsigned int u32_TableIndex) { return core::table_name(u32_TableIndex); }

DECTLIA_API void ifdb_liaResetPhonebooks(void) {
    const CallLock lock;
    core::command_exec(core::stmt::kWipePhonebook);
}

DECTLIA_API void ifdb_liaResetCallerlist(void) {
    const CallLock lock;
    core::command_exec(core::stmt::kWipeCallerList);
}

DECTLIA_API void ifdb_liaEntryAdd(uintptr_t, uintptr_t) {}

DECTLIA_API void ifdb_liaEntryGet(uintptr_t, uintptr_t, uintptr_t) {}

DECTLIA_API void ifdb_liaEntryDelete(uintptr_t, uintptr_t) {}

}  // extern "C"
