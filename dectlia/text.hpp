// text.hpp - internal interface of the text functions: fitting a name for a handset.
//
// Pure functions on caller-owned areas; nothing here allocates or touches the database.
#pragma once

#include <span>

namespace dectlia::text {

// The field width of names on a handset; callers pass it, the text functions never assume it.
inline constexpr int kHandsetNameWidth = 19;

// Fits the zero-terminated name in `area` for a handset: when one of its first `width` bytes
// is 0xC2 or 0xC3 the whole name is converted in place from UTF-8 to Latin-9, then a name
// longer than `width` is cut to width - 1 bytes and THREE_DOT. Never writes past the area.
void fit_name(std::span<char> area, int width);

}  // namespace dectlia::text
