// database.hpp - the library's connection to a management database for one command: opened
// after the file and the tables the command needs are checked, with what went wrong on it said
// for a user, the library's output kept aside while the tool calls it, and transactions of the
// tool's own. Only the library's public header is used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture.hpp"
#include "dectlia.h"
#include "files.hpp"
#include "mgnt.hpp"

namespace liactl {

namespace schema = dectlia::schema;

// Tables of the management database, by their description (schema/mgnt.hpp).
using Tables = std::vector<const schema::Table *>;
// Every table, in the order of the descriptions.
extern const Tables kAllTables;

class Database {
public:
    // kWrite: the library's own connection, which writes the file. kRead: a read-only connection
    // of the tool's own in the library's place (pdb_mgnt), so that a read changes no byte of the
    // file and its journal, and works wherever the file can be read. kCopy: the file read as
    // kRead reads it into a copy in memory, on which the library works; what it writes there is
    // gone at the end (a dry run, the self-test on a copy).
    enum class Access { kRead, kWrite, kCopy };

    // Opens the connection to `path` (the library holds one, process-wide). Fails with one line
    // when the file is missing, when `access` is kWrite and it cannot be written, or when one of
    // `tables` is missing or not in the shape the library reads (the first problem named).
    // `trace` sends what the library prints on to standard error.
    Database(const std::string &path, const Tables &tables, Access access, bool trace);
    // Closes the connection.
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const std::string &path() const { return path_; }

    // A guard that keeps what the library prints while it lives.
    LibraryOutput quiet() const { return LibraryOutput(trace_); }

    // The connection's error after a library call, said for a user, or nothing when the last call
    // went well. `hint` adds "(liactl check tells more)" to a damaged file's line.
    std::optional<std::string> error(bool hint = true) const;
    // Ends the command when the connection reports an error.
    void check() const;
    // Ends the command with the connection's error, else with `what` and the executor's error
    // line in `printed`, when it holds one.
    [[noreturn]] void fail(const std::string &what, const std::string &printed) const;

    // Runs the library call `action` (true: it did what was asked) with the library's output
    // kept; when it returns false the command ends as fail() ends it.
    template <typename Action>
    void call(const std::string &what, Action action) const {
        LibraryOutput output = quiet();
        const bool ok = action();
        const std::string printed = output.stop();
        if (!ok) fail(what, printed);
    }

    // Runs a statement of the tool's own through the library's executor, each row to `rows`
    // (may be null) with `arg`; when it fails the command ends as fail() ends it.
    void exec(const char *sql, ifdb_RowCallback rows, void *arg, const std::string &what) const;

private:
    struct sqlite3 *open_read_only(const std::string &path);

    std::string path_;
    bool trace_;
    // A copy of the file and its journal that a read works on where SQLite cannot read the file
    // itself without writing beside it (see open_read_only()).
    std::optional<ScratchDir> copy_;
};

// A transaction of the tool's own on the library's connection: the library's calls made while
// it is open join it. Begun by the constructor (`begin` is "BEGIN" or "BEGIN IMMEDIATE"), rolled
// back at the end of the scope unless committed or rolled back before. A step that fails ends
// the command with its `what`.
class Transaction {
public:
    Transaction(const Database &db, const char *begin, const std::string &what);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(const std::string &what);
    void rollback(const std::string &what);

private:
    const Database &db_;
    bool open_ = false;
};

}  // namespace liactl
