// ifdb_lia.hpp - internal interface of the database core: opening the connection, the command
// executor with bound parameters, and bounded first-column copies for the library's modules.
//
// Which module runs its statements through these functions and which through the SQL layer
// directly is said at the head of sql.hpp; nothing here formats caller text into SQL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "dectlia.h"
#include "diag.hpp"
#include "mgnt.hpp"
#include "sql.hpp"
#include "tables.hpp"

namespace dectlia::core {

inline constexpr diag::Module kModule{"dectlia/ifdb_lia"};

// Default management database, replaced by the setting DECTLIA_DB when that is set.
inline constexpr const char *kDefaultDbPath = "/data/mgnt.db";
const char *default_db_path();

// The library's connection, opened on the default database first when none is open (the body
// of ifdb_liaOpenedDBGet); NULL when that open failed.
sqlite3 *opened_connection();

// The command executor with bound parameters: runs `text` on the connection and hands on its
// verdict (exec_result()): on a failure it prints "Error: %s\n" unless the callback result byte
// holds 101. Without a connection it runs and prints nothing, and fails. Its exports give
// sql::one_or_zero() of the outcome.
sql::Outcome command_exec(std::string_view text, sql::Params params, ifdb_RowCallback callback, void *arg);

inline sql::Outcome command_exec(std::string_view text, std::initializer_list<sql::Param> params = {},
                                 ifdb_RowCallback callback = nullptr, void *arg = nullptr) {
    return command_exec(text, sql::Params(params.begin(), params.size()), callback, arg);
}

// The command executor for a walk whose row visitor keeps what it reads in storage of its own
// (storage.hpp): a visitor that finds no memory for a row sets `no_memory` and stops the walk,
// which then fails as SQLite's out of memory does ("Error: out of memory").
sql::Outcome command_exec_keeping(std::string_view text, sql::Params params, ifdb_RowCallback visitor, void *arg,
                                  const bool &no_memory);

inline sql::Outcome command_exec_keeping(std::string_view text, std::initializer_list<sql::Param> params,
                                         ifdb_RowCallback visitor, void *arg, const bool &no_memory) {
    return command_exec_keeping(text, sql::Params(params.begin(), params.size()), visitor, arg, no_memory);
}

// The callback result byte: a row visitor that ends a walk early without a failure stores
// IFDB_SQL_WALK_DONE in it, and the executor then reports success; the operation that started
// the walk clears it right after its statement (the exported _ifdb_SqlCallbackRetValue* adapt
// these).
std::uint8_t callback_byte() noexcept;
void set_callback_byte(std::uint8_t value) noexcept;
void reset_callback_byte() noexcept;

// The statement buffer of 512 bytes: a statement as a diagnostic line shows it, or one formatted
// from integers and names the library chose.
inline constexpr std::size_t kStatementSize = 512;
using StatementText = std::array<char, kStatementSize>;

// The tables with a table index (IFDB_TABLE_*), in its order; psz_TABLE holds their names.
inline constexpr const schema::Table *kIndexedTables[] = {&schema::kUser, &schema::kClist, &schema::kPbook,
                                                          &schema::kInhomedev, &schema::kDectdev};

namespace detail {
template <tables::Literal Head, std::size_t... I>
constexpr std::array<const char *, sizeof...(I)> per_table(std::index_sequence<I...>) {
    return {tables::over<Head, *kIndexedTables[I]>().data()...};
}
}  // namespace detail

// One statement per table index, "<Head><the table's name>", built when the library is compiled:
// a statement over a table that the caller names by its index, which is no text of the
// caller's, and which takes one kept statement per table.
template <tables::Literal Head>
inline constexpr auto kPerTable = detail::per_table<Head>(std::make_index_sequence<std::size(kIndexedTables)>{});

// The name of the table with table index `index` (psz_TABLE), nullptr above 4.
const char *table_name(unsigned index) noexcept;

// The last insert id of the connection, read through the statement of the table with table
// index `index` ("SELECT last_insert_rowid() ... FROM <table>", as the executor runs it); 0 for
// an index above 4 (a refusal) or a failed statement.
sql::Result<int> last_insert_id(int index);

// True when `transaction` began (or joined one): the step may go on. Otherwise its failed
// BEGIN is reported as the executor reports a failed statement, unless no connection is open
// (nothing ran, nothing is printed).
bool began(const sql::Transaction &transaction);

// Commits `transaction`; a commit that fails is reported as the executor reports a failed
// statement, and its outcome stays a failure (the operation's changes are gone) whatever the
// callback result byte holds.
sql::Outcome commit(sql::Transaction &transaction);

// The executor's verdict on a statement's outcome, for reads that step their statement
// themselves: the outcome as it is on success; on a failure while the callback result byte
// holds 101, a success (walk_done); otherwise prints "Error: %s\n" with SQLite's error text and
// hands the failure on.
sql::Outcome exec_result(sql::Outcome outcome);

// Destination of the bounded first-column copy: never written past `size` bytes.
struct TextSlot {
    char *data;
    std::size_t size;
};

// Row callback with the contract of _ifdb_CallbackFuncRetValueGet (stop with 4 on a NULL or
// empty first value), but copying at most slot.size - 1 bytes and always terminating.
int copy_first_column(void *slot, int n_columns, char **values, char **names);

// Runs `text` through the command executor and reads its first column (of the last row) as an
// integer, through a slot wide enough for any integer; 0 when no row came back.
sql::Result<int> query_int(std::string_view text, sql::Params params = {});

inline sql::Result<int> query_int(std::string_view text, std::initializer_list<sql::Param> params) {
    return query_int(text, sql::Params(params.begin(), params.size()));
}

// Rows of the table with table index `index` (for the phonebook, the entries that `handset`
// sees, making its cash view the current one), of any size; prints "Invalid table" for an
// index above 4 (a refusal).
sql::Result<int> table_count(unsigned index, int handset);

// Copies `text` into `dest` (at most dest.size() - 1 bytes) and terminates it.
void copy_bounded(std::span<char> dest, std::string_view text) noexcept;

}  // namespace dectlia::core
