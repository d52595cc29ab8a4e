// latin9_to_utf8 on a fuzzed zero-terminated Latin-9 text: the result is well-formed UTF-8 of
// the length the byte mapping gives (1, 2 or 3 bytes a character), terminated, and converts
// back with utf8_to_latin9 to the very same text.
#include "dectlia.h"
#include "fuzz_util.hpp"

namespace {

// True when `s` is well-formed UTF-8 of one- to three-byte sequences (all Latin-9 needs).
bool well_formed(const unsigned char *s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        const std::size_t len = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 0;
        if (len == 0 || i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Area text = fuzz::text_of(data, size);
    std::size_t want = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) want += text.u8()[i] < 0x80 ? 1 : text.u8()[i] == 0xA4 ? 3 : 2;

    char *utf8 = latin9_to_utf8(text.chars());
    FUZZ_CHECK(utf8 != nullptr);
    const std::size_t length = std::strlen(utf8);
    FUZZ_CHECK(length == want);
    FUZZ_CHECK(well_formed(reinterpret_cast<const unsigned char *>(utf8), length));

    fuzz::Area back(length + 1);
    const int n = utf8_to_latin9(back.chars(), utf8, static_cast<unsigned>(length));
    FUZZ_CHECK(static_cast<std::size_t>(n) == text.size() - 1);
    FUZZ_CHECK(std::memcmp(back.u8(), text.u8(), text.size()) == 0);
    std::free(utf8);
    return 0;
}
