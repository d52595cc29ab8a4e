// harness.cpp - the fault sweep: a base database made once per operation, a reference call
// without faults, then one call per failure point on a fresh copy of the base, each checked
// on the library's connection and on a second connection as a restarted host would open it.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "fixture.hpp"
#include "ifdb_lia_pbook.hpp"

namespace dectlia::fault {
namespace {

using test::Capture;
using test::TempDir;

// Every table's rows in row id order and the schema, as one text; "" with `error` set when
// the file cannot be read.
std::string snapshot(sqlite3 *db, std::string &error) {
    std::ostringstream out;
    std::vector<std::string> tables;
    // Runs one statement to its end, passing each row to `row`. Only the first error is kept, so a
    // later statement that fails as a consequence does not hide the cause.
    auto each = [&](const std::string &sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        // `rc` is SQLITE_DONE only when the prepare worked and the stepping reached the end, so
        // this one test covers both. The message is read before the finalize, while it still
        // belongs to this statement.
        if (rc != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db) + (": " + sql);
        sqlite3_finalize(stmt);
    };
    // Writes a value with its byte length, so that neighbouring cells cannot run together and NULL
    // stays apart from texts: NULL gives "|NULL", the text NULL gives "|4:NULL" and an empty text
    // "|0:".
    auto cell = [&](sqlite3_stmt *stmt, int c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
            out << "|NULL";
            return;
        }
        // The text is fetched before the byte count, because the count is that of the form the
        // value was last converted to; for a number that is its text.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        out << '|' << sqlite3_column_bytes(stmt, c) << ':' << (text ? text : "");
    };
    // The sorting makes the snapshot independent of the order in which the schema was created.
    // Table names are collected here and read only after this statement is finalized.
    each("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", [&](sqlite3_stmt *stmt) {
        for (int c = 0; c < 4; ++c) cell(stmt, c);
        out << '\n';
        if (std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "table") == 0)
            tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
    });
    for (const std::string &table : tables) {
        out << "== " << table << '\n';
        each("SELECT * FROM \"" + table + "\" ORDER BY rowid", [&](sqlite3_stmt *stmt) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) cell(stmt, c);
            out << '\n';
        });
    }
    // Rows read before an error are dropped, so that a partial text is not compared as if it were
    // a state of the database.
    return error.empty() ? out.str() : std::string();
}

}  // namespace

// Reads the file through a connection of its own, which sees committed rows only, even while the
// library's connection is open. Without SQLITE_OPEN_CREATE a lost file is an error and not a new
// empty database; write access lets SQLite roll back a journal left behind.
std::string examine(const std::string &path, const std::string &where) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << where << ": the database cannot be opened: " << sqlite3_errmsg(db);
        // SQLite usually hands out a handle even when opening fails; it holds the message used
        // above and has to be closed too.
        sqlite3_close(db);
        return {};
    }
    std::string error;
    const auto integrity = test::query_rows(db, "PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity[0] != std::vector<std::string>{"ok"})
        ADD_FAILURE() << where << ": integrity_check is not ok";
    std::string rows = snapshot(db, error);
    if (!error.empty()) ADD_FAILURE() << where << ": " << error;
    sqlite3_close(db);
    return rows;
}

// `arrange` works on a connection that is closed before the return, so the file is complete when
// it is copied. An empty `arrange` leaves the database as it was made.
void make_base(const std::string &path, const std::function<void(sqlite3 *)> &arrange) {
    EXPECT_EQ(test::make_database(path), "");
    if (!arrange) return;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    arrange(db);
    sqlite3_close(db);
}

