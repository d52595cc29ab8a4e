// check.cpp - liactl check: the file's integrity (SQLite's quick check, or its integrity check
// with --full), the tables' shape, and the locks of other processes.
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "command.hpp"
#include "database.hpp"
#include "files.hpp"
#include "locks.hpp"
#include "report.hpp"
#include "table_check.hpp"

namespace liactl {

namespace {

struct CheckOptions {
    std::string file;
    bool full = false;
};

void add_once(std::vector<std::string> &lines, const std::string &line) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

int collect_line(void *arg, int n_columns, char **values, char **) {
    add_once(*static_cast<std::vector<std::string> *>(arg), n_columns > 0 && values[0] ? values[0] : "");
    return 0;
}

// One integrity check of the file.
class Integrity {
public:
    Integrity(const Database &db, bool full)
        : db_(db),
          how_(full ? "integrity check" : "quick check"),
          pragma_(full ? "PRAGMA integrity_check" : "PRAGMA quick_check") {}

    const char *how() const { return how_; }

    // The problems found, each once; {"ok"} for an intact file. When the check itself meets a
    // damaged page, the tables are checked one by one, to say which are damaged.
    std::vector<std::string> problems() const {
        std::vector<std::string> damage;
        const std::string stopped = run(pragma_, damage);
        if (stopped.empty()) return damage;
        damage.clear();
        for (const schema::Table *table : kAllTables) {
            std::vector<std::string> lines;
            const std::string why = run(pragma_ + "(" + table->name + ")", lines);
            if (!why.empty()) lines = {why};
            for (const std::string &line : lines)
                if (line != "ok") add_once(damage, std::string(table->name) + ": " + line);
        }
        if (damage.empty()) damage.push_back(stopped);
        return damage;
    }

private:
    // Runs one check statement into `lines`; "" when it ran, SQLite's message when it met a
    // damaged page. Any other failure ends the command.
    std::string run(const std::string &statement, std::vector<std::string> &lines) const {
        LibraryOutput output = db_.quiet();
        const int ok = _ifdb_liaSQLCommandExec(statement.c_str(), collect_line, &lines);
        const std::string printed = output.stop();
        if (ok) return std::string();
        if (sqlite3_errcode(pdb_mgnt) == SQLITE_CORRUPT) return std::string(sqlite3_errmsg(pdb_mgnt));
        if (const auto why = db_.error(false)) throw Failure(*why);
        throw Failure(db_.path() + ": the " + std::string(how_) + " failed: " + last_error_line(printed));
    }

    const Database &db_;
    const char *how_;
    std::string pragma_;
};

// Prints each table's verdict; returns the number of tables the library cannot use.
int say_tables(const Database &db) {
    int unusable = 0;
    for (const TableVerdict &verdict : check_tables(db, kAllTables)) {
        if (verdict.problems.empty()) say(verdict.table + ": columns ok");
        for (const std::string &problem : verdict.problems) say(verdict.table + ": " + problem);
        if (!verdict.problems.empty()) ++unusable;
    }
    return unusable;
}

std::string plural(std::size_t n, const std::string &word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

int check(const CheckOptions &o, const Globals &g) {
    const std::string &path = o.file;
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    if (!exists(path)) throw Failure(path + " does not exist");
    const Database db(path, {}, Database::Access::kRead, g.trace);
    const Integrity integrity(db, o.full);
    const std::vector<std::string> damage = integrity.problems();
    const bool intact = damage.size() == 1 && damage[0] == "ok";
    if (intact)
        say(std::string("integrity: ok (") + integrity.how() + (o.full ? ")" : "; --full checks every row and index)"));
    else
        for (const std::string &problem : damage) say("integrity: " + problem);
    const int unusable = say_tables(db);
    const std::string lock = lock_holder(path);
    say("lock: " + (lock.empty() ? std::string("none") : lock));

    if (!intact) {
        say("liactl: " + path + " is damaged: the " + integrity.how() + " found " + plural(damage.size(), "problem"));
        return 1;
    }
    if (unusable) {
        say("liactl: " + path + " has " + plural(static_cast<std::size_t>(unusable), "table") +
            " that the library cannot use");
        return 1;
    }
    say("liactl: " + path + " is a usable management database");
    return 0;
}

}  // namespace

void add_check_command(CLI::App &parent, const Globals &globals, Run &run) {
    auto o = std::make_shared<CheckOptions>();
    auto *cmd = parent.add_subcommand("check", "check a database: integrity, tables, locks");
    add_file_argument(*cmd, o->file);
    cmd->add_flag("--full", o->full, "the complete integrity check (every row and index), not the quick one");
    cmd->footer(
        "Runs SQLite's quick check (or with --full its integrity check) and names each\n"
        "problem once, checks that every table has the columns of the plain schema in its\n"
        "order (the reads find theirs by name; the default app slots and accounts are\n"
        "written by position), and says when another process holds a lock on the file.\n"
        "Exit 0 when the library can use the file, 1 when it is damaged or a table is not\n"
        "as the library expects.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return check(*o, globals); }; });
}

}  // namespace liactl
