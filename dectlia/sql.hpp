// sql.hpp - the one path by which the library's statements reach SQLite.
//
// Prepares statement texts, binds caller values as parameters, steps, and hands each row to a
// row callback exactly as sqlite3_exec would. No caller text is ever spliced into SQL here.
// The library has one connection (Connection): the modules run their statements on it without
// naming a handle (run(), Query, Transaction); the forms that take a handle serve the tests and
// the management side's own connection. The statements of the library's connection are prepared
// once and kept, keyed by their text; a kept statement is reset and its bindings cleared as soon
// as its use ends.
//
// Every form hands up an Outcome (below), the one status of the internal layers. Which form runs
// a statement (the lists' results and printed lines depend on it):
// - core::command_exec (ifdb_lia.hpp), the command executor: the statements of the core, the
//   caller lists, the phonebook and the door read. A failure prints "Error: <message>", and the
//   exports give 1 or 0 (one_or_zero()). core::query_int reads one integer through it.
// - sql::run: the DECT device, in-home and app device functions, which print nothing on a
//   failure and interpret SQLite's result code, and the library's own bookkeeping statements
//   (BEGIN of a transaction) that no host sees fail.
// - sql::Query: a read that packs straight from the columns, stepped by its caller. A read of
//   the executor's family hands its outcome() to core::exec_result for the same line and
//   verdict; a direct one takes the outcome as it is.
// - sql::run_host_text: a text the host hands in, run as run() does but not kept.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

#include "dectlia.h"
#include "sql_wait.hpp"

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

// ---- outcomes --------------------------------------------------------------------------------
// SQLite's message of a failure, held inside the outcome that carries it: handing an outcome up
// never allocates. A message of more than kSize - 1 bytes (SQLite's own are far shorter; a
// host's text may name long identifiers) is cut there.
class Message {
public:
    static constexpr std::size_t kSize = 256;

    Message() noexcept { text_[0] = '\0'; }
    explicit Message(const char *text) noexcept { assign(text); }
    Message(const Message &other) noexcept { copy(other); }
    Message &operator=(const Message &other) noexcept {
        if (this != &other) copy(other);
        return *this;
    }

    // The message becomes `text` (a null pointer reads as none), cut to kSize - 1 bytes.
    void assign(const char *text) noexcept {
        const std::size_t n = text != nullptr ? strnlen(text, kSize - 1) : 0;
        std::memcpy(text_, text != nullptr ? text : "", n);
        text_[n] = '\0';
    }
    const char *c_str() const noexcept { return text_; }
    bool empty() const noexcept { return text_[0] == '\0'; }
    friend bool operator==(const Message &message, std::string_view text) noexcept {
        return std::string_view(message.text_) == text;
    }

private:
    void copy(const Message &other) noexcept {
        if (other.text_[0] == '\0')
            text_[0] = '\0';  // the outcome of every success: no call into the C library
        else
            std::memcpy(text_, other.text_, std::strlen(other.text_) + 1);
    }

    char text_[kSize];  // only the bytes up to the terminator are ever written or read
};

// The outcome of a step of the library: SQLite's result code and, on a failure, its message. It
// is the one status the internal layers hand up (as LevelDB hands up its Status); the
// interface's forms (1 or 0, SQLite's result code, a count) are made from it only in the exports,
// or in the one function per form that an export calls (one_or_zero(), rc, Result::value).
struct Outcome {
    int rc = SQLITE_OK;
    Message error;
    // Set by the command executor on a failure while the callback result byte holds
    // IFDB_SQL_WALK_DONE: the step counts as a success, and `rc` keeps what SQLite reported.
    bool walk_done = false;

    Outcome() noexcept {}  // provided: an empty outcome sets its message's first byte alone
    Outcome(int code, const char *message) noexcept : rc(code), error(message) {}
    Outcome(int code, const Message &message) noexcept : rc(code), error(message) {}

    // Succeeded, as the interface counts it.
    bool ok() const noexcept { return rc == SQLITE_OK || walk_done; }
    // A statement's own refusal (a constraint, an error in the statement, a row callback's
    // stop, the library's refusal()) rather than a failure of the database underneath it (no
    // memory, an I/O error, a full disk, a lock, a damaged file).
    bool refused() const noexcept;
    // The database itself failed under the step: what ran with it in one transaction may not be
    // kept (Transaction::held_after), whatever the executor made of it.
    bool database_failed() const noexcept { return rc != SQLITE_OK && !refused(); }
    // Succeeded, and the database did not fail under it: the next step of the same work may
    // follow. (Only a failure that the executor counted as a success because of the callback
    // result byte is ok() without being sound().)
    bool sound() const noexcept { return ok() && !database_failed(); }