namespace {

// Describes the first difference in words, or returns "" when there is none. The order of the
// arguments matters for the wording: `a` is what was expected, `b` what came.
std::string differs(const Observed &a, const Observed &b) {
    if (a.result != b.result) return "result " + std::to_string(b.result) + " instead of " + std::to_string(a.result);
    if (a.length != b.length) return "length " + std::to_string(b.length) + " instead of " + std::to_string(a.length);
    if (a.count != b.count) return "count " + std::to_string(b.count) + " instead of " + std::to_string(a.count);
    if (a.status != b.status) return "status " + std::to_string(b.status) + " instead of " + std::to_string(a.status);
    if (a.bytes != b.bytes) return "other output bytes";
    if (a.out != b.out) return "other standard output: [" + b.out + "] instead of [" + a.out + "]";
    if (a.err != b.err) return "other standard error: [" + b.err + "] instead of [" + a.err + "]";
    return {};
}

// The state is reset before each call, so that a result depends on the database and the fault
// alone and not on what an earlier call left in the process.
Observed call_captured(const Operation &op) {
    reset_process_state();
    Capture capture;
    Observed got = op.call();
    capture.stop();
    got.out = capture.out();
    got.err = capture.err();
    return got;
}

// One operation's base database, its rows of before and after, and its reference call.
class Sweep {
public:
    explicit Sweep(const Operation &op) : op_(op), base_(dir_.file("base.db")), work_(dir_.file("work.db")) {
        // Failures in here are only recorded, since a constructor returns nothing; the sweeps ask
        // for them before their first attempt.
        make_base(base_, op_.arrange);
        old_rows_ = examine(base_, op_.name + " (before)");

        fresh_copy();
        EXPECT_EQ(ifdb_liaInitialize(work_.c_str()), 0);
        reference_ = call_captured(op_);
        ifdb_liaDestroy();
        new_rows_ = examine(work_, op_.name + " (reference)");
    }

    // One call with a fault set up by `arm_fault` (on the open connection) and ended by
    // `disarm_fault` (the number of failures it caused, or -1 when it cannot count them); true
    // when the fault was met. Reports every wrong outcome as a test failure naming `where`.
    bool attempt(const std::string &where, const std::function<void()> &arm_fault,
                 const std::function<long()> &disarm_fault) {
        fresh_copy();
        if (ifdb_liaInitialize(work_.c_str()) != 0) {
            ADD_FAILURE() << where << ": the database cannot be opened";
            return false;
        }
        // Armed only once the database is open, so that the calls made while opening it do not
        // count towards the failure point.
        arm_fault();
        const Observed got = call_captured(op_);
        // Disarmed before the checks: `examine` runs on the same allocator and VFS, and a
        // persistent fault would hit it as well.
        const long fired = disarm_fault();
        if (take_escaped_allocation())
            ADD_FAILURE() << where << ": a failed allocation escaped the library: a host's process would abort";

        if (pdb_mgnt == nullptr)
            ADD_FAILURE() << where << ": the call closed the connection";
        else if (sqlite3_get_autocommit(pdb_mgnt) == 0)
            ADD_FAILURE() << where << ": the call left a transaction open";
        // Has to be read before the repeated call below, since `call_captured` resets it.
        if (_ifdb_SqlCallbackRetValueGet() != 0) ADD_FAILURE() << where << ": the callback result byte stayed set";

        const std::string rows = examine(work_, where);
        // An operation that changes no rows makes both true and is judged as After::New. A
        // permitted mixture of a row-by-row operation makes neither true and is judged as
        // After::Old.
        const bool is_old = rows == old_rows_, is_new = rows == new_rows_;
        const bool mixed = !is_old && !is_new && !(op_.row_by_row && each_row_old_or_new(rows));
        if (mixed) ADD_FAILURE() << where << ": the rows are neither those of before nor of after";
        const After after = is_new ? After::New : After::Old;
        // A fault that is not counted (the page limit) was met when the call fell short.
        const bool met = fired > 0 || (fired < 0 && (!differs(reference_, got).empty() || !is_new));

        // The failure point lies behind the operation's last call of that kind, so the outcome has
        // to equal the reference in full.
        if (!met) {
            const std::string why = differs(reference_, got);
            if (!why.empty() || !is_new) ADD_FAILURE() << where << ": a call without a fault differs: " << why;
        } else if (const std::string why = mixed ? std::string() : op_.judge(reference_, got, after); !why.empty()) {
            ADD_FAILURE() << where << ": " << why;
        }

        // The same connection serves the next call as if nothing had happened.
        if (pdb_mgnt != nullptr && (op_.idempotent || is_old)) {
            // Lifts the limit that `sweep_page_limit` set on this connection; otherwise the
            // repeated call would run out of room again.
            sqlite3_exec(pdb_mgnt, "PRAGMA max_page_count = 4294967294", nullptr, nullptr, nullptr);
            // An operation that is not idempotent gets here only with the rows of before: repeated
            // on the rows of after, an insert, for example, would add its row twice and miss
            // `new_rows_`.
            const Observed again = call_captured(op_);
            if (const std::string why = differs(reference_, again); !why.empty())
                ADD_FAILURE() << where << ": the next call on the same connection differs: " << why;
            if (examine(work_, where + " (next call)") != new_rows_)
                ADD_FAILURE() << where << ": the next call did not leave the rows of after";
        }
        ifdb_liaDestroy();
        return met;
    }

private:
    // True when every line of the snapshot (a schema entry or a row) is that line of before or
    // of after.
    bool each_row_old_or_new(const std::string &rows) const {
        // Compares by position. With before A, B and after C, D, the rows C, B pass, while C alone
        // fails.
        std::istringstream now(rows), before(old_rows_), after(new_rows_);
        std::string a, b, c;
        while (true) {
            const bool more = static_cast<bool>(std::getline(now, a));
            const bool more_before = static_cast<bool>(std::getline(before, b));
            const bool more_after = static_cast<bool>(std::getline(after, c));
            // One snapshot has ended: the answer is true only if all three end on the same line,
            // so added or removed rows count as a mixture.
            if (!more || !more_before || !more_after) return !more && !more_before && !more_after;
            if (a != b && a != c) return false;
        }
    }

