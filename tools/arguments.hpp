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
    "them. A text with characters Latin-9 lacks (emoji, most scripts, also \u00bd \u00a4 and five\n"
    "more that Latin-9 replaced) is refused naming them; --lossy stores the rest and says\n"
    "what was left out.";

// A text argument as the Latin-9 bytes a handset shows, refused when it is not UTF-8, holds
// characters Latin-9 lacks (unless --lossy), ends up empty (unless it may), or is longer than
// the `max` bytes stored for it.
std::string text_argument(const std::string &name, const std::string &value, std::size_t max, bool may_be_empty,
                          const TextInput &input);
// A number argument in the form a handset dials (dial_form: the blanks, dashes and brackets
// written for reading taken out, as an import takes them out), then dial characters only, at
// most `max` of them.
std::string number_argument(const std::string &name, const std::string &value, std::size_t max);
// Handsets as the digits of an access-right string ("23"): one to eight of 1..8.
std::string handsets_argument(const std::string &name, const std::string &digits);

}  // namespace liactl
