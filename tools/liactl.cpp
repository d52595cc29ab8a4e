// liactl - a host of the library for integrators and testers: creates and checks management
// databases, shows every list as a handset gets it, acts as a handset or the DECT stack would,
// brings phonebooks in and out as vCard or CSV, runs the library's self-test and sets up a demo
// installation.
//
// Uses the library through its public header, as the DECT stack does (and SQLite's own calls on
// the exported connection for its error state and version). Every failure ends in one line
// "liactl: ..." on standard error and a non-zero exit; the exit codes are kExitCodes below.
#include <CLI/CLI.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dectlia.h"
#include "input.hpp"
#include "liactl.hpp"
#include "manual.hpp"

namespace liactl {

namespace {

int init(const std::string &path, bool defaults) {
    if (path.empty()) throw Failure("FILE: must not be empty", 2);
    create_database(path);
    say("liactl: created " + path);
    if (defaults) write_defaults(path);
    return 0;
}

std::string lists_footer() {
    std::string text = "Lists:\n";
    for (const auto &[name, help] : list_names()) {
        text += "  " + name + std::string(name.size() < 11 ? 11 - name.size() : 1, ' ') + help + "\n";
    }
    return text;
}

std::vector<std::string> list_choices() {
    std::vector<std::string> names;
    for (const auto &entry : list_names()) names.push_back(entry.first);
    return names;
}

// A whole number within [low, high]: "not a number: abc", "out of range 1 to 8: 9".
CLI::Validator number_in(long long low, long long high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string &text) -> std::string {
            const bool negative = text.size() > 1 && text[0] == '-' && whole_number(text.substr(1));
            if (negative) return "out of range " + range + ": " + text;
            const auto value = whole_number(text);
            if (!value) return "not a number: " + text;
            if (*value < low || *value > high) return "out of range " + range + ": " + text;
            return "";
        },
        "", "number_in");
}

// The command line: subcommands, their options, and what each runs.
struct Cli {
    CLI::App app{"liactl: see and change what handsets get from a management database", "liactl"};
    std::function<int()> run;

    ShowOptions show;
    CallOptions call;
    EntryOptions entry;
    DeviceOptions device;
    TransferOptions transfer;
    std::string file, list, dir = "demo", color = "auto";
    std::vector<std::string> help_path;
    int position = 0;
    bool flag = false;

    Cli() {
        // Global flags are taken before or after the command: subcommands hand what they do not
        // know on to the top.
        app.fallthrough();
        app.require_subcommand(1);
        app.set_version_flag("--version", version_text(), "the project version, the library's SONAME and SQLite's version");
        app.add_flag("--trace", g_trace, "show the library's own lines on standard error");
        app.add_option("--color", color, "colours on a terminal (auto), always, never")
            ->check(CLI::IsMember({"auto", "always", "never"}))
            ->capture_default_str();
        app.add_flag("--latin1", g_latin1, "texts given are Latin-1 bytes, not UTF-8");
        app.add_flag("--lossy", g_lossy, "leave out characters Latin-9 lacks (with a warning) instead of refusing");
        app.footer("Global options may stand before or after the command. Every command has --help;\n"
                   "liactl help COMMAND says the same.\n\n" +
                   std::string(kTextRules) + "\n\n" + std::string(kExitCodes));

        auto *help_cmd = app.add_subcommand("help", "say how to use a command: liactl help phonebook add");
        help_cmd->add_option("COMMAND", help_path, "the command, its words one by one");
        help_cmd->callback([this] { run = [this] { return help(help_path); }; });

        auto *init_cmd = app.add_subcommand("init", "create a management database (never overwrites)");
        init_cmd->add_option("FILE", file, "the database file to create")->required();
        init_cmd->add_flag("--defaults", flag, "also write the default rows (see below)");
        init_cmd->footer("--defaults writes the default in-home installation, the four app slots and\n"
                         "the accounts admin and user through the library's own resets; their\n"
                         "passwords are the settings DECTLIA_ADMIN_PASSWORD and DECTLIA_USER_PASSWORD.");
        init_cmd->callback([this] { run = [this] { return init(file, flag); }; });

        auto *check_cmd = app.add_subcommand("check", "check a database: integrity, tables, locks");
        check_cmd->add_option("FILE", file, "the database file")->required();
        check_cmd->add_flag("--full", flag, "the complete integrity check (every row and index), not the quick one");
        check_cmd->footer("Runs SQLite's quick check (or with --full its integrity check) and names each\n"
                          "problem once, checks that every table has the columns of the plain schema in its\n"
                          "order (the reads find theirs by name; the default app slots and accounts are\n"
                          "written by position), and says when another process holds a lock on the file.\n"
                          "Exit 0 when the library can use the file, 1 when it is damaged or a table is not\n"
                          "as the library expects.");
        check_cmd->callback([this] { run = [this] { return check(file, flag); }; });

        add_show();
        add_calls();
        add_phonebook();
        add_device();

        auto *test_cmd = app.add_subcommand("selftest", "run the library's phonebook self-test on a copy");
        test_cmd->add_option("FILE", file, "the database file")->required();
        test_cmd->add_flag("--in-place", flag, "run on the file itself, not on a copy");
        test_cmd->footer("The test empties the phonebooks of handsets 1 and 2 and adds sample entries. On\n"
                         "a copy the file stays as it was; --in-place runs on the file itself and removes\n"
                         "the samples afterwards (the entries it deleted stay deleted).\n"
                         "Some of its checks fail on any database, by the script's own making: the\n"
                         "packing check that expects every sample's last name to have 6 bytes (it fails\n"
                         "for the other samples), and the count of handset 2 after an entry was added\n"
                         "through handset 1, which only handset 1 sees. Each line says which; exit 0\n"
                         "when only those fail, 1 when any other check fails.");
        test_cmd->callback([this] { run = [this] { return selftest(file, flag); }; });

        auto *demo_cmd = app.add_subcommand("demo", "make a demo installation, show it as handset 1");
        demo_cmd->add_option("DIR", dir, "folder for the database and pictures")->capture_default_str();
        demo_cmd->callback([this] { run = [this] { return demo(dir, color); }; });

        // Generated at build time: the manual page and the bash completion, from these texts.
        auto *man = app.add_flag_callback("--manpage", [this] { print_manpage(app); throw CLI::Success(); });
        man->group("");
        auto *completion = app.add_flag_callback("--bash-completion", [this] { print_completion(app); throw CLI::Success(); });
        completion->group("");
    }

