// manual.cpp - liactl.1 and the bash completion from the command tree: every command with its
// description, arguments, options and footer, and the exit codes. Run at build time through
// the hidden options --manpage and --bash-completion.
#include "manual.hpp"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "arguments.hpp"
#include "cli.hpp"

namespace liactl {

namespace {

// A text for roff: backslashes doubled, a leading dot or quote protected, hyphens of options
// written as minus signs.
std::string roff(const std::string &text) {
    std::string out;
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        line_start = c == '\n';
    }
    return out;
}

// CLI11 leaves options with an empty group out of its help, and the page and the completion follow
// the same rule.
bool hidden(const CLI::Option *o) { return o->get_group().empty(); }

std::string option_name(const CLI::Option *o) {
    // Asks CLI11 for all names joined by commas, so -o,--out taking a string comes out as
    // "-o,--out TEXT".
    std::string name = o->get_name(false, true);
    if (!o->get_positional() && !o->get_type_name().empty()) name += " " + o->get_type_name();
    return name;
}

std::vector<const CLI::App *> commands(const CLI::App &app) {
    return app.get_subcommands([](const CLI::App *) { return true; });
}

// An option's description, with its default when it has one.
std::string option_text(const CLI::Option *o) {
    std::string text = o->get_description();
    if (!o->get_default_str().empty()) text += " (default: " + o->get_default_str() + ")";
    return text;
}

void page_command(const CLI::App &cmd, const std::string &path, const std::string &above) {
    std::string usage = path;
    for (const CLI::Option *o : cmd.get_options())
        if (o->get_positional())
            usage += std::string(" ") + (o->get_required() ? "" : "[") + o->get_name() + (o->get_required() ? "" : "]");
    if (!commands(cmd).empty())
        usage += " COMMAND";
    else
        usage += " [OPTIONS]";
    std::printf(".SS \"%s\"\n%s\n", roff(usage).c_str(), roff(cmd.get_description()).c_str());
    for (const std::string &alias : cmd.get_aliases())
        std::printf(".br\nAlso: \\fB%s\\fR\n", roff(above + " " + alias).c_str());
    for (const CLI::Option *o : cmd.get_options()) {
        if (hidden(o) || o->get_name() == "--help" || o->get_name() == "-h,--help") continue;
        std::printf(".TP\n.B %s\n%s\n", roff(option_name(o)).c_str(), roff(option_text(o)).c_str());
    }
    if (!cmd.get_footer().empty()) std::printf(".PP\n.nf\n%s\n.fi\n", roff(cmd.get_footer()).c_str());
    for (const CLI::App *sub : commands(cmd)) page_command(*sub, path + " " + sub->get_name(), path);
}

}  // namespace

void print_manpage(const CLI::App &app) {
    std::printf(".TH LIACTL 1 \"\" \"%s\" \"User Commands\"\n", roff(version_text()).c_str());
    std::printf(".SH NAME\nliactl \\- %s\n",
                roff(app.get_description().substr(app.get_description().find(':') + 2)).c_str());
    std::printf(".SH SYNOPSIS\n.B liactl\n[\\fIGLOBAL OPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n");
    std::printf(".SH DESCRIPTION\nliactl is how integrators, testers and installers see and change the lists of a "
                "base station's management database: every list decoded as a handset gets it, edits made as a "
                "handset or the DECT stack makes them, phonebooks in and out as vCard or CSV.\n");
    std::printf(".SH GLOBAL OPTIONS\n");
    for (const CLI::Option *o : app.get_options()) {
        if (hidden(o) || o->get_name() == "-h,--help" || o->get_name() == "--help") continue;
        std::printf(".TP\n.B %s\n%s\n", roff(option_name(o)).c_str(), roff(option_text(o)).c_str());
    }
    std::printf(".PP\nThey may stand before or after the command.\n");
    std::printf(".SH COMMANDS\n");
    for (const CLI::App *cmd : commands(app)) page_command(*cmd, "liactl " + cmd->get_name(), "liactl");
    std::printf(".SH TEXTS\n%s\n", roff(kTextRules).c_str());
    std::printf(".SH EXIT STATUS\n.nf\n%s\n.fi\n", roff(kExitCodes).c_str());
    std::printf(".SH ENVIRONMENT\n.TP\n.B DECTLIA_PIC_STORAGE\nthe picture folder (default /data/pic_storage)\n"
                ".TP\n.B DECTLIA_ADMIN_PASSWORD, DECTLIA_USER_PASSWORD\nthe passwords init \\-\\-defaults gives "
                "the accounts admin and user\n.TP\n.B NO_COLOR\nno colours on a terminal\n");
}