    // Needs the library's connection closed. A journal left by the last attempt goes first, or
    // SQLite could roll it back into the new copy. The copy overwrites `ec`, so only its own error
    // is reported.
    void fresh_copy() {
        std::error_code ec;
        std::filesystem::remove(work_ + "-journal", ec);
        std::filesystem::copy_file(base_, work_, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) ADD_FAILURE() << "cannot copy the base database: " << ec.message();
    }

    // Only a reference: the operation has to outlive the sweep.
    const Operation &op_;
    // Stays ahead of the paths, which are initialised from it in declaration order.
    TempDir dir_;
    std::string base_, work_;
    std::string old_rows_, new_rows_;
    Observed reference_;
};

constexpr long kMaxPoints = 200000;

}  // namespace

// Moves the fault one call further each time until it is no longer met. With three reads, points 1
// to 3 fail and point 4 passes, so 4 is returned: the clean last call is included.
long sweep(const Operation &op, Kind kind, bool persistent) {
    Sweep sweep(op);
    // This asks about the whole running test, so a failure from an earlier sweep in it ends this
    // one too.
    if (::testing::Test::HasFailure()) return 0;
    for (long n = 1; n <= kMaxPoints; ++n) {
        const std::string where = op.name + ", " + describe(kind, persistent) + " at " + std::to_string(n);
        const bool met = sweep.attempt(
            where,
            [&] {
                arm(Plan{kind, n, persistent});
            },
            [] { return disarm(); });
        // Stops at the first bad point, since the following ones would mostly repeat its report.
        if (::testing::Test::HasFailure()) return n;
        if (!met) return n;
    }
    ADD_FAILURE() << op.name << ": still failing after " << kMaxPoints << " points";
    return kMaxPoints;
}

void sweep_and_report(const Operation &op, Fault fault) {
    const long points = sweep(op, fault.kind, fault.persistent);
    std::printf("fault figures: %s %s: %ld points\n", op.name.c_str(), describe(fault.kind, fault.persistent).c_str(),
                points);
}

