// input.hpp - what liactl accepts from a command line or a contact file before anything is
// stored: UTF-8 (or Latin-1) texts turned into the Latin-9 bytes a handset shows, with the
// characters Latin-9 lacks named; dial-character numbers; whole decimal numbers. Pure functions:
// no database, no output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liactl {

// The offset of the first byte that does not belong to well-formed UTF-8 (no overlong forms,
// no surrogates, nothing above U+10FFFF), or nothing when the whole text is UTF-8.
std::optional<std::size_t> utf8_error(std::string_view text);

// Latin-1 bytes as UTF-8 (every byte is a character of its own).
std::string latin1_to_utf8(std::string_view latin1);

// A UTF-8 text as the Latin-9 bytes a handset shows, and the characters that have no place
// there: those Latin-9 lacks (it replaced eight Latin-1 characters such as ½ and ¤ by € and
// others) and control characters, each named once in the order met. A letter followed by a
// combining accent that Latin-9 has composed ("e" and U+0301) is taken as that one letter
// ("é"), as a text in composed form (NFC) has it. Control and invisible characters (combining
// marks, joiners, direction marks, unusual blanks) are named "U+XXXX", the rest as they are.
// The text must be UTF-8.
struct HandsetText {
    std::string latin9;
    std::vector<std::string> dropped;  // UTF-8 of each left-out character, or "U+XXXX"
};
HandsetText to_handset(std::string_view utf8);

// The dropped characters for a message: "李, 小, 龍".
std::string list_dropped(const std::vector<std::string> &dropped);

// A number as a handset dials it: the blanks, dashes, dots, slashes and brackets that address
// books and people write for reading are taken out, with the invisible direction marks some
// phones put around a number and a vCard 4.0 "tel:" URI's scheme; the trunk prefix "(0)"
// written after a country code ("+49 (0)160 123") is dropped too, as it is not dialled there.
// What stays is checked as it is: non_dial() names the first character that is no dial
// character.
std::string dial_form(std::string_view number);

// The characters a number may hold: digits, star, hash and a leading plus for international
// numbers.
inline constexpr std::string_view kDialCharacters = "0123456789*#+";
// The first character that is no dial character, or nothing.
std::optional<char> non_dial(std::string_view number);

// A whole decimal number of at most 18 digits, or nothing (signs, blanks and letters refused).
std::optional<long long> whole_number(std::string_view text);

}  // namespace liactl
