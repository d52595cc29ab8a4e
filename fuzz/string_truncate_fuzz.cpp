// _ifdb_StringTruncate on a fuzzed text with a fuzzed width, in an area of exactly what the
// contract asks (the text and its zero, and at least width + 1 bytes): a text of at most width
// bytes stays; a longer one becomes its first width - 1 bytes and THREE_DOT.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const int width = data[0] == 0 ? 1 : data[0];
    fuzz::Area text = fuzz::text_of(data + 1, size - 1);
    const std::size_t length = text.size() - 1;

    const std::size_t room = length > static_cast<std::size_t>(width) ? length : static_cast<std::size_t>(width);
    fuzz::Area area(room + 1);
    std::memset(area.u8(), 0, area.size());
    std::memcpy(area.u8(), text.u8(), text.size());
    _ifdb_StringTruncate(area.chars(), width);

    const auto w = static_cast<std::size_t>(width);
    if (length <= w) {
        FUZZ_CHECK(std::memcmp(area.u8(), text.u8(), text.size()) == 0);
    } else {
        FUZZ_CHECK(std::memcmp(area.u8(), text.u8(), w - 1) == 0);
        FUZZ_CHECK(area.u8()[w - 1] == THREE_DOT);
        FUZZ_CHECK(area.u8()[w] == 0);
    }
    return 0;
}