    int help(const std::vector<std::string> &words) {
        CLI::App *cmd = &app;
        std::string path = "liactl", above;
        for (const std::string &word : words) {
            CLI::App *next = nullptr;
            for (CLI::App *sub : cmd->get_subcommands({}))
                if (sub->check_name(word)) next = sub;
            if (next == nullptr) throw Failure("there is no command " + word + " in " + path + " (see " + path + " --help)", 2);
            above = path;
            path += " " + next->get_name();
            cmd = next;
        }
        // The top's own help: App::help() would show the help of the parsed "help" command.
        const std::string text = cmd == &app ? app.get_formatter()->make_help(&app, "liactl", CLI::AppFormatMode::Normal)
                                             : cmd->help(above);
        std::fputs(text.c_str(), stdout);
        return 0;
    }

    void add_handset(CLI::App *cmd, int &handset) {
        cmd->add_option("--handset", handset, "the handset, 1 to 8")->check(number_in(1, 8))->capture_default_str();
    }

    void add_show() {
        auto *cmd = app.add_subcommand("show", "read a list as a handset gets it, decoded");
        cmd->add_option("FILE", show.file, "the database file")->required();
        cmd->add_option("LIST", show.list, "the list to read (see below)")
            ->required()
            ->check(CLI::IsMember(list_choices()).description(""));
        add_handset(cmd, show.handset);
        cmd->add_option("--from", show.from, "first position of the window")->check(number_in(1, 65535))->capture_default_str();
        cmd->add_option("--to", show.to, "last position (default: the end)")->check(number_in(1, 65535));
        cmd->add_option("--selector", show.selector, "doors, switches: 1 adds the last door, lights")
            ->check(number_in(0, 255))
            ->capture_default_str();
        auto *json = cmd->add_flag("--json", show.json, "JSON instead of the table (dates in RFC 3339)");
        cmd->add_flag("--raw", show.raw, "add the bytes of every record in hex; stored names as they are");
        cmd->add_flag("--screen", show.screen, "draw the window as a handset's display")->excludes(json);
        cmd->add_flag("--mark-read", show.mark_read, "leave the shown calls marked as read (writes the file)");
        cmd->add_option("--pictures", show.pictures, "picture folder (else DECTLIA_PIC_STORAGE)");
        cmd->footer(lists_footer() +
                    "\nA caller-list read marks its calls as read; show undoes that unless --mark-read\n"
                    "is given. Calls of type 5 (a further missed-call type) have no list of their\n"
                    "own: they show in all calls as \"missed (5)\", never in missed calls. A new\n"
                    "DECT device's stored name \"$1 N\" shows as \"Handset N\" (--raw: as stored).\n"
                    "Pictures are read from DECTLIA_PIC_STORAGE or /data/pic_storage.");
        cmd->callback([this] {
            if (show.to && *show.to < show.from) throw CLI::ValidationError("--to", "must not be below --from");
            show.color = color;
            run = [this] { return liactl::show(show); };
        });
    }

