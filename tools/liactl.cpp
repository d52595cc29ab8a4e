// liactl - a host of the library for integrators and testers: creates and checks management
// databases, shows every list as a handset gets it, acts as a handset or the DECT stack would,
// runs the library's self-test and sets up a demo installation.
//
// Uses the library only through its public header, as the DECT stack does. Every failure ends
// in one line "liactl: ..." on standard error and a non-zero exit: 2 for bad arguments, 1 for
// everything else.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "dectlia.h"
#include "liactl.hpp"

namespace liactl {

namespace {

int init(const std::string &path, bool defaults) {
    create_database(path);
    say("liactl: created " + path);
    if (defaults) write_defaults(path);
    return 0;
}

int check(const std::string &path) {
    if (!exists(path)) throw Failure(path + " does not exist");
    int problems = 0;
    {
        Database db(path, {});
        for (const TableVerdict &verdict : check_tables(kAllTables)) {
            if (verdict.problems.empty()) say(verdict.table + ": ok");
            for (const std::string &problem : verdict.problems) say(verdict.table + ": " + problem);
            if (!verdict.problems.empty()) ++problems;
        }
    }
    if (problems) {
        say("liactl: " + path + " has " + std::to_string(problems) + " table" + (problems == 1 ? "" : "s") +
            " that the library cannot use");
        return 1;
    }
    say("liactl: " + path + " is a usable management database");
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

// The command line: subcommands, their options, and what each runs.
struct Cli {
    CLI::App app{"liactl: see and change what handsets get from a management database", "liactl"};
    std::function<int()> run;

    ShowOptions show;
    CallOptions call;
    EntryOptions entry;
    DeviceOptions device;
    std::string file, list, dir = "demo", color = "auto";
    int position = 0;
    bool flag = false;

    Cli() {
        app.require_subcommand(1);
        app.footer("Every command has --help. Exit: 0 done, 1 failed, 2 bad arguments.");

        auto *init_cmd = app.add_subcommand("init", "create a management database (never overwrites)");
        init_cmd->add_option("FILE", file, "the database file to create")->required();
        init_cmd->add_flag("--defaults", flag, "also write the default rows (see below)");
        init_cmd->footer("--defaults writes the default in-home installation, the four app slots and\n"
                         "the accounts admin and user through the library's own resets; their\n"
                         "passwords are the settings DECTLIA_ADMIN_PASSWORD and DECTLIA_USER_PASSWORD.");
        init_cmd->callback([this] { run = [this] { return init(file, flag); }; });

        auto *check_cmd = app.add_subcommand("check", "check the tables and their column order");
        check_cmd->add_option("FILE", file, "the database file")->required();
        check_cmd->callback([this] { run = [this] { return check(file); }; });

        add_show();
        add_calls();
        add_phonebook();
        add_device();

        auto *test_cmd = app.add_subcommand("selftest", "run the library's phonebook self-test on a copy");
        test_cmd->add_option("FILE", file, "the database file")->required();
        test_cmd->add_flag("--in-place", flag, "run on the file itself, not on a copy");
        test_cmd->footer("The test changes the phonebooks of handsets 1 and 2. Its verdict lines and\n"
                         "their count are the result; the exit is 0 whenever the test ran.");
        test_cmd->callback([this] { run = [this] { return selftest(file, flag); }; });

        auto *demo_cmd = app.add_subcommand("demo", "make a demo installation, show it as handset 1");
        demo_cmd->add_option("DIR", dir, "folder for the database and pictures")->capture_default_str();
        add_color(demo_cmd, color);
        demo_cmd->callback([this] { run = [this] { return demo(dir, color); }; });

        for (CLI::App *sub : app.get_subcommands({})) add_trace(sub);
    }

    static void add_color(CLI::App *cmd, std::string &color) {
        cmd->add_option("--color", color, "colours on a terminal (auto), always, never")
            ->check(CLI::IsMember({"auto", "always", "never"}))
            ->capture_default_str();
    }

    static void add_trace(CLI::App *cmd) {
        cmd->add_flag("--trace", g_trace, "show the library's own lines on standard error");
        for (CLI::App *sub : cmd->get_subcommands({})) add_trace(sub);
    }

    void add_handset(CLI::App *cmd, int &handset) {
        cmd->add_option("--handset", handset, "the handset, 1 to 8")->check(CLI::Range(1, 8))->capture_default_str();
    }

    void add_show() {
        auto *cmd = app.add_subcommand("show", "read a list as a handset gets it, decoded");
        cmd->add_option("FILE", show.file, "the database file")->required();
        cmd->add_option("LIST", show.list, "the list to read (see below)")
            ->required()
            ->check(CLI::IsMember(list_choices()).description(""));
        add_handset(cmd, show.handset);
        cmd->add_option("--from", show.from, "first position of the window")->check(CLI::Range(1, 65535))->capture_default_str();
        cmd->add_option("--to", show.to, "last position (default: the end)")
            ->check(CLI::Range(1, 65535));
        cmd->add_option("--selector", show.selector, "doors, switches: 1 adds the last door, lights")
            ->capture_default_str();
        auto *json = cmd->add_flag("--json", show.json, "JSON instead of the table");
        cmd->add_flag("--raw", show.raw, "add the bytes of every record in hex");
        cmd->add_flag("--screen", show.screen, "draw the window as a handset's display")->excludes(json);
        cmd->add_flag("--mark-read", show.mark_read, "leave the shown calls marked as read");
        cmd->add_option("--pictures", show.pictures, "picture folder (else DECTLIA_PIC_STORAGE)");
        add_color(cmd, show.color);
        cmd->footer(lists_footer() +
                    "\nA caller-list read marks its calls as read; show undoes that unless --mark-read\n"
                    "is given. Pictures are read from DECTLIA_PIC_STORAGE or /data/pic_storage.");
        cmd->callback([this] {
            if (show.to && *show.to < show.from) throw CLI::ValidationError("--to", "must not be below --from");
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
        add->add_option("--number", call.number, "number; for a door call its extension")
            ->required();
        add->add_option("--device", call.device, "device text (door calls: name or dontcare)");
        add->add_option("--at", call.at, "\"YYYY-MM-DD HH:MM\" local, or @UNIXTIME (now)");
        add->add_flag("--read", call.read, "store the call as already read");
        add->callback([this] { run = [this] { return calls_add(call); }; });

        auto *del = cmd->add_subcommand("delete", "delete a call by position, or a whole list");
        del->add_option("FILE", file, "the database file")->required();
        del->add_option("LIST", list, "all, missed, outgoing, accepted or door")
            ->required()
            ->check(CLI::IsMember({"all", "missed", "outgoing", "accepted", "door"}));
        auto *pos = del->add_option("POSITION", position, "position in the list, 1 the newest")
                        ->check(CLI::Range(1, 65535));
        auto *all = del->add_flag("--all", flag, "delete every call of the list")->excludes(pos);
        del->callback([this, pos, all] {
            if (pos->count() == 0 && all->count() == 0) throw CLI::ValidationError("POSITION", "give a position or --all");
            run = [this] { return calls_delete(file, list, position, flag); };
        });
    }

    void add_entry_fields(CLI::App *cmd) {
        cmd->add_option("--last", entry.last, "last name");
        cmd->add_option("--first", entry.first, "first name");
        cmd->add_option("--home", entry.home, "home number");
        cmd->add_option("--office", entry.office, "office number");
        cmd->add_option("--mobile", entry.mobile, "mobile number");
    }

    CLI::App *entry_command(CLI::App *parent, const char *name, const char *help, bool positioned) {
        auto *cmd = parent->add_subcommand(name, help);
        cmd->add_option("FILE", entry.file, "the database file")->required();
        if (positioned)
            cmd->add_option("POSITION", entry.position, "position in the handset's list")
                ->required()
                ->check(CLI::Range(1, 255));
        add_handset(cmd, entry.handset);
        return cmd;
    }

    void add_phonebook() {
        auto *cmd = app.add_subcommand("phonebook", "add, edit, share, delete entries as a handset");
        cmd->alias("pb");
        cmd->require_subcommand(1);
        auto *add = entry_command(cmd, "add", "add an entry on a handset", false);
        add_entry_fields(add);
        add->callback([this] { run = [this] { return pbook_add(entry); }; });
        auto *edit = entry_command(cmd, "edit", "change the given fields of an entry", true);
        add_entry_fields(edit);
        edit->callback([this] { run = [this] { return pbook_edit(entry); }; });
        auto *share = entry_command(cmd, "share", "let other handsets see an entry", true);
        share->add_option("--with", entry.with, "handsets as digits, for example 23")->required();
        share->callback([this] { run = [this] { return pbook_share(entry); }; });
        auto *del = entry_command(cmd, "delete", "delete an entry (other handsets keep it)", true);
        del->callback([this] { run = [this] { return pbook_delete(entry); }; });
    }

    CLI::App *device_command(CLI::App *parent, const char *name, const char *help) {
        auto *cmd = parent->add_subcommand(name, help);
        cmd->add_option("FILE", device.file, "the database file")->required();
        cmd->add_option("ID", device.id, "the device's ID, its handset number")
            ->required()
            ->check(CLI::Range(1, 255));
        return cmd;
    }

    void add_device() {
        auto *cmd = app.add_subcommand("device", "add, rename, remove DECT devices");
        cmd->alias("dev");
        cmd->require_subcommand(1);
        auto *add = device_command(cmd, "add", "register a DECT device");
        add->add_option("--ipei", device.ipei, "IPEI, ten hexadecimal digits")->required();
        add->add_option("--type", device.type, "device type")->capture_default_str();
        add->add_option("--model", device.model, "model code")->capture_default_str();
        add->add_option("--name", device.name, "name (default: the library's \"$1 ID\")");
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

}  // namespace liactl

int main(int argc, char **argv) {
    using namespace liactl;
    try {
        Cli cli;
        // A first word that names no command is said as such (CLI11 would ask for a command).
        if (argc > 1 && argv[1][0] != '-') {
            const auto commands = cli.app.get_subcommands({});
            if (std::none_of(commands.begin(), commands.end(), [&](CLI::App *c) { return c->check_name(argv[1]); })) {
                std::fprintf(stderr, "liactl: there is no command %s (see liactl --help)\n", argv[1]);
                return 2;
            }
        }
        try {
            cli.app.parse(argc, argv);
        } catch (const CLI::ParseError &e) {
            if (e.get_exit_code() == 0) return cli.app.exit(e);  // --help
            std::fprintf(stderr, "liactl: %s (see %s --help)\n", e.what(), command_path(cli.app).c_str());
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
