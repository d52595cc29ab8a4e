// text.hpp - internal interface of the text functions: fitting a name for a handset.
//
// Pure functions on caller-owned areas; nothing here allocates or touches the database.
#pragma once

#include <cstdint>
#include <span>

namespace dectlia::text {

// The bodies of the exported text functions, which the library's modules call directly.
unsigned to_latin9(unsigned code_point);
int utf8_to_latin9(char *out, const char *in, unsigned length);
char *latin9_to_utf8(const char *latin9);
// True when one of the first `n` bytes is 0xC2 or 0xC3: the library's one test for UTF-8.
bool has_latin_lead(const char *text, int n);
// Cuts a text longer than `width` bytes, in place, to width - 1 bytes and THREE_DOT.
void truncate(char *text, int width);
// Two characters read as one hexadecimal byte (a non-digit counts as 0).
std::uint8_t hex_byte(const char *text);

// Fits the zero-terminated name in `area` for a handset: when one of its first `width` bytes
// is 0xC2 or 0xC3 the whole name is converted in place from UTF-8 to Latin-9, then a name
// longer than `width` is cut to width - 1 bytes and THREE_DOT (record::fit). Never writes past
// the area.
void fit_name(std::span<char> area, int width);

}  // namespace dectlia::text
