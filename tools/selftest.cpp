// selftest.cpp - liactl selftest: the library's phonebook script run on a copy of a database
// (or on the file itself, its samples removed afterwards), each verdict line it prints shown
// and said to pass, to fail by the script's own making, or to fail.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "command.hpp"
#include "confirm.hpp"
#include "database.hpp"
#include "errors.hpp"
#include "files.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct SelftestOptions {
    std::string file;
    bool in_place = false;
    bool yes = false;  // --yes: --in-place without asking
};

// One verdict line of the script ("++++ label (line): value ++++" or "---- ... ----"), with
// what the script printed about the check around it.
struct Verdict {
    bool passed = false;
    std::string label;
    long value = 0;
    std::string line;
    int counted = 0;         // the handset of the last count printed before it, 0 for none
    std::string next_added;  // the last name of the first entry added after it
};

std::optional<Verdict> verdict_of(const std::string &line) {
    if (line.rfind("++++ ", 0) != 0 && line.rfind("---- ", 0) != 0) return std::nullopt;
    Verdict v;
    v.passed = line[0] == '+';
    v.line = line;
    const std::size_t open = line.find(" (", 5);
    const std::size_t colon = line.rfind(": ");
    if (open != std::string::npos) v.label = line.substr(5, open - 5);
    if (colon != std::string::npos) v.value = std::atol(line.c_str() + colon + 2);
    return v;
}

// The lines the script prints about what a check is about: a handset's count ("Entry number on
// handset(2): 0") before the check that compares it, and the add ("Adding New Phone Book Entry
// [<last> <first> ...]") after the checks that packed its request.
constexpr const char *kCountLine = "Entry number on handset(";
constexpr const char *kAddLine = "Adding New Phone Book Entry [";

// The verdicts in the order printed, each with its context.
std::vector<Verdict> verdicts_of(const std::string &printed) {
    std::vector<Verdict> verdicts;
    std::size_t waiting = 0;  // verdicts from here on wait for the next add
    int counted = 0;
    for (std::size_t start = 0; start < printed.size();) {
        std::size_t end = printed.find('\n', start);
        if (end == std::string::npos) end = printed.size();
        const std::string line = printed.substr(start, end - start);
        start = end + 1;
        if (line.rfind(kCountLine, 0) == 0) counted = std::atoi(line.c_str() + std::strlen(kCountLine));
        if (line.rfind(kAddLine, 0) == 0) {
            const std::size_t from = std::strlen(kAddLine);
            const std::string added = line.substr(from, line.find(' ', from) - from);
            for (; waiting < verdicts.size(); ++waiting) verdicts[waiting].next_added = added;
        }
        if (auto v = verdict_of(line)) {
            v->counted = counted;
            verdicts.push_back(std::move(*v));
        }
    }
    return verdicts;
}

// The sample whose last name this is, or -1.
int sample_named(const std::string &last) {
    for (int i = 0; i < static_cast<int>(std::size(st_PBEntryTestData)); ++i)
        if (last == st_PBEntryTestData[i].sz_LastName) return i;
    return -1;
}

// Why a failed check fails on any database, or "" when its failure is a real one. Told by what
// the script printed about the check, not by its place in the script:
// - the packing check expects 10 bytes after the last name, which holds only for a last name
//   of 6 bytes: it fails by design when it got 4 bytes and the last name of the sample that
//   the add after it adds;
// - the script adds through handset 1 only, which only handset 1 then sees: a check of the
//   adds that counts another handset fails by design when that handset sees none.
std::string by_design(const Verdict &v) {
    if (v.label == "_ifdb_liaDataPack") {
        const int sample = sample_named(v.next_added);
        if (sample < 0) return "";
        const std::size_t last = std::strlen(st_PBEntryTestData[sample].sz_LastName);
        if (last != 6 && v.value == static_cast<long>(4 + last))
            return "expects a last name of 6 bytes; sample " + std::to_string(sample) + "'s has " +
                   std::to_string(last);
    }
    if (v.label == "ifdb_liaPBookEntryAdd" && v.counted > 1 && v.value == 0)
        return "counts handset " + std::to_string(v.counted) +
               " after an add through handset 1, which only handset 1 sees";
    return "";
}

// The two statements of the self-test's own name the phonebook's ID.
static_assert(schema::kPbook.names("ID"));

int largest_entry_id(const Database &db) {
    long long id = 0;
    const std::string largest = std::string("SELECT coalesce(max(ID), 0) FROM ") + schema::kPbook.name;
    db.exec(
        largest.c_str(),
        [](void *arg, int n, char **values, char **) {
            *static_cast<long long *>(arg) = n > 0 && values[0] ? std::atoll(values[0]) : 0;
            return 0;
        },
        &id, "the phonebook could not be read");
    return static_cast<int>(id);
}

