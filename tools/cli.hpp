// cli.hpp - liactl's command line: the command tree with the global options, the help
// command, the exit codes, and the hidden options that write the manual page and the bash
// completion from the tree's own texts.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "command.hpp"

namespace liactl {

// What the exit codes mean: the one place that says it, shown by --help and the manual page.
inline constexpr const char *kExitCodes =
    "Exit status:\n"
    "  0  done (check: the file is usable; selftest: only the checks that fail by design failed)\n"
    "  1  failed: the file is missing, damaged, locked by another process or read-only, the\n"
    "     library refused the change, a check found a problem, an import left contacts out,\n"
    "     or a change that was asked for on the terminal was not confirmed\n"
    "  2  bad arguments: an unknown command or option, a value refused (one line names the\n"
    "     argument and the rule), or a change that cannot be undone without --yes and with\n"
    "     no terminal to ask on";

// The footer of every command's help, before the exit codes.
inline constexpr const char *kHelpFooter =
    "Global options (--trace, --color, --latin1, --lossy) may stand before or after the\n"
    "command. Every command has --help; liactl help COMMAND says the same, and the manual\n"
    "page (man liactl) says it all.";

// "liactl 1.0.0 (library libdectlia.so.1, SQLite 3.x.y)"
std::string version_text();

class CommandLine {
public:
    explicit CommandLine(const std::string &program);
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // Parses the arguments and runs the command they name; returns the exit code. An unknown
    // first word, an error of the arguments (exit 2), --help and --version end here.
    int run(int argc, char **argv);

private:
    void add_global_options();
    void add_help_command();
    void add_manual_options();
    // liactl help [COMMAND...]: the help of the command named word by word.
    int help(const std::vector<std::string> &words);
    // The deepest command that was being parsed, for the hint after an error.
    std::string command_path();
    // The first word that is no option, when it names no command; "" otherwise.
    std::string unknown_command(int argc, char **argv);

    CLI::App app_{"liactl: see and change what handsets get from a management database", "liactl"};
    Globals globals_;
    Run run_;
    std::vector<std::string> help_path_;
};

}  // namespace liactl
