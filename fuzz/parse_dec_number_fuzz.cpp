// parse_dec_number on a fuzzed field text: the number at the front of its first 16 characters
// (blanks skipped, an optional sign, decimal digits; beyond the int range it saturates), the
// value left as it was when there is no number, and the whole text skipped.
#include <climits>

#include "dectlia.h"
#include "fuzz_util.hpp"

namespace {

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What the reader must find, or false when the text holds no number at its front.
bool expected(const char *text, std::size_t length, long long &value) {
    const std::size_t n = length < 16 ? length : 16;
    std::size_t i = 0;
    while (i < n && blank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= n || text[i] < '0' || text[i] > '9') return false;
    value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1'000'000'000'000LL) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Area text = fuzz::text_of(data, size);
    const std::size_t length = text.size() - 1;

    constexpr int kUntouched = -987654321;
    int value = kUntouched;
    FUZZ_CHECK(parse_dec_number(text.u8(), &value) == static_cast<int>(length) + 1);

    long long want = 0;
    if (expected(text.chars(), length, want))
        FUZZ_CHECK(value == want);
    else
        FUZZ_CHECK(value == kUntouched);
    return 0;
}
