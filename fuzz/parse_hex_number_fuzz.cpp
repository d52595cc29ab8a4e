// parse_hex_number on a fuzzed field text: the hexadecimal number at the front of its first 16
// characters (blanks skipped, an optional 0x or 0X, digits of either case; beyond the unsigned
// range it saturates), the value left as it was when there is none, and the whole text skipped.
#include <climits>

#include "dectlia.h"
#include "fuzz_util.hpp"

namespace {

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool expected(const char *text, std::size_t length, unsigned long long &value) {
    const std::size_t n = length < 16 ? length : 16;
    std::size_t i = 0;
    while (i < n && blank(text[i])) ++i;
    if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && digit(text[i + 2]) >= 0) i += 2;
    if (i >= n || digit(text[i]) < 0) return false;
    value = 0;
    for (; i < n && digit(text[i]) >= 0; ++i)
        if (value <= UINT_MAX) value = value * 16 + static_cast<unsigned>(digit(text[i]));
    if (value > UINT_MAX) value = UINT_MAX;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Area text = fuzz::text_of(data, size);
    const std::size_t length = text.size() - 1;

    constexpr unsigned kUntouched = 0xDEADBEEFu;
    unsigned value = kUntouched;
    FUZZ_CHECK(parse_hex_number(text.u8(), &value) == static_cast<int>(length) + 1);

    unsigned long long want = 0;
    if (expected(text.chars(), length, want))
        FUZZ_CHECK(value == want);
    else
        FUZZ_CHECK(value == kUntouched);
    return 0;
}
