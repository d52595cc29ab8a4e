// sql.cpp - prepare, bind, step and row delivery for every statement of the library, and the
// library's connection with its kept statements and the exported mirror of its handle.
//
// Mirrors sqlite3_exec's protocol (row callbacks, SQLITE_ABORT on a stop, several statements
// in one text) while binding caller values as parameters. A kept statement is lent to one use
// at a time: a walk that runs the same text again inside its row callback gets a statement of
// its own, so that no use ever resets a statement another use is stepping.
#include "sql.hpp"

#include <array>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

extern "C" {
struct sqlite3 *pdb_mgnt = nullptr;
}

namespace dectlia::sql {

Statement &Statement::operator=(Statement &&other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.release();
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

sqlite3_stmt *Statement::release() noexcept {
    sqlite3_stmt *stmt = stmt_;
    stmt_ = nullptr;
    return stmt;
}

namespace {

namespace stmt {
// A write transaction of the library: the write lock is taken at BEGIN, before its first statement.
constexpr const char *kBegin = "BEGIN IMMEDIATE";
constexpr const char *kCommit = "COMMIT";
constexpr const char *kRollback = "ROLLBACK";
}  // namespace stmt

// A column read as text gives a null pointer for SQL NULL and also when its conversion to text
// ran out of memory. SQLite reports the latter on the connection (the value reads as NULL
// afterwards, so its type cannot tell): asking the connection costs nothing per column, where a
// type check before every text read would cost a mutex round trip per column.
bool conversion_failed(sqlite3 *db) noexcept { return sqlite3_errcode(db) == SQLITE_NOMEM; }

// One of the library's own SQLite calls that may meet another connection's lock: while it runs,
// the wait may take the turn; once it returns, the turn goes back.
class OwnCall {
public:
    OwnCall() noexcept : connection_(Connection::library()) { connection_.call_began(); }
    ~OwnCall() { connection_.call_returned(); }
    OwnCall(const OwnCall &) = delete;
    OwnCall &operator=(const OwnCall &) = delete;

private:
    Connection &connection_;
};

int own_step(sqlite3_stmt *stmt) noexcept {
    OwnCall call;
    return sqlite3_step(stmt);
}

bool same_text(const Connection::Slot &slot, std::string_view text) {
    return slot.key != nullptr && slot.key_size == text.size() && std::memcmp(slot.key, text.data(), text.size()) == 0;
}

// The slot's copy of its text goes.
void forget_key(Connection::Slot &slot) noexcept {
    delete[] slot.key;
    slot.key = nullptr;
    slot.key_size = 0;
}

int bind(sqlite3_stmt *stmt, Params params) {
    const int wanted = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= wanted; ++i) {
        if (static_cast<std::size_t>(i) > params.size()) break;  // unbound parameters stay NULL
        const Param &p = params[static_cast<std::size_t>(i - 1)];
        int rc = std::visit(
            [&](const auto &v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    return sqlite3_bind_null(stmt, i);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return sqlite3_bind_int64(stmt, i, v);
                } else {
                    return sqlite3_bind_text(stmt, i, v.data() ? v.data() : "", static_cast<int>(v.size()),
                                             SQLITE_STATIC);
                }
            },
            p);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Nothing but blanks and semicolons: no statement is left to prepare.
bool blank(std::string_view text) {
    for (const char c : text)
        if (c != ' ' && c != ';' && (c < '\t' || c > '\r')) return false;
    return true;
}

// Column texts and names of one row in sqlite3_exec's form, without a heap array for the
// column counts of the library's tables; a wider row (a host's statement) takes its arrays from
// the heap, and a row that finds no memory for them fails as SQLite's out of memory does.
class RowArrays {
public:
    RowArrays() noexcept = default;
    RowArrays(const RowArrays &) = delete;
    RowArrays &operator=(const RowArrays &) = delete;
    ~RowArrays() { delete[] more_; }

    // Room for the values and the names of `n` columns (each array ended by a null pointer);
    // false when there is none.
    bool fit(std::size_t n) noexcept {
        if (n + 1 <= kFixed) {
            values_ = fixed_values_.data();
            names_ = fixed_names_.data();
        } else {
            if (n + 1 > more_size_) {
                delete[] more_;
                more_size_ = 0;
                more_ = new (std::nothrow) char *[2 * (n + 1)];
                if (more_ == nullptr) return false;
                more_size_ = n + 1;
            }
            values_ = more_;
            names_ = more_ + more_size_;
        }
        values_[n] = nullptr;
        names_[n] = nullptr;
        return true;
    }
    char **values() const noexcept { return values_; }
    char **names() const noexcept { return names_; }

private:
    static constexpr std::size_t kFixed = 16;
    std::array<char *, kFixed> fixed_values_{}, fixed_names_{};
    char **more_ = nullptr;  // values, then names, more_size_ each
    std::size_t more_size_ = 0;
    char **values_ = nullptr;
    char **names_ = nullptr;
};

// Steps one lent statement to its end, handing every row to the callback.
Outcome walk(sqlite3 *db, sqlite3_stmt *stmt, ifdb_RowCallback callback, void *arg, RowArrays &rows) {
    char **names = nullptr;
    for (;;) {
        const int rc = own_step(stmt);
        if (rc == SQLITE_DONE) return Outcome{};
        if (rc != SQLITE_ROW) return Outcome::failure(db, rc);
        if (callback == nullptr) continue;

        const int n = sqlite3_column_count(stmt);
        if (names == nullptr) {
            if (!rows.fit(static_cast<std::size_t>(n))) return Outcome::code(SQLITE_NOMEM);
            names = rows.names();
            for (int c = 0; c < n; ++c) names[c] = const_cast<char *>(sqlite3_column_name(stmt, c));
        }
        char **values = rows.values();
        for (int c = 0; c < n; ++c) {
            const unsigned char *v = sqlite3_column_text(stmt, c);
            if (v == nullptr && conversion_failed(db)) return Outcome::failure(db, SQLITE_NOMEM);
            values[c] = reinterpret_cast<char *>(const_cast<unsigned char *>(v));
        }
        if (callback(arg, n, values, names) != 0) return Outcome::code(SQLITE_ABORT);
    }
}

Outcome run_text(sqlite3 *db, std::string_view text, Params params, ifdb_RowCallback callback, void *arg, bool keep) {
    if (db == nullptr) return Outcome::code(SQLITE_MISUSE);

    RowArrays rows;
    while (!blank(text)) {
        Connection &connection = Connection::library();
        Connection::Lease lease;
        int rc = connection.lend(db, text, keep, lease);
        if (rc != SQLITE_OK) return Outcome::failure(db, rc);
        text = text.substr(lease.tail);
        if (lease.stmt == nullptr) continue;  // only blanks or a comment

        Outcome outcome;
        if ((rc = bind(lease.stmt, params)) != SQLITE_OK)
            outcome = Outcome::failure(db, rc);
        else
            outcome = walk(db, lease.stmt, callback, arg, rows);
        connection.give_back(lease.stmt, lease.slot);
        if (!outcome.ok()) return outcome;
    }
    return Outcome{};
}

}  // namespace

Outcome run(std::string_view text, Params params, ifdb_RowCallback callback, void *arg) {
    return run(Connection::library().handle(), text, params, callback, arg);
}

Outcome run(sqlite3 *db, std::string_view text, Params params, ifdb_RowCallback callback, void *arg) {
    return run_text(db, text, params, callback, arg, true);
}

Outcome run_host_text(std::string_view text, Params params, ifdb_RowCallback callback, void *arg) {
    return run_text(Connection::library().handle(), text, params, callback, arg, false);
}

Connection &Connection::library() noexcept {
    // In storage of its own, never destroyed (see the class) and never allocated.
    alignas(Connection) static unsigned char storage[sizeof(Connection)];
    static Connection *const instance = new (storage) Connection();
    return *instance;
}

void Connection::follow_host() noexcept { db_ = pdb_mgnt; }

bool Connection::open(const char *path) noexcept {
    close();  // a second open must not leak the first connection
    if (path == nullptr) return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        sqlite3_close(db);  // the handle of a failed open is released, not kept
        return false;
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
    // moment gets it right after the connection's next prepare (settle()). A file that is no
    // database never gets it, and its statements report what is wrong.
    const bool synced = run_text(db, kSyncSetting, {}, nullptr, nullptr, false).ok();
    // The management side writes the same file: a statement that meets its lock waits for it
    // (up to IFDB_BUSY_TIMEOUT_MS) instead of failing at once, and takes the first gap.
    waits_ = true;
    sqlite3_busy_handler(db, on_busy, this);
    db_ = db;
    pdb_mgnt = db;
    keep_statements_of(db);
    owed_ = synced ? nullptr : kSyncSetting;
    return true;
}

void Connection::settle() noexcept {
    // The prepare before has read the schema the setting needs. Never wait for a lock here (the
    // statement's own wait follows), and leave a transaction alone: the setting cannot change
    // inside one.
    if (owed_ == nullptr || kept_for_ == nullptr || sqlite3_get_autocommit(kept_for_) == 0) return;
    waits_ = false;
    if (sqlite3_exec(kept_for_, owed_, nullptr, nullptr, nullptr) == SQLITE_OK) owed_ = nullptr;
    waits_ = true;
}

int Connection::on_busy(void *connection, int count) noexcept {
    Connection &self = *static_cast<Connection *>(connection);
    if (!self.waits_) return 0;
    const bool own = self.own_calls_ > 0;
    if (count == 0) {
        self.wait_.begin();
        // Made or opened on the first wait that needs it, and tried again at each new one
        // while it cannot be.
        if (own && !self.turn_.is_open()) self.turn_.open(self.handle(), Turn::Side::Library);
    }
    if (own) self.turn_.take();
    return self.wait_.pause() ? 1 : 0;
}

void Connection::close() noexcept {
    if (db_ == nullptr) return;
    // The kept statements go first, so that nothing of the library holds the handle open.
    release_statements();
    turn_.close();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    pdb_mgnt = nullptr;
}

Connection::Slot *Connection::room() noexcept {
    Slot *victim = nullptr;
    for (Slot &slot : slots_) {
        if (!slot.stmt) return &slot;
        if (!slot.busy && (victim == nullptr || slot.used < victim->used)) victim = &slot;
    }
    return victim;
}

int Connection::lend(sqlite3 *db, std::string_view text, bool keep, Lease &lease) {
    lease = Lease{};
    keep = keep && db == kept_for_ && db != nullptr;
    bool in_use = false;  // the same text is being stepped by an enclosing use
    if (keep) {
        for (Slot &slot : slots_) {
            if (!slot.stmt || !same_text(slot, text)) continue;
            if (slot.busy) {
                in_use = true;
                continue;
            }
            slot.busy = true;
            slot.used = ++clock_;
            lease = Lease{slot.stmt.get(), &slot, slot.tail};
            return SQLITE_OK;
        }
    }

    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    call_began();  // a prepare reads the schema, and may wait for it
    const int rc = sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()),
                                      keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    call_returned();
    lease.tail = tail != nullptr ? static_cast<std::size_t>(tail - text.data()) : text.size();
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rc;
    }
    lease.stmt = stmt;
    if (keep && owed_ != nullptr) settle();
    if (!keep || stmt == nullptr || in_use) return SQLITE_OK;
    Slot *slot = room();
    if (slot == nullptr) return SQLITE_OK;  // every slot is lent out: this one lives for this use
    char *key = new (std::nothrow) char[text.size() > 0 ? text.size() : 1];
    if (key == nullptr) return SQLITE_OK;  // no memory to keep it: this one lives for this use
    std::memcpy(key, text.data(), text.size());
    forget_key(*slot);
    slot->stmt = Statement(stmt);  // finalizes the statement it replaces
    slot->key = key;
    slot->key_size = text.size();
    slot->tail = lease.tail;
    slot->busy = true;
    slot->used = ++clock_;
    lease.slot = slot;
    return SQLITE_OK;
}