    void add_calls() {
        auto *cmd = app.add_subcommand("calls", "store and delete calls as the DECT stack does");
        cmd->require_subcommand(1);
        auto *add = cmd->add_subcommand("add", "store a call");
        add->add_option("FILE", call.file, "the database file")->required();
        add->add_option("--type", call.type, "missed, outgoing, accepted, door or 5")
            ->check(CLI::IsMember({"missed", "outgoing", "accepted", "door", "5"}))
            ->capture_default_str();
        add->add_option("--number", call.number, "number (dial characters); for a door call its extension")
            ->required();
        add->add_option("--device", call.device, "device text (door calls: name or dontcare)");
        add->add_option("--at", call.at,
                        "\"YYYY-MM-DD HH:MM[:SS]\" local, or @UNIXTIME (now); 1970-01-01 00:00:00 to "
                        "2106-02-07 06:28:15 UTC");
        add->add_flag("--read", call.read, "store the call as already read");
        add->callback([this] { run = [this] { return calls_add(call); }; });

        auto *del = cmd->add_subcommand("delete", "delete a call by position, or a whole list");
        del->add_option("FILE", file, "the database file")->required();
        del->add_option("LIST", list, "all, missed, outgoing, accepted or door")
            ->required()
            ->check(CLI::IsMember({"all", "missed", "outgoing", "accepted", "door"}));
        auto *pos = del->add_option("POSITION", position, "position in the list, 1 the newest")
                        ->check(number_in(1, 65535));
        auto *all = del->add_flag("--all", flag, "delete every call of the list")->excludes(pos);
        del->callback([this, pos, all] {
            if (pos->count() == 0 && all->count() == 0) throw CLI::ValidationError("POSITION", "give a position or --all");
            run = [this] { return calls_delete(file, list, position, flag); };
        });
    }

    void add_entry_fields(CLI::App *cmd, const char *limits) {
        cmd->add_option("--last", entry.last, "last name");
        cmd->add_option("--first", entry.first, "first name");
        cmd->add_option("--home", entry.home, "home number");
        cmd->add_option("--office", entry.office, "office number");
        cmd->add_option("--mobile", entry.mobile, "mobile number");
        cmd->footer(std::string(limits) + "\n\n" + kTextRules);
    }

    CLI::App *entry_command(CLI::App *parent, const char *name, const char *help, bool positioned) {
        auto *cmd = parent->add_subcommand(name, help);
        cmd->add_option("FILE", entry.file, "the database file")->required();
        if (positioned)
            cmd->add_option("POSITION", entry.position, "position in the handset's list")
                ->required()
                ->check(number_in(1, 255));
        add_handset(cmd, entry.handset);
        return cmd;
    }

    void add_phonebook() {
        auto *cmd = app.add_subcommand("phonebook", "add, edit, share, delete entries as a handset; import, export");
        cmd->alias("pb");
        cmd->require_subcommand(1);
        auto *add = entry_command(cmd, "add", "add an entry on a handset", false);
        add_entry_fields(add, "Names, home and office numbers take at most 29 characters, mobile numbers 49;\n"
                              "a longer text is refused, never cut. Numbers hold 0-9 * # and a leading +.\n"
                              "An entry needs a name or a number. The phonebook holds 200 entries in all:\n"
                              "ids are shared by all handsets.");
        add->callback([this] { run = [this] { return pbook_add(entry); }; });
        auto *edit = entry_command(cmd, "edit", "change the given fields of an entry", true);
        add_entry_fields(edit, "An edit stores at most 18 characters per field; a longer text is refused,\n"
                               "never cut. An empty text clears the field.");
        edit->callback([this] { run = [this] { return pbook_edit(entry); }; });
        auto *share = entry_command(cmd, "share", "let other handsets see an entry", true);
        share->add_option("--with", entry.with, "handsets as digits, for example 23")->required();
        share->callback([this] { run = [this] { return pbook_share(entry); }; });
        auto *del = entry_command(cmd, "delete", "delete an entry (other handsets keep it)", true);
        del->callback([this] { run = [this] { return pbook_delete(entry); }; });
        add_transfer(cmd);
    }

