// utf8_to_latin9 on fuzzed bytes, in place and into a separate area of length + 1 bytes: both
// give the same Latin-9 text and count, never more bytes than came in, terminated; and that
// text survives the way back through latin9_to_utf8 and forth again unchanged.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto length = static_cast<unsigned>(size);
    fuzz::Area input(data, size);  // no terminator: the length alone bounds the input
    fuzz::Area out(size + 1);
    const int n = utf8_to_latin9(out.chars(), input.chars(), length);
    FUZZ_CHECK(n >= 0 && static_cast<std::size_t>(n) <= size);
    FUZZ_CHECK(out.u8()[n] == 0);

    fuzz::Area in_place(size + 1);
    if (size != 0) std::memcpy(in_place.u8(), data, size);
    const int m = utf8_to_latin9(in_place.chars(), in_place.chars(), length);
    FUZZ_CHECK(m == n);
    FUZZ_CHECK(std::memcmp(in_place.u8(), out.u8(), static_cast<std::size_t>(n) + 1) == 0);

    // The text as a reader takes it (up to its first zero) converts back to itself.
    fuzz::Area latin9 = fuzz::text_of(out.u8(), static_cast<std::size_t>(n));
    char *utf8 = latin9_to_utf8(latin9.chars());
    FUZZ_CHECK(utf8 != nullptr);
    const std::size_t utf8_length = std::strlen(utf8);
    fuzz::Area again(utf8_length + 1);
    const int k = utf8_to_latin9(again.chars(), utf8, static_cast<unsigned>(utf8_length));
    FUZZ_CHECK(static_cast<std::size_t>(k) == latin9.size() - 1);
    FUZZ_CHECK(std::memcmp(again.u8(), latin9.u8(), latin9.size()) == 0);
    std::free(utf8);
    return 0;
}
