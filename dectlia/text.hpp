// text.hpp - internal interface of the text functions: the conversions between UTF-8 and
// Latin-9, a name as a handset gets it, and the readers of numbers in texts.
//
// Pure functions on caller-owned areas; nothing here allocates (but latin9_to_utf8's result) or
// touches the database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "record.hpp"

namespace dectlia::text {

// The bodies of the exported text functions, which the library's modules call directly.
unsigned to_latin9(unsigned code_point);
int utf8_to_latin9(char *out, const char *in, unsigned length);
char *latin9_to_utf8(const char *latin9);
// True when one of the first `n` bytes is 0xC2 or 0xC3: the library's one test for UTF-8.
bool has_latin_lead(const char *text, int n);
// Cuts a text longer than `width` bytes, in place, to width - 1 bytes and THREE_DOT.
void truncate(char *text, int width);

// ---- a name for a handset -----------------------------------------------------------------
// Whether a name is converted from UTF-8 before it is fitted: the lists of the installation's
// devices, door names and picture names are; DECT device names and the caller list's phonebook
// names go as they are stored, only cut.
enum class Conversion : std::uint8_t { Latin9, None };

// A name as a handset gets it, with its zero.
using HandsetName = std::array<char, record::kNameWidth + 1>;

// The one routine that makes a name a handset's: `name`, converted from UTF-8 to Latin-9 first
// when `conversion` asks for it and one of its first 19 bytes is 0xC2 or 0xC3 (the whole name
// is converted, so that a cut never splits a sequence), then whole when it has at most 19
// characters, else its first 18 and THREE_DOT (record::fit). Writes it into `out`; its length.
std::size_t for_handset(std::string_view name, Conversion conversion, HandsetName &out) noexcept;

// ---- numbers in texts ----------------------------------------------------------------------
// Room for any integer SQLite hands back as text (an id, a count), with its zero.
inline constexpr std::size_t kNumberText = 24;

// The blanks before a number: space, \t, \n, \v, \f and \r (the C locale's isspace, whatever
// locale the host runs in).
constexpr bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The one reader of decimal numbers: blanks, an optional sign and the digits after it, as atoi
// reads them (a null text reads as none); the value saturates at the 64-bit range. `digits` is
// false, and the value 0, when no digit came.
struct Decimal {
    std::int64_t value;
    bool digits;
};
Decimal read_decimal(const char *text) noexcept;

// The readings the lists take of it:
// - as an int, atoi's reading without its overflow: values beyond the int range saturate, and
//   no digits give 0 (column values, ids, types, flags);
int to_int(const char *text) noexcept;
// - as a 64-bit integer: a call's ID, the time a picture's file name begins with;
std::int64_t to_int64(const char *text) noexcept;
// - as the Unix time of a call (TDATE): 64 bits for times from the epoch on, so that a call
//   stored as an unsigned 32-bit time (2038-01-19 03:14:08 UTC and later) keeps its own date;
//   a negative text, which only the management side writes, is read as to_int reads it;
std::int64_t call_time(const char *text) noexcept;
// - parse_dec_number (field_record.cpp): the reader over a field's first 16 characters, no
//   digits leaving the caller's value as it was, the value saturated at the int range.

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Two characters read as one hexadecimal byte (a non-digit counts as 0).
std::uint8_t hex_byte(const char *text);

}  // namespace dectlia::text