    void add_transfer(CLI::App *parent) {
        auto *out = parent->add_subcommand("export", "write a handset's phonebook as vCard or CSV");
        out->add_option("FILE", transfer.file, "the database file")->required();
        add_handset(out, transfer.handset);
        out->add_option("--format", transfer.format, "vcard (4.0) or csv")
            ->check(CLI::IsMember({"vcard", "csv"}))
            ->capture_default_str();
        out->add_option("-o,--output", transfer.output, "the file to write (default: standard output)");
        out->footer("CSV: a header line Last name,First name,Home,Office,Mobile, fields quoted as\n"
                    "RFC 4180 says. vCard 4.0: N, FN and one TEL per number (TYPE=home, work, cell),\n"
                    "lines folded at 75 bytes.");
        out->callback([this] { run = [this] { return pbook_export(transfer); }; });

        auto *in = parent->add_subcommand("import", "add the contacts of a vCard or CSV file on a handset");
        in->add_option("FILE", transfer.file, "the database file")->required();
        in->add_option("IN", transfer.input, "the contacts file (- for standard input)")->required();
        add_handset(in, transfer.handset);
        in->add_option("--share-with", transfer.share_with, "also show the new entries on these handsets, e.g. 23");
        in->add_flag("--dry-run", transfer.dry_run, "say what would be stored and what not; change nothing");
        in->footer("Reads vCard 2.1, 3.0 and 4.0 (folded lines, escapes, quoted-printable, CHARSET)\n"
                   "or CSV with a header line (the format is told by the content). Every contact is\n"
                   "added through the library as a handset adds it; one that cannot be stored as it\n"
                   "is (no name, no number, characters Latin-9 lacks, a text too long, a number\n"
                   "with other than dial characters, a full phonebook) is reported with its line\n"
                   "and left out. A vCard's fourth number and beyond, and numbers of other types\n"
                   "than home, work and cell beyond the free fields, are reported too.\n"
                   "Exit 0 when every contact was stored (would be, with --dry-run), else 1.");
        in->callback([this] { run = [this] { return pbook_import(transfer); }; });
    }

    CLI::App *device_command(CLI::App *parent, const char *name, const char *help) {
        auto *cmd = parent->add_subcommand(name, help);
        cmd->add_option("FILE", device.file, "the database file")->required();
        cmd->add_option("ID", device.id, "the device's ID, its handset number")
            ->required()
            ->check(number_in(1, 255));
        return cmd;
    }

    void add_device() {
        auto *cmd = app.add_subcommand("device", "add, rename, remove DECT devices");
        cmd->alias("dev");
        cmd->require_subcommand(1);
        auto *add = device_command(cmd, "add", "register a DECT device");
        add->add_option("--ipei", device.ipei, "IPEI, ten hexadecimal digits, not yet registered")->required();
        add->add_option("--type", device.type, "device type, 0 to 255")->check(number_in(0, 255))->capture_default_str();
        add->add_option("--model", device.model, "model code, 0 to 255")->check(number_in(0, 255))->capture_default_str();
        add->add_option("--name", device.name, "name (default: the library's \"$1 ID\", shown as Handset ID)");
        add->callback([this] { run = [this] { return device_add(device); }; });
        auto *rename = device_command(cmd, "rename", "give a DECT device a new name");
        rename->add_option("NAME", device.name, "the new name")->required();
        rename->callback([this] { run = [this] { return device_rename(device); }; });
        auto *remove = device_command(cmd, "remove", "remove a DECT device");
        remove->callback([this] { run = [this] { return device_remove(device); }; });
    }
};

// The deepest command that was being parsed, for the hint after an error.
std::string command_path(CLI::App &app) {
    std::string path = "liactl";
    for (CLI::App *cmd = &app;;) {
        const auto parsed = cmd->get_subcommands();
        if (parsed.empty()) return path;
        cmd = parsed.front();
        path += " " + cmd->get_name();
    }
}

}  // namespace

std::string version_text() {
    return std::string("liactl ") + LIACTL_VERSION + " (library " + LIACTL_SONAME + ", SQLite " + sqlite3_libversion() +
           ")";
}

}  // namespace liactl

int main(int argc, char **argv) {
    using namespace liactl;
    g_program = argc > 0 ? argv[0] : "liactl";
    try {
        Cli cli;
        // A first word that names no command is said as such (CLI11 would ask for a command).
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (word == "--color") {  // the one global option with a value
                ++i;
                continue;
            }
            if (word.empty() || word[0] == '-') continue;
            const auto commands = cli.app.get_subcommands({});
            if (std::none_of(commands.begin(), commands.end(), [&](CLI::App *c) { return c->check_name(word); })) {
                std::fprintf(stderr, "liactl: there is no command %s (see liactl --help)\n", word.c_str());
                return 2;
            }
            break;
        }
        try {
            cli.app.parse(argc, argv);
        } catch (const CLI::ParseError &e) {
            if (e.get_exit_code() == 0) return cli.app.exit(e);  // --help, --version
            const std::string what = e.what() == std::string("A subcommand is required") ? "give a command" : e.what();
            std::fprintf(stderr, "liactl: %s (see %s --help)\n", what.c_str(), command_path(cli.app).c_str());
            return 2;
        }
        return cli.run ? cli.run() : 2;
    } catch (const Failure &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "liactl: %s\n", e.what());
        return e.code();
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "liactl: %s\n", e.what());
        return 1;
    }
}
