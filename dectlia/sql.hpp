// sql.hpp - the one path by which the library's statements reach SQLite.
//
// Prepares statement texts, binds caller values as parameters, steps, and hands each row to a
// row callback exactly as sqlite3_exec would. No caller text is ever spliced into SQL here.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dectlia.h"

namespace dectlia::sql {

// A value bound to a statement parameter (?1, ?2, ... in order). Texts are bound without a
// copy: they must outlive the call that receives them.
using Param = std::variant<std::nullptr_t, std::int64_t, std::string_view>;
using Params = std::span<const Param>;

// A caller's zero-terminated text as a parameter; a null pointer is bound as SQL NULL.
// Every text that comes from outside the library goes into statements this way.
inline Param text(const char *value) { return value ? Param(std::string_view(value)) : Param(nullptr); }

// Column `i` of a row handed to a row callback, as text: SQL NULL and a column the row does
// not have read as the empty text.
inline const char *column_text(int n_columns, char **values, int i) {
    return (i >= 0 && i < n_columns && values[i] != nullptr) ? values[i] : "";
}

// Owns one prepared statement; finalizes it when it goes out of scope.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt *stmt) noexcept : stmt_(stmt) {}
    Statement(Statement &&other) noexcept : stmt_(other.release()) {}
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    sqlite3_stmt *get() const noexcept { return stmt_; }
    sqlite3_stmt *release() noexcept;
    explicit operator bool() const noexcept { return stmt_ != nullptr; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// Result of one run: SQLite's result code and, on failure, its error text.
struct Outcome {
    int rc = SQLITE_OK;
    std::string error;
    bool ok() const noexcept { return rc == SQLITE_OK; }
};

// Runs every statement of `text` on `db` in turn, with the semantics of sqlite3_exec: the
// callback sees each result row (column texts, NULL as a null pointer, column names); a
// callback that returns non-zero stops with SQLITE_ABORT ("query aborted"); an empty text or
// one of only blanks and comments succeeds. Parameters are bound by number into every
// statement that has placeholders. A null `db` gives SQLITE_MISUSE and runs nothing. Unlike
// sqlite3_exec, a callback stop leaves the handle's own error state as it was (the outcome
// carries "query aborted"), and empty-result callbacks are never made.
Outcome run(sqlite3 *db, std::string_view text, Params params = {}, ifdb_RowCallback callback = nullptr,
            void *arg = nullptr);

inline Outcome run(sqlite3 *db, std::string_view text, std::initializer_list<Param> params,
                   ifdb_RowCallback callback = nullptr, void *arg = nullptr) {
    return run(db, text, Params(params.begin(), params.size()), callback, arg);
}

// One write transaction on a connection, as an RAII guard. The constructor begins it (BEGIN
// IMMEDIATE, so that the write lock is taken before the first statement); commit() ends it;
// a guard that goes out of scope without a successful commit rolls back. Inside a transaction
// that is already open on the handle (sqlite3_get_autocommit is 0) the guard joins it: it
// neither begins, commits nor rolls back, and the outer owner decides.
// Statements that run inside keep their own results; only the commit is shared.
class Transaction {
public:
    explicit Transaction(sqlite3 *db) noexcept;
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // True when BEGIN succeeded or an outer transaction was joined.
    bool active() const noexcept { return state_ != State::None; }
    // Commits a transaction this guard began; SQLITE_OK when the changes are durable (a joined
    // transaction reports SQLITE_OK and leaves the commit to its owner). On a failed commit the
    // transaction is rolled back and SQLite's result code returned.
    int commit() noexcept;
    // Rolls back a transaction this guard began; nothing for a joined one.
    void rollback() noexcept;

private:
    enum class State : std::uint8_t { None, Began, Joined };
    sqlite3 *db_;
    State state_ = State::None;
};

}  // namespace dectlia::sql