// What the script printed, and the first failure of a statement it met, said for a user ("" for
// none): a check that fails because the disk is full says so.
struct ScriptRun {
    std::string printed;
    std::string cause;
};

// Runs the script on the file, or on a copy of it in memory. In place it runs in one
// transaction, which waits for another process's lock once, as every command does, and which
// removes the samples the script added: it is stored when every statement of the script went
// well, and rolled back (the file as it was) when one failed.
ScriptRun run_script(const SelftestOptions &o, bool trace) {
    const Database db(o.file, kAllTables, o.in_place ? Database::Access::kWrite : Database::Access::kCopy, trace);
    Transaction transaction(db, "BEGIN IMMEDIATE", "the self-test could not begin");
    const int before = largest_entry_id(db);
    db.check();
    ScriptRun run;
    {
        LibraryOutput output = db.quiet();
        lia_TestDBStart();
        run.printed = output.stop();
    }
    const std::vector<std::string> errors = error_lines(run.printed);
    if (!errors.empty()) run.cause = explain_message(o.file, errors.front(), false);
    if (!o.in_place || !errors.empty()) {
        transaction.rollback("the self-test could not be undone");
        return run;
    }
    // The samples are the entries with ids above those of before; they go again.
    const std::string remove =
        std::string("DELETE FROM ") + schema::kPbook.name + " WHERE ID > " + std::to_string(before);
    db.exec(remove.c_str(), nullptr, nullptr, "the self-test's samples could not be removed");
    transaction.commit("the self-test's changes could not be stored");
    return run;
}

int selftest(const SelftestOptions &o, const Globals &g) {
    if (o.in_place) {
        try {
            const Database file(o.file, kAllTables, Database::Access::kWrite, g.trace);  // asked of a usable file only
        } catch (const Failure &e) {
            throw Failure(std::string(e.what()) + "; nothing was changed", e.code());
        }
        confirm("the self-test on " + o.file + " itself empties the phonebooks of handsets 1 and 2", o.yes);
    }
    ScriptRun run;
    try {
        run = run_script(o, g.trace);
    } catch (const Failure &e) {
        if (!o.in_place) throw;
        throw Failure(std::string(e.what()) + "; nothing was changed", e.code());
    }
    const std::string &printed = run.printed;
    if (printed.find("++++ ") == std::string::npos && printed.find("---- ") == std::string::npos)
        throw Failure("the self-test printed no verdict; it runs once per process and on a database with a phonebook");
    int passed = 0, designed = 0, failed = 0;
    for (const Verdict &v : verdicts_of(printed)) {
        const std::string why = v.passed ? "" : by_design(v);
        if (v.passed) {
            ++passed;
            say(v.line);
        } else if (!why.empty()) {
            ++designed;
            say(v.line + "  (fails by design: " + why + ")");
        } else {
            ++failed;
            say(v.line + "  (FAILED)");
        }
    }
    say("liactl: self-test " +
        std::string(o.in_place ? "on " + o.file + (run.cause.empty() ? " (samples removed)" : "")
                               : "on a copy of " + o.file) +
        ": " + std::to_string(passed + designed + failed) + " checks, " + std::to_string(passed) + " passed, " +
        std::to_string(designed) + " failed by design, " + std::to_string(failed) + " failed" +
        (run.cause.empty() ? ""
                           : "; its statements failed: " + run.cause + (o.in_place ? "; nothing was changed" : "")));
    return failed == 0 && run.cause.empty() ? 0 : 1;
}

}  // namespace

void add_selftest_command(CLI::App &parent, const Globals &globals, Run &run) {
    auto o = std::make_shared<SelftestOptions>();
    auto *cmd = parent.add_subcommand("selftest", "run the library's phonebook self-test on a copy");
    add_file_argument(*cmd, o->file);
    auto *in_place = cmd->add_flag("--in-place", o->in_place, "run on the file itself, not on a copy");
    cmd->add_flag("--yes", o->yes, "with --in-place: run without asking")->needs(in_place);
    cmd->footer("The test empties the phonebooks of handsets 1 and 2 and adds sample entries. On\n"
                "a copy the file stays as it was; --in-place runs on the file itself and removes\n"
                "the samples afterwards (the entries it deleted stay deleted), in one\n"
                "transaction: when a statement fails (a full disk) the file stays as it was;\n"
                "it asks first on a terminal, and without one it needs --yes.\n"
                "Some of its checks fail on any database, by the script's own making: the\n"
                "packing check that expects every sample's last name to have 6 bytes (it fails\n"
                "for the other samples), and the count of handset 2 after an entry was added\n"
                "through handset 1, which only handset 1 sees. Each line says which; exit 0\n"
                "when only those fail, 1 when any other check fails.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return selftest(*o, globals); }; });
}

}  // namespace liactl
