// harness.hpp - runs a library operation again and again with SQLite failing at its Nth step
// (N = 1, 2, 3 ... until the operation completes without meeting the fault) and checks every
// run: no crash, the result and message the operation owes its caller, the file intact and
// holding the rows of before or of after the operation, never a mix, and the connection fit
// for the next call.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "faults.hpp"

namespace dectlia::fault {

// What one call of an operation showed its caller.
struct Observed {
    long result = 0;
    long length = -1;   // the bytes it says it wrote; -1: the result says it
    std::string bytes;  // the output area, whole (guard bytes after the output included)
    long count = -1;    // a count delivered through an argument, -1 for none
    long status = -1;   // a second result in a record (u8_Result), -1 for none
    std::string out, err;
};

// Which rows the database holds after a call.
enum class After { Old, New };

using Judge = std::function<std::string(const Observed &reference, const Observed &got, After after)>;

struct Operation {
    std::string name;
    // Rows of the database before the operation, written on a plain connection.
    std::function<void(sqlite3 *)> arrange;
    // Calls the library once (the library's connection is open).
    std::function<Observed()> call;
    // Judges a call that met a fault; empty when it is what the caller is owed, else what is wrong.
    Judge judge;
    // Calling it again gives the reference result from the rows of before and of after alike
    // (reads and resets); other operations are called again only when the faulty call changed
    // nothing.
    bool idempotent = true;
    // Each row may be that of before or that of after on its own (a read that marks the rows it
    // packs); otherwise the whole database is the one or the other.
    bool row_by_row = false;
};

// A fault a sweep injects: its kind, at one call only or from that call on.
struct Fault {
    Kind kind;
    bool persistent;
};

// Reads meet failing memory (SQLite's and the library's own), reads and locks; writes every kind
// of failure.
inline constexpr Fault kReadFaults[] = {{Kind::Malloc, true}, {Kind::Malloc, false}, {Kind::New, true},
                                        {Kind::New, false},   {Kind::Read, true},    {Kind::Read, false},
                                        {Kind::Lock, true},   {Kind::Lock, false}};
inline constexpr Fault kWriteFaults[] = {
    {Kind::Malloc, true}, {Kind::Malloc, false}, {Kind::New, true},    {Kind::New, false}, {Kind::Read, true},
    {Kind::Read, false},  {Kind::Write, true},   {Kind::Write, false}, {Kind::Sync, true}, {Kind::Sync, false},
    {Kind::Lock, true},   {Kind::Lock, false},   {Kind::Full, true},   {Kind::Full, false}};

// Sweeps `op` under `fault` (below) and prints its figures line ("fault figures: ...").
void sweep_and_report(const Operation &op, Fault fault);

// Runs `op` with calls of `kind` failing from the Nth on (persistent) or at the Nth alone, for
// N = 1, 2, ... until a call completes; returns the number of failure points tried. Test
// failures are reported through GoogleTest.
long sweep(const Operation &op, Kind kind, bool persistent);

// Runs `op` with the database's size limited to its page count + k (a full disk), for
// k = 0, 1, ... until the call completes; returns the number of limits tried.
long sweep_page_limit(const Operation &op);

// A database from the schema and `arrange` at `path`.
void make_base(const std::string &path, const std::function<void(sqlite3 *)> &arrange);
// Opens `path` as a host that starts anew would (a hot journal is rolled back), checks that
// PRAGMA integrity_check is ok and returns every table's rows and the schema as one text; ""
// after a test failure naming `where`.
std::string examine(const std::string &path, const std::string &where);

// The operations of the fault tests: every list read and count, and every write.
const std::vector<Operation> &reads();
const std::vector<Operation> &writes();

// ---- judges ----------------------------------------------------------------------------------

// A read whose failure keeps what it packed before: the bytes it reports are the first bytes
// of the reference and its count at most the reference's; it wrote nothing past the room of
// the whole read (its bytes and the `after_end` closing zeros some reads put after them).
std::string judge_prefix(const Observed &reference, const Observed &got, std::size_t after_end = 0);
// A count whose failure counts less: at least 0 and at most the reference.
std::string judge_at_most(const Observed &reference, const Observed &got);
// A call through the command executor: the reference, or the failure result `failed` with the
// executor's "Error: " line on standard output.
std::string judge_executor(const Observed &reference, const Observed &got, long failed);
// A write whose result tells its caller whether it happened: `ok(result)` is the success
// test; the rows of before must come with a failure, the rows of after with success.
std::string judge_write(const Observed &got, After after, const std::function<bool(long)> &ok);

// ---- helpers for the operations ----------------------------------------------------------------

// Calls the library through `call` (the operation's call of an export, and nothing of the test
// around it) as a LibraryCall: the allocations a failing operator new counts are those made
// inside. An allocation that failed where the library could only throw is noted for the sweep,
// which fails the test: in a host it would have ended the process.
template <typename F>
auto library(F &&call) -> decltype(call()) {
    using Result = decltype(call());
    LibraryCall scope;
    try {
        if constexpr (std::is_void_v<Result>)
            call();
        else
            return call();
    } catch (const std::bad_alloc &) {
        note_escaped_allocation();
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

inline constexpr unsigned char kGuard = 0xEE;
inline constexpr std::size_t kAreaSize = 4096;

// A test name for an operation under a fault: letters, digits and underscores only.
std::string test_name(const std::string &operation, Fault fault);

// A fresh output area of kAreaSize bytes, filled with the guard byte.
std::string fresh_area();
// All the phonebook and callback state of the process back to its state at load.
void reset_process_state();

}  // namespace dectlia::fault
