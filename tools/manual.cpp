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
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        line_start = c == '\n';
    }
    return out;
}

bool hidden(const CLI::Option *o) { return o->get_group().empty(); }

std::string option_name(const CLI::Option *o) {
    std::string name = o->get_name(false, true);
    if (!o->get_positional() && !o->get_type_name().empty()) name += " " + o->get_type_name();
    return name;
}

std::vector<const CLI::App *> commands(const CLI::App &app) {
    return app.get_subcommands([](const CLI::App *) { return true; });
}

void page_command(const CLI::App &cmd, const std::string &path, const std::string &top_footer) {
    std::string usage = path;
    for (const CLI::Option *o : cmd.get_options())
        if (o->get_positional())
            usage += std::string(" ") + (o->get_required() ? "" : "[") + o->get_name() + (o->get_required() ? "" : "]");
    if (!commands(cmd).empty()) usage += " COMMAND";
    else usage += " [OPTIONS]";
    std::printf(".SS \"%s\"\n%s\n", roff(usage).c_str(), roff(cmd.get_description()).c_str());
    for (const CLI::Option *o : cmd.get_options()) {
        if (hidden(o) || o->get_name() == "--help" || o->get_name() == "-h,--help") continue;
        std::printf(".TP\n.B %s\n%s\n", roff(option_name(o)).c_str(), roff(o->get_description()).c_str());
    }
    if (!cmd.get_footer().empty() && cmd.get_footer() != top_footer)
        std::printf(".PP\n.nf\n%s\n.fi\n", roff(cmd.get_footer()).c_str());
    for (const CLI::App *sub : commands(cmd)) page_command(*sub, path + " " + sub->get_name(), top_footer);
}

void words_of(const CLI::App &cmd, const std::string &key, std::string &cases) {
    std::string words;
    for (const CLI::App *sub : commands(cmd)) words += sub->get_name() + " ";
    for (const CLI::Option *o : cmd.get_options()) {
        if (o->get_positional() || hidden(o)) continue;
        for (const std::string &l : o->get_lnames()) words += "--" + l + " ";
        for (const std::string &s : o->get_snames()) words += "-" + s + " ";
    }
    cases += "    \"" + key + "\") words=\"" + words + "\" ;;\n";
    for (const CLI::App *sub : commands(cmd)) {
        words_of(*sub, key.empty() ? sub->get_name() : key + " " + sub->get_name(), cases);
        for (const std::string &alias : sub->get_aliases())
            words_of(*sub, key.empty() ? alias : key + " " + alias, cases);
    }
}

}  // namespace

void print_manpage(const CLI::App &app) {
    std::printf(".TH LIACTL 1 \"\" \"%s\" \"User Commands\"\n", roff(version_text()).c_str());
    std::printf(".SH NAME\nliactl \\- %s\n",
                roff(app.get_description().substr(app.get_description().find(':') + 2)).c_str());
    std::printf(".SH SYNOPSIS\n.B liactl\n[\\fIGLOBAL OPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n");
    std::printf(
        ".SH DESCRIPTION\nliactl is how integrators, testers and installers see and change the lists of a "
        "base station's management database: every list decoded as a handset gets it, edits made as a "
        "handset or the DECT stack makes them, phonebooks in and out as vCard or CSV.\n");
    std::printf(".SH GLOBAL OPTIONS\n");
    for (const CLI::Option *o : app.get_options()) {
        if (hidden(o) || o->get_name() == "-h,--help" || o->get_name() == "--help") continue;
        std::printf(".TP\n.B %s\n%s\n", roff(option_name(o)).c_str(), roff(o->get_description()).c_str());
    }
    std::printf(".SH COMMANDS\n");
    for (const CLI::App *cmd : commands(app)) page_command(*cmd, "liactl " + cmd->get_name(), app.get_footer());
    std::printf(".SH TEXTS\n%s\n", roff(kTextRules).c_str());
    std::printf(".SH EXIT STATUS\n.nf\n%s\n.fi\n", roff(kExitCodes).c_str());
    std::printf(
        ".SH ENVIRONMENT\n.TP\n.B DECTLIA_PIC_STORAGE\nthe picture folder (default /data/pic_storage)\n"
        ".TP\n.B DECTLIA_ADMIN_PASSWORD, DECTLIA_USER_PASSWORD\nthe passwords init \\-\\-defaults gives "
        "the accounts admin and user\n.TP\n.B NO_COLOR\nno colours on a terminal\n");
}

namespace {

// The cases that extend the key by each known command path, from the cases of words_of().
std::string key_cases(const std::string &cases) {
    std::string keys;
    std::size_t at = 0;
    while ((at = cases.find("    \"", at)) != std::string::npos) {
        const std::size_t end = cases.find('"', at + 5);
        const std::string key = cases.substr(at + 5, end - at - 5);
        if (!key.empty()) keys += "      \"" + key + "\") key=\"" + key + "\" ;;\n";
        at = end;
    }
    return keys;
}

}  // namespace

void print_completion(const CLI::App &app) {
    std::string cases;
    words_of(app, "", cases);
    std::printf(
        "# bash completion for liactl, written from its command tree\n"
        "_liactl() {\n"
        "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" key=\"\" words=\"\" i w\n"
        "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "    w=\"${COMP_WORDS[i]}\"\n"
        "    [[ $w == -* ]] && continue\n"
        "    case \"${key:+$key }$w\" in\n%s"
        "    esac\n"
        "  done\n"
        "  case \"$key\" in\n%s  esac\n"
        "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
        "  [[ $cur != -* ]] && COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
        "}\n"
        "complete -o filenames -F _liactl liactl\n",
        key_cases(cases).c_str(), cases.c_str());
}

}  // namespace liactl
