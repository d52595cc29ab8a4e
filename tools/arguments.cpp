// arguments.cpp - texts, numbers and handset digits of the command line, checked.
#include "arguments.hpp"

#include <algorithm>
#include <cstdio>

#include "input.hpp"
#include "report.hpp"

namespace liactl {

namespace {

// `size` counts the bytes to be stored. For a text that equals its characters, since Latin-9 uses
// one byte for each.
std::string too_long(const std::string &name, std::size_t size, std::size_t max) {
    return name + ": " + std::to_string(size) + " characters; at most " + std::to_string(max) + " are stored";
}

// The text as UTF-8: Latin-1 bytes converted, anything else refused unless it is UTF-8.
std::string as_utf8(const std::string &name, const std::string &value, const TextInput &input) {
    // Each Latin-1 byte is a character, so this path has no invalid input to refuse.
    if (input.latin1) return latin1_to_utf8(value);
    if (const auto bad = utf8_error(value)) {
        char byte[8];
        // Without the cast, a byte from 0x80 up could be sign-extended where char is signed and
        // print as 0xffff... instead of 0xc3.
        std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(value[*bad]));
        throw Failure(name + ": not valid UTF-8 (byte " + std::to_string(*bad + 1) + " is " + byte +
                          "); give UTF-8, or --latin1 for Latin-1 input",
                      2);
    }
    return value;
}

}  // namespace

std::string text_argument(const std::string &name, const std::string &value, std::size_t max, bool may_be_empty,
                          const TextInput &input) {
    const HandsetText converted = to_handset(as_utf8(name, value, input));
    if (!converted.dropped.empty()) {
        const std::string which = list_dropped(converted.dropped);
        if (!input.lossy)
            throw Failure(name + ": a handset cannot show " + which + " (not in Latin-9); --lossy stores the rest", 2);
        // Applies even when `may_be_empty` is set: a text of nothing but dropped characters is
        // refused rather than stored as an empty one.
        if (converted.latin9.empty()) throw Failure(name + ": nothing is left without " + which, 2);
        warn(name + ": left out " + which + " (not in Latin-9)");
    }
    if (converted.latin9.empty() && !may_be_empty) throw Failure(name + ": must not be empty", 2);
    // Measured after conversion, so "Zoë", 4 bytes in UTF-8, counts as 3 against `max`.
    if (converted.latin9.size() > max) throw Failure(too_long(name, converted.latin9.size(), max), 2);
    return converted.latin9;
}

// An empty result is returned, not refused; a caller that needs a number checks for it, as
// `checked_number` in calls.cpp does.
std::string number_argument(const std::string &name, const std::string &value, std::size_t max) {
    const std::string number = dial_form(value);
    if (non_dial(number)) throw Failure(name + " " + value + ": a number holds only 0-9 * # and a leading +", 2);
    if (number.size() > max) throw Failure(too_long(name, number.size(), max), 2);
    return number;
}

std::string handsets_argument(const std::string &name, const std::string &digits) {
    // The emptiness test is needed because `all_of` holds for an empty range. Length is checked
    // before repeats are merged, so nine digits are refused even if all are the same.
    const bool valid = !digits.empty() && digits.size() <= 8 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '1' && c <= '8'; });
    if (!valid) throw Failure(name + " " + digits + ": give the handsets as digits 1 to 8, for example 23", 2);
    std::string once;
    // Walking the handsets rather than the input gives order and uniqueness without a sort.
    for (char handset = '1'; handset <= '8'; ++handset)
        if (digits.find(handset) != std::string::npos) once += handset;
    return once;
}

std::string share_argument(const std::string &name, const std::string &digits, int own) {
    std::string others = handsets_argument(name, digits);
    // `own` must be a single digit for this to name a handset. One erase is enough, as each digit
    // occurs once by now: "232" with own 2 becomes "23", then "3".
    const std::size_t at = others.find(static_cast<char>('0' + own));
    if (at != std::string::npos) others.erase(at, 1);
    if (others.empty())
        throw Failure(name + " " + digits + ": handset " + std::to_string(own) +
                          " holds the entry itself; name the other handsets to share it with",
                      2);
    return others;
}

std::string handsets_text(const std::string &digits) {
    std::string text = digits.size() == 1 ? "handset " : "handsets ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The last digit gets " and ", those between a comma: for "235", i = 1 adds ", " and i = 2
        // adds " and ".
        if (i > 0) text += i + 1 == digits.size() ? " and " : ", ";
        text += digits[i];
    }
    return text;
}

}  // namespace liactl
