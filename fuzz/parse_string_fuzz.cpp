// parse_string on a fuzzed field text with a fuzzed maximum: at most that many bytes and a zero
// land in a destination of exactly maximum + 1 bytes, and the result skips the whole text.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t max = data[0];
    fuzz::Area text = fuzz::text_of(data + 1, size - 1);
    const std::size_t length = text.size() - 1;

    fuzz::Area dest(static_cast<std::size_t>(max) + 1);
    std::memset(dest.u8(), 0x5A, dest.size());
    const int consumed = parse_string(text.u8(), dest.chars(), max);

    FUZZ_CHECK(consumed == static_cast<int>(length) + 1);
    const std::size_t copied = length < max ? length : max;
    FUZZ_CHECK(std::memcmp(dest.u8(), text.u8(), copied) == 0);
    FUZZ_CHECK(dest.u8()[copied] == 0);
    return 0;
}