    // SQLite's failure `rc` on `db`, with the handle's message.
    static Outcome failure(sqlite3 *db, int rc);
    // SQLite's failure `rc`, with SQLite's text of the code (no handle to ask).
    static Outcome code(int rc);
    // The library's own refusal of what it was asked (no such entry, no handset of that number,
    // a value it does not take): no statement failed, and nothing was done. Its code is
    // SQLITE_NOTFOUND, which no statement returns.
    static Outcome refusal() { return Outcome{SQLITE_NOTFOUND, nullptr}; }
};

// A value a step read, with the step's outcome; the value is its type's zero unless ok().
template <typename T>
struct Result {
    T value{};
    Outcome outcome;
    bool ok() const noexcept { return outcome.ok(); }
};

// The executor's form of an outcome: 1 for success, 0 for failure.
inline int one_or_zero(const Outcome &outcome) noexcept { return outcome.ok() ? 1 : 0; }

// The outcome of work that `step` ended: a failure, whatever the executor made of the step (a
// failure it counted as a success because of the callback result byte, which sound() tells),
// and SQLITE_ABORT for a step that succeeded but whose transaction SQLite ended by itself
// (Transaction::held_after).
inline Outcome as_failure(Outcome step) {
    if (step.rc == SQLITE_OK) return Outcome::code(SQLITE_ABORT);  // SQLite ended the transaction by itself
    step.walk_done = false;
    return step;
}

// Runs every statement of `text` on the library's connection in turn, with the semantics of
// sqlite3_exec: the callback sees each result row (column texts, NULL as a null pointer, column
// names); a callback that returns non-zero stops with SQLITE_ABORT ("query aborted"); an empty
// text or one of only blanks and comments succeeds. Parameters are bound by number into every
// statement that has placeholders. Without a connection it gives SQLITE_MISUSE and runs
// nothing. Unlike sqlite3_exec, a callback stop leaves the handle's own error state as it was
// (the outcome carries "query aborted"), and empty-result callbacks are never made.
Outcome run(std::string_view text, Params params = {}, ifdb_RowCallback callback = nullptr, void *arg = nullptr);

inline Outcome run(std::string_view text, std::initializer_list<Param> params, ifdb_RowCallback callback = nullptr,
                   void *arg = nullptr) {
    return run(text, Params(params.begin(), params.size()), callback, arg);
}

// The same on the handle `db` (a null one gives SQLITE_MISUSE); its statements are kept only
// when it is the library's connection.
Outcome run(sqlite3 *db, std::string_view text, Params params = {}, ifdb_RowCallback callback = nullptr,
            void *arg = nullptr);

inline Outcome run(sqlite3 *db, std::string_view text, std::initializer_list<Param> params,
                   ifdb_RowCallback callback = nullptr, void *arg = nullptr) {
    return run(db, text, Params(params.begin(), params.size()), callback, arg);
}

// The same as run() on the library's connection, but every statement is prepared for this call
// alone and finalized after it: for texts that come from outside the library (the host's
// commands), which must not crowd the library's own statements out.
Outcome run_host_text(std::string_view text, Params params = {}, ifdb_RowCallback callback = nullptr,
                      void *arg = nullptr);

// ---- the connection and its kept statements ----------------------------------------------
// At most kKeptStatements statements are kept, the least recently used one making room for a
// new text. Statements of any other handle are prepared per use. A statement is never kept
// open between uses, so no kept statement holds a table that a drop or rename needs, and SQLite
// prepares it again by itself after a schema change (also one made by another connection to
// the same file).
inline constexpr std::size_t kKeptStatements = 24;

// The library's one connection to the management database: the handle and the statements the
// library keeps for it. ifdb_liaInitialize opens it and ifdb_liaDestroy closes it. The object
// itself is never destroyed: a host may close the connection from an exit handler that runs
// after the library's static objects are gone.
//
// The exported pdb_mgnt mirrors the handle for the host, which may run statements of its own on
// it, and which may also write it: put a connection of its own there, or NULL after closing the
// handle itself. Every exported call that uses the connection therefore begins by taking the
// handle pdb_mgnt holds (follow_host(), through CallLock): the library works on whatever handle
// the host left there, and closes that one; statements are kept only for the handle it opened.
class Connection {
public:
    static Connection &library() noexcept;

