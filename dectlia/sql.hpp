// sql.hpp - the one path by which the library's statements reach SQLite.
//
// Prepares statement texts, binds caller values as parameters, steps, and hands each row to a
// row callback exactly as sqlite3_exec would. No caller text is ever spliced into SQL here.
// The statements of the library's connection are prepared once and kept, keyed by their text;
// a kept statement is reset and its bindings cleared as soon as its use ends.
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

// The same as run(), but every statement is prepared for this call alone and finalized after
// it, also on the connection that keeps its statements: for texts that come from outside the
// library (the host's commands), which must not crowd the library's own statements out.
Outcome run_once(sqlite3 *db, std::string_view text, Params params = {}, ifdb_RowCallback callback = nullptr,
                 void *arg = nullptr);

// ---- kept statements -------------------------------------------------------------------------
// The connection whose statements are kept: at most kKeptStatements of them, the least recently
// used one making room for a new text. Statements of any other handle are prepared per use.
// A statement is never kept open between uses, so no kept statement holds a table that a drop
// or rename needs, and SQLite prepares it again by itself after a schema change (also one made
// by another connection to the same file).
inline constexpr std::size_t kKeptStatements = 24;

// Keeps the statements of `db` from now on; those of an earlier connection are finalized.
void keep_statements_of(sqlite3 *db) noexcept;
// A setting (a statement text of static storage) that the connection whose statements are kept
// could not make when it was opened, because another process held the file locked: it is made
// right after one of the connection's later statements has been prepared outside a transaction,
// when the schema that the setting needs has been read by that prepare, without waiting for a
// lock; until then it is tried again at each prepare. The next keep_statements_of() forgets it.
void owe_setting(const char *statement) noexcept;
// Finalizes every kept statement, so that the connection can be closed. A statement in use at
// that moment (a row callback that closes the connection) is finalized when its use ends.
void release_statements() noexcept;
// The number of statements kept right now.
std::size_t kept_statements() noexcept;

// One statement, stepped row by row by its caller: the path of the list reads, which pack
// straight from the columns. The text holds one statement (anything after it is not run);
// the parameters are bound as run() binds them. The statement comes from the kept ones of its
// connection when it can; the destructor resets it and clears its bindings.
class Query {
public:
    Query(sqlite3 *db, std::string_view text, Params params = {}) noexcept;
    Query(sqlite3 *db, std::string_view text, std::initializer_list<Param> params) noexcept
        : Query(db, text, Params(params.begin(), params.size())) {}
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Steps to the next row: true on a row; false at the end and after a failure.
    bool next() noexcept;
    // SQLite's result so far: SQLITE_OK while no step failed (also at the end).
    int rc() const noexcept { return rc_; }
    bool ok() const noexcept { return rc_ == SQLITE_OK; }
    // The result with SQLite's error text on a failure.
    Outcome outcome() const;

    // Column `i` of the current row as a zero-terminated text; SQL NULL reads as "". A text
    // that SQLite cannot produce (out of memory) reads as "" and fails the query.
    const char *text(int i) noexcept;
    // Column `i` as an int, as the decimal reading of its text gives it: SQLite's conversion,
    // saturated at the int range (NULL reads as 0).
    int int_value(int i) const noexcept {
        const std::int64_t v = sqlite3_column_int64(stmt_, i);
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
    }
    bool is_null(int i) const noexcept { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    void fail(int rc);

    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    void *slot_ = nullptr;  // the keeper's slot, nullptr for a statement of this use alone
    int rc_ = SQLITE_OK;
    std::string error_;
};

// True when `rc` is a statement's own refusal (a constraint, an error in the statement, a
// row callback's stop) rather than a failure of the database underneath it (no memory, an I/O
// error, a full disk, a lock, a damaged file).
bool refused(int rc) noexcept;

// How many statements (of run(), run_once() and Query) have failed because the database itself
// failed, not refused(), on any connection since the library was loaded (Transaction::held()
// compares it with its value when the transaction began).
std::uint64_t database_failures() noexcept;

// Runs each statement text in turn in one write transaction, each whatever the one before
// gave (a refused statement leaves its rows out, as if run alone), and commits. When the
// database itself fails (memory, I/O, disk, lock) or SQLite ends the transaction, everything
// is rolled back instead: the rows are those of before or those of after, never a mix.
// SQLite's result code: SQLITE_OK when every statement succeeded and the commit too, else the
// first failure.
int run_all(sqlite3 *db, std::span<const char *const> statements, ifdb_RowCallback callback = nullptr,
            void *arg = nullptr);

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
    // True while what ran inside may be kept: the transaction is open (SQLite ends it by itself
    // on some failures, and nothing may then run outside it) and the database itself has failed
    // under none of the statements since the guard began or joined it. A statement's own
    // refusal (refused()) leaves the other steps to run and be kept.
    bool held() const noexcept {
        return active() && database_failures() == failures_ && sqlite3_get_autocommit(db_) == 0;
    }
    // Why BEGIN (the guard is not active) or the last commit() failed, with SQLite's error
    // text; ok() while neither failed.
    const Outcome &failure() const noexcept { return failure_; }

private:
    enum class State : std::uint8_t { None, Began, Joined };
    sqlite3 *db_;
    State state_ = State::None;
    Statement commit_;  // prepared before BEGIN: ending needs no memory
    Statement rollback_;
    Outcome failure_;
    std::uint64_t failures_ = 0;  // database_failures() when the guard began or joined
};

}  // namespace dectlia::sql