void Connection::give_back(sqlite3_stmt *stmt, Slot *slot) noexcept {
    if (stmt == nullptr) return;
    if (slot != nullptr && slot->stmt.get() == stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        slot->busy = false;
    } else {
        sqlite3_finalize(stmt);
    }
}

void Connection::keep_statements_of(sqlite3 *db) noexcept {
    release_statements();
    kept_for_ = db;
    owed_ = nullptr;
}

void Connection::release_statements() noexcept {
    for (Slot &slot : slots_) {
        // A lent statement is finalized by its use, which finds it no longer in the slot.
        if (slot.busy) slot.stmt.release();
        slot.stmt = Statement();
        slot.busy = false;
        forget_key(slot);
    }
    kept_for_ = nullptr;
}

std::size_t Connection::kept() const noexcept {
    std::size_t n = 0;
    for (const Slot &slot : slots_) n += slot.stmt ? 1 : 0;
    return n;
}

void keep_statements_of(sqlite3 *db) noexcept { Connection::library().keep_statements_of(db); }
void release_statements() noexcept { Connection::library().release_statements(); }
std::size_t kept_statements() noexcept { return Connection::library().kept(); }

int changes() noexcept {
    sqlite3 *db = Connection::library().handle();
    return db != nullptr ? sqlite3_changes(db) : 0;
}