    // Opens the file at `path` (SQLite's default flags) with the library's wait for another
    // connection's lock (below), double-quoted literals on and synchronous EXTRA, closing the
    // connection before; the journal mode stays the file's. False, with no connection, for a
    // null path or a failed open (whose handle is released).
    bool open(const char *path) noexcept;
    // Finalizes the kept statements, gives the turn back and closes the handle (close_v2: a
    // statement still open on it, the host's, defers the close instead of leaking it);
    // pdb_mgnt is then NULL.
    void close() noexcept;
    // The handle, nullptr while no connection is open.
    sqlite3 *handle() const noexcept { return db_; }
    bool is_open() const noexcept { return db_ != nullptr; }
    // True while the handle in use is the one the library opened (not one the host left in
    // pdb_mgnt).
    bool opened_by_library() const noexcept { return db_ != nullptr && db_ == kept_for_; }
    // Takes the handle the host left in pdb_mgnt as the connection's (see above).
    void follow_host() noexcept;

    // ---- waiting for the other side's lock ----
    // A statement that meets another connection's lock waits for it (Wait) up to
    // IFDB_BUSY_TIMEOUT_MS. While one of the library's own SQLite calls waits (one made through
    // this layer, between call_began() and call_returned()), the connection also holds the turn,
    // so that a management side that takes turns leaves the next gap to it; the turn goes back
    // as soon as that call returns. A statement the host runs on pdb_mgnt itself waits the same
    // but never takes the turn.
    void call_began() noexcept { ++own_calls_; }
    void call_returned() noexcept {
        if (--own_calls_ == 0 && turn_.held()) turn_.give_back();
    }
    // The end of the outermost exported call: the turn is given back if anything still holds it,
    // so that a library that is not writing never stalls the management side.
    void call_ended() noexcept { turn_.give_back(); }

    // One kept statement: the text it was prepared from (the rest of a longer text included)
    // and where in that text the next statement begins.
    struct Slot {
        // A copy of the text (nullptr while the slot is free), made without throwing: a text
        // that finds no memory for it is prepared for its use alone, as if no slot were free.
        char *key = nullptr;
        std::size_t key_size = 0;
        Statement stmt;
        std::size_t tail = 0;
        std::uint32_t used = 0;  // the clock at the last use
        bool busy = false;       // lent to a use right now
    };
    // A statement lent to one use: a kept one (`slot`), or one prepared for this use alone.
    struct Lease {
        sqlite3_stmt *stmt = nullptr;
        Slot *slot = nullptr;
        std::size_t tail = 0;  // offset of the text after the statement
    };
    // Lends the first statement of `text` on `db`: a kept one when `keep` allows it, `db` is
    // this connection's and one is free, else one prepared now (and kept from now on when there
    // is room). A walk that runs the same text again inside its row callback gets a statement of
    // its own. SQLite's result of the prepare.
    int lend(sqlite3 *db, std::string_view text, bool keep, Lease &lease);
    // Ends a use: a kept statement is reset with its bindings cleared and free again; any other
    // (also one whose slot was released while it was lent) is finalized.
    void give_back(sqlite3_stmt *stmt, Slot *slot) noexcept;

    // Keeps the statements of `db` from now on; those of an earlier handle are finalized.
    void keep_statements_of(sqlite3 *db) noexcept;
    // Finalizes every kept statement, so that the handle can be closed. A statement in use at
    // that moment (a row callback that closes the connection) is finalized when its use ends.
    void release_statements() noexcept;
    // The number of statements kept right now.
    std::size_t kept() const noexcept;

    // The sync level of every open; a file locked at the open gets it after a later prepare.
    static constexpr const char *kSyncSetting = "PRAGMA synchronous = EXTRA";

private:
    Connection() = default;
    Slot *room() noexcept;
    // Makes the setting the open could not make, once a prepare has read the schema.
    void settle() noexcept;
    // The connection's busy handler (its argument is the Connection).
    static int on_busy(void *connection, int count) noexcept;

    sqlite3 *db_ = nullptr;        // the handle in use, mirrored in pdb_mgnt
    sqlite3 *kept_for_ = nullptr;  // the handle whose statements are kept
    const char *owed_ = nullptr;   // a setting the open could not make (a file locked then)
    Wait wait_;
    Turn turn_;
    int own_calls_ = 0;  // the library's own SQLite calls under way (more than one only when nested)
    bool waits_ = true;  // off while a setting must not wait (settle())
    std::uint32_t clock_ = 0;
    std::array<Slot, kKeptStatements> slots_{};
};

// The library connection's kept statements, as Connection::library() has them.
void keep_statements_of(sqlite3 *db) noexcept;
void release_statements() noexcept;
std::size_t kept_statements() noexcept;

