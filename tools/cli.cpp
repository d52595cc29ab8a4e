// cli.cpp - the command tree: global options, the help command, the hidden options of the
// manual page and the completion, each command added by its own file, and the option makers
// the commands share.
#include "cli.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "input.hpp"
#include "manual.hpp"
#include "report.hpp"

namespace liactl {

std::string version_text() {
    return std::string("liactl ") + LIACTL_VERSION + " (library " + LIACTL_SONAME + ", SQLite " + sqlite3_libversion() +
           ")";
}

namespace {

// A one_of() check is named by this and its choices, blank-separated; a number_in() check by
// this and its bounds.
constexpr std::string_view kOneOf = "one of: ";
constexpr std::string_view kNumberIn = "number in: ";

}  // namespace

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
        "", std::string(kNumberIn) + std::to_string(low) + " " + std::to_string(high));
}

CLI::Validator one_of(const std::vector<std::string> &choices, bool listed) {
    std::string name(kOneOf);
    for (std::size_t i = 0; i < choices.size(); ++i) name += (i ? " " : "") + choices[i];
    CLI::Validator check = CLI::IsMember(choices).name(name);
    if (!listed) check.description("");
    return check;
}

std::vector<std::string> choices_of(const CLI::Validator &check) {
    const std::string name = check.get_name();
    std::vector<std::string> choices;
    if (name.rfind(kNumberIn, 0) == 0) {
        // A few numbers are choices too: 1 to 8 for a handset.
        const std::size_t blank = name.find(' ', kNumberIn.size());
        const auto low = whole_number(std::string_view(name).substr(kNumberIn.size(), blank - kNumberIn.size()));
        const auto high = whole_number(std::string_view(name).substr(blank + 1));
        if (low && high && *high - *low < 16)
            for (long long n = *low; n <= *high; ++n) choices.push_back(std::to_string(n));
        return choices;
    }
    if (name.rfind(kOneOf, 0) != 0) return {};
    std::size_t at = kOneOf.size();
    while (at < name.size()) {
        const std::size_t blank = std::min(name.find(' ', at), name.size());
        choices.push_back(name.substr(at, blank - at));
        at = blank + 1;
    }
    return choices;
}

void add_file_argument(CLI::App &cmd, std::string &file) {
    cmd.add_option("FILE", file, "the database file")->required();
}

void add_handset_option(CLI::App &cmd, int &handset) {
    cmd.add_option("--handset", handset, "the handset, 1 to 8")->check(number_in(1, 8))->capture_default_str();
}

namespace {

// The help of every command ends with the same footer, after the command's own.
class Help : public CLI::Formatter {
public:
    std::string make_footer(const CLI::App *app) const override {
        std::string footer = app->get_footer();
        if (!footer.empty()) footer += "\n\n";
        return footer + kHelpFooter + "\n\n" + kExitCodes + "\n";
    }
};

}  // namespace

CommandLine::CommandLine(const std::string &program) {
    globals_.program = program;
    add_global_options();
    add_help_command();
    add_init_command(app_, globals_, run_);
    add_check_command(app_, globals_, run_);
    add_show_command(app_, globals_, run_);
    add_calls_commands(app_, globals_, run_);
    add_phonebook_commands(app_, globals_, run_);
    add_device_commands(app_, globals_, run_);
    add_selftest_command(app_, globals_, run_);
    add_backup_commands(app_, globals_, run_);
    add_demo_command(app_, globals_, run_);
    add_manual_options();
    // Set last: a command added after it would take it as its own footer.
    app_.footer(kTextRules);
}

void CommandLine::add_global_options() {
    // Global flags are taken before or after the command: subcommands hand what they do not
    // know on to the top.
    app_.fallthrough();
    app_.require_subcommand(1);
    app_.formatter(std::make_shared<Help>());  // taken on by every command added after it
    app_.set_version_flag("--version", version_text(),
                          "the project version, the library's SONAME and SQLite's version");
    app_.add_flag("--trace", globals_.trace, "show the library's own lines on standard error");
    app_.add_option("--color", globals_.color, "colours on a terminal: auto, always or never")
        ->check(one_of({"auto", "always", "never"}))
        ->capture_default_str();
    app_.add_flag("--latin1", globals_.text.latin1, "texts given are Latin-1 bytes, not UTF-8");
    app_.add_flag("--lossy", globals_.text.lossy,
                  "leave out characters Latin-9 lacks (with a warning) instead of refusing");
}

void CommandLine::add_help_command() {
    auto *cmd = app_.add_subcommand("help", "say how to use a command: liactl help phonebook add");
    cmd->add_option("COMMAND", help_path_, "the command, its words one by one");
    cmd->callback([this] { run_ = [this] { return help(help_path_); }; });
}

void CommandLine::add_manual_options() {
    // Written at build time: the manual page and the bash completion, from these texts.
    auto *man = app_.add_flag_callback("--manpage", [this] {
        print_manpage(app_);
        throw CLI::Success();
    });
    man->group("");
    auto *completion = app_.add_flag_callback("--bash-completion", [this] {
        print_completion(app_);
        throw CLI::Success();
    });
    completion->group("");
}

int CommandLine::help(const std::vector<std::string> &words) {
    CLI::App *cmd = &app_;
    std::string path = "liactl", above;
    for (const std::string &word : words) {
        CLI::App *next = nullptr;
        for (CLI::App *sub : cmd->get_subcommands({}))
            if (sub->check_name(word)) next = sub;
        if (next == nullptr)
            throw Failure("there is no command " + word + " in " + path + " (see " + path + " --help)", 2);
        above = path;
        path += " " + next->get_name();
        cmd = next;
    }
    // The top's own help: App::help() would show the help of the parsed "help" command.
    const std::string text =
        cmd == &app_ ? app_.get_formatter()->make_help(&app_, "liactl", CLI::AppFormatMode::Normal) : cmd->help(above);
    std::fputs(text.c_str(), stdout);
    return 0;
}

std::string CommandLine::command_path() {
    std::string path = "liactl";
    for (CLI::App *cmd = &app_;;) {
        const auto parsed = cmd->get_subcommands();
        if (parsed.empty()) return path;
        cmd = parsed.front();
        path += " " + cmd->get_name();
    }
}

std::string CommandLine::unknown_command(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--color") {  // the one global option with a value
            ++i;
            continue;
        }
        if (word.empty() || word[0] == '-') continue;
        const auto commands = app_.get_subcommands({});
        if (std::none_of(commands.begin(), commands.end(), [&](CLI::App *c) { return c->check_name(word); }))
            return word;
        return "";
    }
    return "";
}

int CommandLine::run(int argc, char **argv) {
    // A first word that names no command is said as such (CLI11 would ask for a command).
    if (const std::string word = unknown_command(argc, argv); !word.empty()) {
        std::fprintf(stderr, "liactl: there is no command %s (see liactl --help)\n", word.c_str());
        return 2;
    }
    try {
        app_.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) return app_.exit(e);  // --help, --version
        const std::string what = e.what() == std::string("A subcommand is required") ? "give a command" : e.what();
        std::fprintf(stderr, "liactl: %s (see %s --help)\n", what.c_str(), command_path().c_str());
        return 2;
    }
    return run_ ? run_() : 2;
}

}  // namespace liactl