int total_changes() noexcept {
    sqlite3 *db = Connection::library().handle();
    return db != nullptr ? sqlite3_total_changes(db) : 0;
}

bool define_function(const char *name, int n_args,
                     void (*function)(sqlite3_context *, int, sqlite3_value **)) noexcept {
    Connection &connection = Connection::library();
    sqlite3 *db = connection.handle();
    if (db == nullptr || !connection.opened_by_library()) return false;
    return sqlite3_create_function_v2(db, name, n_args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                      function, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::int64_t last_insert_rowid() noexcept {
    sqlite3 *db = Connection::library().handle();
    return db != nullptr ? sqlite3_last_insert_rowid(db) : 0;
}

Query::Query(sqlite3 *db, std::string_view text, Params params) noexcept : db_(db) {
    if (db == nullptr) {
        rc_ = SQLITE_MISUSE;
        error_.assign(sqlite3_errstr(SQLITE_MISUSE));
        return;
    }
    Connection::Lease lease;
    int rc = Connection::library().lend(db, text, true, lease);
    stmt_ = lease.stmt;
    slot_ = lease.slot;
    if (rc == SQLITE_OK && stmt_ == nullptr) rc = SQLITE_MISUSE;  // no statement in the text
    if (rc == SQLITE_OK) rc = bind(stmt_, params);
    if (rc != SQLITE_OK) fail(rc);
}

Query::~Query() { Connection::library().give_back(stmt_, slot_); }

void Query::fail(int rc) {
    if (rc_ != SQLITE_OK) return;  // the first failure is the one reported
    rc_ = rc;
    error_.assign(rc == SQLITE_MISUSE && stmt_ == nullptr ? sqlite3_errstr(rc) : sqlite3_errmsg(db_));
}

bool Query::next() noexcept {
    if (rc_ != SQLITE_OK || stmt_ == nullptr) return false;
    const int rc = own_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail(rc);
    return false;
}

Outcome Query::outcome() const { return rc_ == SQLITE_OK ? Outcome{} : Outcome{rc_, error_}; }

const char *Query::text(int i) noexcept {
    const unsigned char *v = sqlite3_column_text(stmt_, i);
    if (v != nullptr) return reinterpret_cast<const char *>(v);
    if (conversion_failed(db_)) fail(SQLITE_NOMEM);
    return "";
}

Transaction::Transaction(sqlite3 *db) noexcept : db_(db) {
    if (db_ == nullptr) {
        failure_ = Outcome::code(SQLITE_MISUSE);
        return;
    }
    if (sqlite3_get_autocommit(db_) == 0) {
        state_ = State::Joined;
        return;
    }
    // COMMIT and ROLLBACK are prepared before anything changes, so that ending the transaction
    // needs no memory that may be missing by then; without them nothing begins.
    auto prepare = [this](const char *text, Statement &out) {
        sqlite3_stmt *stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, text, -1, &stmt, nullptr);
        out = Statement(stmt);
        return rc;
    };
    int rc = prepare(stmt::kCommit, commit_);
    if (rc == SQLITE_OK) rc = prepare(stmt::kRollback, rollback_);
    if (rc != SQLITE_OK) {
        failure_ = Outcome::failure(db_, rc);
        return;
    }
    Outcome begun = run(db_, stmt::kBegin);
    // A BEGIN that reports a failure may still have opened the transaction: it is then ours.
    if (sqlite3_get_autocommit(db_) == 0) {
        state_ = State::Began;
        return;
    }
    failure_ = begun.ok() ? Outcome::code(SQLITE_ERROR) : std::move(begun);
}

Transaction::~Transaction() { rollback(); }

Outcome Transaction::commit() noexcept {
    if (state_ == State::Joined) return Outcome{};
    if (state_ != State::Began) return Outcome::code(SQLITE_MISUSE);
    const int rc = own_step(commit_.get());
    if (rc == SQLITE_DONE && sqlite3_get_autocommit(db_) != 0) {
        sqlite3_reset(commit_.get());
        state_ = State::None;
        return Outcome{};
    }
    // The text is taken before the reset and the rollback replace it.
    Outcome failed = rc == SQLITE_DONE || rc == SQLITE_ROW ? Outcome::code(SQLITE_ERROR) : Outcome::failure(db_, rc);
    sqlite3_reset(commit_.get());
    rollback();
    return failed;
}

void Transaction::rollback() noexcept {
    if (state_ != State::Began) return;
    // A failed statement may already have ended the transaction (SQLITE_FULL, SQLITE_IOERR);
    // roll back only while one is still open.
    if (sqlite3_get_autocommit(db_) == 0) {
        own_step(rollback_.get());
        sqlite3_reset(rollback_.get());
    }
    state_ = State::None;
}

Outcome Outcome::failure(sqlite3 *db, int rc) { return Outcome{rc, sqlite3_errmsg(db)}; }

Outcome Outcome::code(int rc) { return Outcome{rc, sqlite3_errstr(rc)}; }

bool Outcome::refused() const noexcept {
    switch (rc & 0xFF) {
        case SQLITE_NOTFOUND:  // the library's own refusal()
        case SQLITE_ERROR:
        case SQLITE_ABORT:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
        case SQLITE_TOOBIG: return true;
        default: return false;
    }
}

Outcome run_all(std::span<const char *const> statements, ifdb_RowCallback callback, void *arg) {
    Transaction transaction;
    if (!transaction.active()) return transaction.failure();
    Outcome first;
    for (const char *text : statements) {
        Outcome step = run(text, {}, callback, arg);
        if (!transaction.held_after(step)) return as_failure(std::move(step));  // the guard rolls back
        if (first.ok()) first = std::move(step);
    }
    Outcome committed = transaction.commit();
    return committed.ok() ? first : committed;
}

}  // namespace dectlia::sql