long sweep_page_limit(const Operation &op) {
    Sweep sweep(op);
    if (::testing::Test::HasFailure()) return 0;
    constexpr long kMaxPages = 256;
    // Allows `k` pages of growth. An operation that needs two new pages falls short at 0 and 1,
    // succeeds at 2, and 3 is returned.
    for (long k = 0; k < kMaxPages; ++k) {
        const std::string where = op.name + ", page limit +" + std::to_string(k);
        const bool met = sweep.attempt(
            where,
            [&] {
                const long pages = std::stol(test::query_value(pdb_mgnt, "PRAGMA page_count"));
                const std::string set = "PRAGMA max_page_count = " + std::to_string(pages + k);
                if (std::stol(test::query_value(pdb_mgnt, set)) != pages + k)
                    ADD_FAILURE() << where << ": the limit could not be set";
            },
            [] { return -1L; });
        if (::testing::Test::HasFailure()) return k + 1;
        if (!met) return k + 1;
    }
    ADD_FAILURE() << op.name << ": still short of room " << kMaxPages << " pages on";
    return kMaxPages;
}

// ---- judges ----------------------------------------------------------------------------------

std::string judge_prefix(const Observed &reference, const Observed &got, std::size_t after_end) {
    // A negative `length` means that the call reports its bytes through `result`.
    const long length = got.length >= 0 ? got.length : got.result;
    const long whole = reference.length >= 0 ? reference.length : reference.result;
    if (length < 0 || length > whole)
        return "reported " + std::to_string(length) + " bytes, the whole read has " + std::to_string(whole);
    const auto n = static_cast<std::size_t>(length);
    // With a whole read of 40 bytes and 25 reported, the first 25 have to match, the rest up to 40
    // plus `after_end` may hold anything, and from there on the guard bytes have to be intact.
    for (std::size_t i = 0; i < n; ++i)
        if (got.bytes[i] != reference.bytes[i])
            return "the bytes packed are not those of the read, from offset " + std::to_string(i) + " of " +
                   std::to_string(n);
    // Past what it reports, a read may have written more before it failed, inside the room the
    // caller gave for the whole read; nothing beyond it.
    const auto end = static_cast<std::size_t>(whole) + after_end;
    for (std::size_t i = end; i < got.bytes.size(); ++i)
        if (static_cast<unsigned char>(got.bytes[i]) != kGuard)
            return "wrote past the room of the whole read, at offset " + std::to_string(i);
    if (got.count > reference.count) return "counted more rows than there are";
    return {};
}

std::string judge_at_most(const Observed &reference, const Observed &got) {
    if (got.result < 0 || got.result > reference.result)
        return "counted " + std::to_string(got.result) + " of " + std::to_string(reference.result);
    return {};
}

std::string judge_executor(const Observed &reference, const Observed &got, long failed) {
    // A fault that SQLite absorbed leaves the outcome of the reference, which is accepted; any
    // other outcome has to show both the failure value and the printed line.
    if (differs(reference, got).empty()) return {};
    if (got.result != failed) return "a failed call returned " + std::to_string(got.result);
    if (got.out.find("Error: ") == std::string::npos) return "a failed call printed no \"Error: \" line";
    return {};
}

// `ok` says which results mean success for this operation. A partly done row-by-row write arrives
// as After::Old, so it has to report a failure.
std::string judge_write(const Observed &got, After after, const std::function<bool(long)> &ok) {
    if (after == After::Old && ok(got.result)) return "reported success, but nothing was written";
    if (after == After::New && !ok(got.result)) return "reported a failure, but the rows were written";
    return {};
}

std::string test_name(const std::string &operation, Fault fault) {
    std::string name = operation + "_" + describe(fault.kind, fault.persistent);
    // GoogleTest takes only letters, digits and underscores in parameter names: a persistent read
    // fault ends in "_readP", a single one in "_read1".
    for (char &c : name)
        if (c == '+') c = 'P';
    return name;
}

// Filled with the guard byte that `judge_prefix` looks for behind the room of a read.
std::string fresh_area() { return std::string(kAreaSize, static_cast<char>(kGuard)); }

void reset_process_state() {
    pbook::reset_state();
    std::memset(st_liaCashView, 0, sizeof st_liaCashView);
    pst_CurCashView = nullptr;
    _ifdb_SqlCallbackRetValueReset();
}

}  // namespace dectlia::fault
