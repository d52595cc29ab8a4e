// sql.cpp - prepare, bind, step and row delivery for every statement of the library.
//
// Mirrors sqlite3_exec's protocol (row callbacks, SQLITE_ABORT on a stop, several statements
// in one text) while binding caller values as parameters. Prepared statements are made in
// prepare() alone, so a statement cache can later sit there without touching any caller.
#include "sql.hpp"

#include <type_traits>
#include <vector>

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

// Prepares the first statement of `text`; `rest` receives what follows it.
int prepare(sqlite3 *db, std::string_view text, Statement &out, std::string_view &rest) {
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt, &tail);
    out = Statement(stmt);
    rest = tail ? text.substr(static_cast<std::size_t>(tail - text.data())) : std::string_view{};
    return rc;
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

Outcome failure(sqlite3 *db, int rc) { return Outcome{rc, sqlite3_errmsg(db)}; }

}  // namespace

Outcome run(sqlite3 *db, std::string_view text, Params params, ifdb_RowCallback callback, void *arg) {
    if (db == nullptr) return Outcome{SQLITE_MISUSE, sqlite3_errstr(SQLITE_MISUSE)};

    std::vector<char *> names;
    std::vector<char *> values;
    while (!text.empty()) {
        Statement stmt;
        std::string_view rest;
        int rc = prepare(db, text, stmt, rest);
        if (rc != SQLITE_OK) return failure(db, rc);
        text = rest;
        if (!stmt) continue;  // only blanks or a comment

        if ((rc = bind(stmt.get(), params)) != SQLITE_OK) return failure(db, rc);

        bool have_names = false;
        for (;;) {
            rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return failure(db, rc);
            if (callback == nullptr) continue;

            const int n = sqlite3_column_count(stmt.get());
            if (!have_names) {
                names.assign(static_cast<std::size_t>(n) + 1, nullptr);
                for (int c = 0; c < n; ++c)
                    names[static_cast<std::size_t>(c)] = const_cast<char *>(sqlite3_column_name(stmt.get(), c));
                have_names = true;
            }
            values.assign(static_cast<std::size_t>(n) + 1, nullptr);
            for (int c = 0; c < n; ++c) {
                const unsigned char *v = sqlite3_column_text(stmt.get(), c);
                if (v == nullptr && sqlite3_column_type(stmt.get(), c) != SQLITE_NULL)
                    return failure(db, SQLITE_NOMEM);
                values[static_cast<std::size_t>(c)] = reinterpret_cast<char *>(const_cast<unsigned char *>(v));
            }
            if (callback(arg, n, values.data(), names.data()) != 0)
                return Outcome{SQLITE_ABORT, sqlite3_errstr(SQLITE_ABORT)};
        }
    }
    return Outcome{};
}

Transaction::Transaction(sqlite3 *db) noexcept : db_(db) {
    if (db_ == nullptr) return;
    if (sqlite3_get_autocommit(db_) == 0) {
        state_ = State::Joined;
        return;
    }
    if (run(db_, "BEGIN IMMEDIATE").ok()) state_ = State::Began;
}

Transaction::~Transaction() { rollback(); }

int Transaction::commit() noexcept {
    if (state_ == State::Joined) return SQLITE_OK;
    if (state_ != State::Began) return SQLITE_MISUSE;
    const int rc = run(db_, "COMMIT").rc;
    if (rc != SQLITE_OK) {
        rollback();
        return rc;
    }
    state_ = State::None;
    return SQLITE_OK;
}

void Transaction::rollback() noexcept {
    if (state_ != State::Began) return;
    // A failed statement may already have ended the transaction (SQLITE_FULL, SQLITE_IOERR);
    // roll back only while one is still open.
    if (sqlite3_get_autocommit(db_) == 0) run(db_, "ROLLBACK");
    state_ = State::None;
}

}  // namespace dectlia::sql
