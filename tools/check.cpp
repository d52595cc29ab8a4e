// check.cpp - liactl check: the file's integrity (SQLite's quick check, or its integrity check
// with --full), the tables' shape, and the locks of other processes.
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "command.hpp"
#include "database.hpp"
#include "files.hpp"
#include "lists.hpp"
#include "locks.hpp"
#include "report.hpp"
#include "table_check.hpp"

namespace liactl {

namespace {

struct CheckOptions {
    std::string file;
    bool full = false;
    bool json = false;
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

std::string plural(std::size_t n, const std::string &word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// What check found, said as lines or as one JSON object.
struct Findings {
    std::string how;                   // "quick check" or "integrity check"
    std::vector<std::string> damage;   // {"ok"} for an intact file
    std::vector<TableVerdict> tables;  // in the order of the descriptions
    std::string lock;                  // "" when no other process holds one
    std::string verdict;               // the closing line
    bool usable = false;

    bool intact() const { return damage.size() == 1 && damage[0] == "ok"; }
};

void say_lines(const Findings &f, bool full) {
    if (f.intact())
        say("integrity: ok (" + f.how + (full ? ")" : "; --full checks every row and index)"));
    else
        for (const std::string &problem : f.damage) say("integrity: " + problem);
    for (const TableVerdict &verdict : f.tables) {
        if (verdict.problems.empty()) say(verdict.table + ": columns ok");
        for (const std::string &problem : verdict.problems) say(verdict.table + ": " + problem);
    }
    say("lock: " + (f.lock.empty() ? std::string("none") : f.lock));
    say("liactl: " + f.verdict);
}

// The keys in this order: file, check, intact, problems, tables (table, usable, problems each),
// lock (null when none), usable, verdict.
void say_json(const Findings &f, const std::string &path, bool full) {
    Json tables = Json::array();
    for (const TableVerdict &verdict : f.tables)
        tables.push_back(
            {{"table", verdict.table}, {"usable", verdict.problems.empty()}, {"problems", verdict.problems}});
    Json doc;
    doc["file"] = path;
    doc["check"] = full ? "full" : "quick";
    doc["intact"] = f.intact();
    doc["problems"] = f.intact() ? std::vector<std::string>{} : f.damage;
    doc["tables"] = tables;
    doc["lock"] = f.lock.empty() ? Json() : Json(f.lock);
    doc["usable"] = f.usable;
    doc["verdict"] = f.verdict;
    say(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

int check(const CheckOptions &o, const Globals &g) {
    const std::string &path = o.file;
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    if (!exists(path)) throw Failure(path + " does not exist");
    const Database db(path, {}, Database::Access::kRead, g.trace);
    const Integrity integrity(db, o.full);
    Findings f;
    f.how = integrity.how();
    f.damage = integrity.problems();
    f.tables = check_tables(db, kAllTables);
    f.lock = lock_holder(path);
    const auto unusable = static_cast<std::size_t>(
        std::count_if(f.tables.begin(), f.tables.end(), [](const TableVerdict &v) { return !v.problems.empty(); }));
    if (!f.intact())
        f.verdict = path + " is damaged: the " + f.how + " found " + plural(f.damage.size(), "problem");
    else if (unusable > 0)
        f.verdict = path + " has " + plural(unusable, "table") + " that the library cannot use";
    else
        f.verdict = path + " is a usable management database";
    f.usable = f.intact() && unusable == 0;
    if (o.json)
        say_json(f, path, o.full);
    else
        say_lines(f, o.full);
    return f.usable ? 0 : 1;
}

}  // namespace

void add_check_command(CLI::App &parent, const Globals &globals, Run &run) {
    auto o = std::make_shared<CheckOptions>();
    auto *cmd = parent.add_subcommand("check", "check a database: integrity, tables, locks");
    add_file_argument(*cmd, o->file);
    cmd->add_flag("--full", o->full, "the complete integrity check (every row and index), not the quick one");
    cmd->add_flag("--json", o->json, "say it as one JSON object (see below)");
    cmd->footer("Runs SQLite's quick check (or with --full its integrity check) and names each\n"
                "problem once, checks that every table has the columns of the plain schema in its\n"
                "order (the reads find theirs by name; the default app slots and accounts are\n"
                "written by position), and says when another process holds a lock on the file.\n"
                "Exit 0 when the library can use the file, 1 when it is damaged or a table is not\n"
                "as the library expects.\n"
                "\n"
                "--json says the same as one object, its keys always in this order:\n"
                "  {\"file\": FILE, \"check\": \"quick\" or \"full\", \"intact\": true or false,\n"
                "   \"problems\": [the integrity problems, each once],\n"
                "   \"tables\": [{\"table\": NAME, \"usable\": true or false, \"problems\": [...]}, ...],\n"
                "   \"lock\": what another process holds, or null, \"usable\": true or false,\n"
                "   \"verdict\": the closing line}\n"
                "A file that cannot be checked at all (missing, locked, not a database) gives one\n"
                "line on standard error and no JSON.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return check(*o, globals); }; });
}

}  // namespace liactl