// True while the library's connection is open.
inline bool connected() noexcept { return Connection::library().is_open(); }
// The rows the last insert, update or delete on the library's connection changed, and all rows
// changed since it was opened (sqlite3_changes, sqlite3_total_changes); 0 without a connection.
int changes() noexcept;
int total_changes() noexcept;
// Makes the scalar SQL function `name` (SQLITE_UTF8, deterministic, not usable from triggers or
// views) known to the handle the library opened; false on the host's own handle, without a
// connection, or when SQLite refuses it. Defining a function expires every prepared statement
// of the handle (SQLite prepares them again at their next step): a module defines its function
// once per connection, when a statement first finds it missing.
bool define_function(const char *name, int n_args, void (*function)(sqlite3_context *, int, sqlite3_value **)) noexcept;

// The rowid of the last insert on the library's connection (sqlite3_last_insert_rowid); 0
// without a connection.
std::int64_t last_insert_rowid() noexcept;

// One statement, stepped row by row by its caller: the path of the list reads, which pack
// straight from the columns. The text holds one statement (anything after it is not run);
// the parameters are bound as run() binds them. The statement comes from the kept ones of its
// connection when it can; the destructor resets it and clears its bindings.
class Query {
public:
    // On the library's connection.
    explicit Query(std::string_view text, Params params = {}) noexcept
        : Query(Connection::library().handle(), text, params) {}
    Query(std::string_view text, std::initializer_list<Param> params) noexcept
        : Query(text, Params(params.begin(), params.size())) {}
    // On the handle `db`.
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
    // Column `i` as SQLite's 64-bit integer (NULL reads as 0).
    std::int64_t int64_value(int i) const noexcept { return sqlite3_column_int64(stmt_, i); }
    bool is_null(int i) const noexcept { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    void fail(int rc);

    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    Connection::Slot *slot_ = nullptr;  // the kept statement's slot, nullptr for one of this use alone
    int rc_ = SQLITE_OK;
    Message error_;
};

// Runs each statement text in turn in one write transaction on the library's connection, each
// whatever the one before gave (a refused statement leaves its rows out, as if run alone), and
// commits. When the database itself fails (memory, I/O, disk, lock) or SQLite ends the
// transaction, everything is rolled back instead: the rows are those of before or those of
// after, never a mix. Success when every statement succeeded and the commit too, else the first
// failure.
Outcome run_all(std::span<const char *const> statements, ifdb_RowCallback callback = nullptr, void *arg = nullptr);

// One write transaction on a connection, as an RAII guard. The constructor begins it (BEGIN
// IMMEDIATE, so that the write lock is taken before the first statement); commit() ends it;
// a guard that goes out of scope without a successful commit rolls back. Inside a transaction
// that is already open on the handle (sqlite3_get_autocommit is 0) the guard joins it: it
// neither begins, commits nor rolls back, and the outer owner decides.
// Statements that run inside keep their own results; only the commit is shared. The guard
// learns what became of them from the outcomes its owner hands it (held_after()).
class Transaction {
public:
    // On the library's connection.
    Transaction() noexcept : Transaction(Connection::library().handle()) {}
    // On the handle `db`.
    explicit Transaction(sqlite3 *db) noexcept;
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // True when BEGIN succeeded or an outer transaction was joined.
    bool active() const noexcept { return state_ != State::None; }
    // Commits a transaction this guard began: success when the changes are durable (a joined
    // transaction succeeds and leaves the commit to its owner). On a failed commit the
    // transaction is rolled back, and the outcome is the commit's.
    Outcome commit() noexcept;
    // Rolls back a transaction this guard began; nothing for a joined one.
    void rollback() noexcept;
    // Takes the outcome of a step that ran inside; true while what ran may be kept: the
    // transaction is open (SQLite ends it by itself on some failures, and nothing may then run
    // outside it) and the database itself has failed under none of the steps handed in since the
    // guard began or joined it. A step's own refusal (Outcome::refused()) leaves the other steps
    // to run and be kept.
    bool held_after(const Outcome &step) noexcept {
        if (step.database_failed()) failed_ = true;
        return active() && !failed_ && sqlite3_get_autocommit(db_) == 0;
    }
    // Why BEGIN failed (the guard is not active), with SQLite's error text; ok() when it did not.
    const Outcome &failure() const noexcept { return failure_; }

private:
    enum class State : std::uint8_t { None, Began, Joined };
    sqlite3 *db_;
    State state_ = State::None;
    Statement commit_;  // prepared before BEGIN: ending needs no memory
    Statement rollback_;
    Outcome failure_;
    bool failed_ = false;  // a step handed in failed because the database did
};

}  // namespace dectlia::sql
