// command.hpp - how a command of liactl joins the command line: the global options it is
// given, the option makers the commands share, and one function per command file that puts
// its commands, their options and their help on the command tree and says what runs when the
// command line names one. Each command's options live beside the command, in its own file.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "arguments.hpp"

namespace liactl {

// The global options; they stand before or after the command.
struct Globals {
    bool trace = false;              // --trace: the library's own lines go to standard error
    std::string color = "auto";      // --color
    TextInput text;                  // --latin1, --lossy
    std::string program = "liactl";  // the name the tool was started by, for a hint to run next
};

// What the parsed command line runs: set by the callback of the command it names.
using Run = std::function<int()>;

// A whole number within [low, high]: "not a number: abc", "out of range 1 to 8: 9".
CLI::Validator number_in(long long low, long long high);
// One of a few values, refused otherwise ("LIST: bogus not in {all,missed,...}"); the choices
// are kept with the check, where the completion finds them (`listed` false: the help leaves
// them out of the option's line).
CLI::Validator one_of(const std::vector<std::string> &choices, bool listed = true);
// The choices of a one_of() check, or the numbers of a number_in() check of fewer than 16,
// from the check's name; nothing for any other check.
std::vector<std::string> choices_of(const CLI::Validator &check);
// The database file, the first argument of most commands.
void add_file_argument(CLI::App &cmd, std::string &file);
// --handset, 1 to 8.
void add_handset_option(CLI::App &cmd, int &handset);

// The commands, each added below `parent` (the top, or "phonebook" for its transfers).
void add_init_command(CLI::App &parent, const Globals &globals, Run &run);
void add_check_command(CLI::App &parent, const Globals &globals, Run &run);
void add_show_command(CLI::App &parent, const Globals &globals, Run &run);
void add_calls_commands(CLI::App &parent, const Globals &globals, Run &run);
void add_phonebook_commands(CLI::App &parent, const Globals &globals, Run &run);
void add_export_command(CLI::App &phonebook, const Globals &globals, Run &run);
void add_import_command(CLI::App &phonebook, const Globals &globals, Run &run);
void add_device_commands(CLI::App &parent, const Globals &globals, Run &run);
void add_selftest_command(CLI::App &parent, const Globals &globals, Run &run);
void add_backup_commands(CLI::App &parent, const Globals &globals, Run &run);
void add_demo_command(CLI::App &parent, const Globals &globals, Run &run);

}  // namespace liactl
