// _str_utf8_check on a fuzzed area of exactly the bytes it is told to look at (zeros included):
// 1 exactly when one of those bytes is 0xC2 or 0xC3.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte takes some bytes off the end: the area may be longer than what is looked at.
    const std::size_t rest = size - 1;
    const std::size_t n = rest - (data[0] % (rest + 1));
    fuzz::Area area(data + 1, rest);

    bool want = false;
    for (std::size_t i = 0; i < n; ++i) want = want || area.u8()[i] == 0xC2 || area.u8()[i] == 0xC3;
    FUZZ_CHECK(_str_utf8_check(area.chars(), static_cast<int>(n)) == (want ? 1 : 0));
    return 0;
}