namespace {

// ---- the bash completion ----------------------------------------------------------------------
// The script is written from the tree: for each command (by its path, aliases resolved) the
// commands below it, its options with the global ones, what each option's value and each
// argument takes: choices of a one_of() check, a file, or the positions of a list, read from
// the database through liactl show.

bool takes_value(const CLI::Option *o) { return o->get_items_expected_max() > 0; }

// An option's or argument's choices, or nothing.
std::vector<std::string> choices(CLI::Option *o) {
    for (int i = 0;; ++i) {
        try {
            if (auto found = choices_of(*o->get_validator(i)); !found.empty()) return found;
        } catch (const CLI::OptionNotFound &) {
            return {};
        }
    }
}

std::string joined(const std::vector<std::string> &words) {
    std::string text;
    for (const std::string &w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

std::vector<std::string> option_words(const CLI::Option *o) {
    std::vector<std::string> words;
    for (const std::string &l : o->get_lnames()) words.push_back("--" + l);
    for (const std::string &n : o->get_snames()) words.push_back("-" + n);
    return words;
}

// What an option's value or an argument takes, as the script reads it: the choices, "@file"
// (an argument of text, or an option whose value is a FILE or DIR), "@position LIST" (LIST a
// list name, or "@N" for the list named by argument N), or "@any" (nothing to offer).
std::string takes(CLI::Option *o, const std::vector<CLI::Option *> &arguments) {
    const std::vector<std::string> fixed = choices(o);
    if (!fixed.empty()) return joined(fixed);
    const std::string type = o->get_type_name();
    if (o->get_name() != "POSITION")
        return type == "FILE" || type == "DIR" || (o->get_positional() && type == "TEXT") ? "@file" : "@any";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (arguments[i]->get_name() == "LIST") return "@position @" + std::to_string(i);
    return "@position phonebook";
}

struct Completion {
    std::string command_cases;  // a key and a word: the command they name
    std::string subcommands;    // a key: the commands below it
    std::string options;        // a key: its options and the global ones
    std::string values;         // a key and an option: what its value takes
    std::string arguments;      // a key and an argument's index: what it takes
    std::string globals;        // the global options
};

std::string key_of(const std::string &above, const CLI::App &sub) {
    return above.empty() ? sub.get_name() : above + " " + sub.get_name();
}

// The cases of `cmd` (by its key) and of every command below it. The top's options, the
// global ones, come first: they stand after any command too.
void complete_command(CLI::App &cmd, const std::string &key, Completion &c) {
    const auto subs = cmd.get_subcommands([](CLI::App *) { return true; });
    std::vector<std::string> names, options;
    for (CLI::App *sub : subs) {
        names.push_back(sub->get_name());
        std::string patterns = "\"" + key + "|" + sub->get_name() + "\"";
        for (const std::string &alias : sub->get_aliases()) patterns += "|\"" + key + "|" + alias + "\"";
        c.command_cases += "    " + patterns + ") echo \"" + key_of(key, *sub) + "\" ;;\n";
    }
    std::vector<CLI::Option *> arguments;
    for (CLI::Option *o : cmd.get_options([](CLI::Option *) { return true; }))
        if (o->get_positional()) arguments.push_back(o);
    for (CLI::Option *o : cmd.get_options([](CLI::Option *) { return true; })) {
        if (o->get_positional() || hidden(o)) continue;
        const std::vector<std::string> words = option_words(o);
        options.insert(options.end(), words.begin(), words.end());
        if (key.empty() && words.front() != "--help" && words.front() != "--version") c.globals += " " + words.front();
        if (!takes_value(o)) continue;
        // A global option's value is the same after any command.
        const std::string scope = key.empty() ? "*" : "\"" + key;
        for (const std::string &w : words)
            c.values +=
                "    " + scope + (key.empty() ? "\"|" : "|") + w + "\") echo \"" + takes(o, arguments) + "\" ;;\n";
    }
    for (std::size_t i = 0; i < arguments.size(); ++i)
        c.arguments +=
            "    \"" + key + "|" + std::to_string(i) + "\") echo \"" + takes(arguments[i], arguments) + "\" ;;\n";
    c.subcommands += "    \"" + key + "\") echo \"" + joined(names) + "\" ;;\n";
    c.options += "    \"" + key + "\") echo \"" + joined(options) + (key.empty() ? "" : c.globals) + "\" ;;\n";
    for (CLI::App *sub : subs) complete_command(*sub, key_of(key, *sub), c);
}

}  // namespace

void print_completion(CLI::App &app) {
    Completion c;
    complete_command(app, "", c);
    std::printf(
        "# bash completion for liactl, written from its command tree\n"
        "_liactl_command() {  # the command that the command $1 and the word $2 name\n"
        "  case \"$1|$2\" in\n%s  esac\n}\n"
        "_liactl_commands() {  # the commands below the command $1\n"
        "  case \"$1\" in\n%s  esac\n}\n"
        "_liactl_options() {  # the options of the command $1, the global ones too\n"
        "  case \"$1\" in\n%s  esac\n}\n"
        "_liactl_value() {  # what the option $2 of the command $1 takes; nothing for a flag\n"
        "  case \"$1|$2\" in\n%s  esac\n}\n"
        "_liactl_argument() {  # what the argument $2 (from 0) of the command $1 takes\n"
        "  case \"$1|$2\" in\n%s  esac\n}\n"
        "_liactl() {\n"
        "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\" key=\"\" topic=\"\"\n"
        "  local next what list rows handset=1 i w\n"
        "  local -a args=()\n"
        "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "    w=\"${COMP_WORDS[i]}\"\n"
        "    if [[ $w == -* ]]; then\n"
        "      [[ $w == --handset=* ]] && handset=\"${w#*=}\"\n"
        "      if [[ $w != *=* && -n $(_liactl_value \"$key\" \"$w\") ]]; then\n"
        "        ((i++))\n"
        "        [[ $w == --handset ]] && handset=\"${COMP_WORDS[i]}\"\n"
        "      fi\n"
        "      continue\n"
        "    fi\n"
        "    if [[ $key == help ]]; then  # help names a command word by word\n"
        "      next=$(_liactl_command \"$topic\" \"$w\")\n"
        "      [[ -n $next ]] && topic=$next\n"
        "      continue\n"
        "    fi\n"
        "    next=\"\"\n"
        "    ((${#args[@]} == 0)) && next=$(_liactl_command \"$key\" \"$w\")\n"
        "    if [[ -n $next ]]; then key=$next; else args+=(\"$w\"); fi\n"
        "  done\n"
        "  if [[ $cur == -* ]]; then\n"
        "    what=$(_liactl_options \"$key\")\n"
        "  elif [[ $prev == -* && $prev != *=* && -n $(_liactl_value \"$key\" \"$prev\") ]]; then\n"
        "    what=$(_liactl_value \"$key\" \"$prev\")\n"
        "  elif [[ $key == help ]]; then\n"
        "    what=$(_liactl_commands \"$topic\")\n"
        "  else\n"
        "    what=$(_liactl_commands \"$key\")\n"
        "    [[ -z $what ]] && what=$(_liactl_argument \"$key\" \"${#args[@]}\")\n"
        "  fi\n"
        "  case \"$what\" in\n"
        "    @file) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
        "    @any) COMPREPLY=() ;;\n"
        "    \"@position \"*)\n"
        "      list=\"${what#@position }\"\n"
        "      [[ $list == @* ]] && list=\"${args[${list#@}]}\"\n"
        "      rows=$(\"${COMP_WORDS[0]}\" show \"${args[0]}\" \"$list\" --handset \"$handset\" --to 1 --json \\\n"
        "        2>/dev/null |\n"
        "        sed -n 's/^  \"rows\": \\([0-9]*\\),$/\\1/p')\n"
        "      COMPREPLY=()\n"
        "      [[ -n $rows ]] && COMPREPLY=($(compgen -W \"$(seq 1 \"$rows\")\" -- \"$cur\")) ;;\n"
        "    *) COMPREPLY=($(compgen -W \"$what\" -- \"$cur\")) ;;\n"
        "  esac\n"
        "}\n"
        "complete -o filenames -F _liactl liactl\n",
        c.command_cases.c_str(), c.subcommands.c_str(), c.options.c_str(), c.values.c_str(), c.arguments.c_str());
}

}  // namespace liactl
