// arguments.hpp - the checks of what a command line gives before anything is stored: texts as
// the Latin-9 bytes a handset shows, numbers of dial characters, handsets as digits. A value
// that would be stored mangled ends the command with exit 2 and one line naming the argument
// and the rule.
#pragma once

#include <cstddef>
#include <string>

namespace liactl {

// How texts of the command line and of contact files are taken: as Latin-1 bytes (--latin1)
// rather than UTF-8; leaving out the characters Latin-9 lacks with a warning (--lossy) rather
// than refusing the text.
struct TextInput {
    bool latin1 = false;
    bool lossy = false;
};

// The rule for texts, for the help of the commands that store them.
inline constexpr const char *kTextRules =
    "Texts are UTF-8 (--latin1: Latin-1 bytes) and are stored in Latin-9, as handsets show\n"
    "them. A text with characters Latin-9 lacks (emoji, most scripts, also the eight of\n"
    "Latin-1 that Latin-9 replaced: \u00a4 \u00a6 \u00a8 \u00b4 \u00b8 \u00bc \u00bd \u00be) is refused naming them;"
    " --lossy\n"
    "stores the rest and says what was left out.";

// A text argument as the Latin-9 bytes a handset shows, refused when it is not UTF-8, holds
// characters Latin-9 lacks (unless --lossy), ends up empty (unless it may), or is longer than
// the `max` bytes stored for it.
std::string text_argument(const std::string &name, const std::string &value, std::size_t max, bool may_be_empty,
                          const TextInput &input);
// A number argument in the form a handset dials (dial_form: the blanks, dashes and brackets
// written for reading taken out, as an import takes them out), then dial characters only, at
// most `max` of them.
std::string number_argument(const std::string &name, const std::string &value, std::size_t max);
// Handsets as the digits of an access-right string ("23"): one to eight of 1..8, each once, in
// order ("322" gives "23").
std::string handsets_argument(const std::string &name, const std::string &digits);
// The handsets to share an entry of handset `own` with: handsets_argument() without `own`,
// which holds the entry already; refused when no other handset is left.
std::string share_argument(const std::string &name, const std::string &digits, int own);
// Handsets for a line: "handset 2", "handsets 2 and 3", "handsets 2, 3 and 5".
std::string handsets_text(const std::string &digits);

}  // namespace liactl
