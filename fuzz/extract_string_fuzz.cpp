// extract_string over a list buffer of fuzzed records: called at every field id the way a host
// walks the buffer, once with another id (nothing may move or be copied) and once with the id
// that is there (the text must arrive whole and the position step past its zero).
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The records as sent, closed by 0x00 after the last text and 0x00 for the last record.
    fuzz::Area buffer(size + 2);
    if (size != 0) std::memcpy(buffer.u8(), data, size);
    buffer.u8()[size] = 0;
    buffer.u8()[size + 1] = 0;
    const std::uint8_t *buf = buffer.u8();

    int pos = 0;
    while (static_cast<std::size_t>(pos) < size) {
        const std::uint8_t id = buf[pos];
        if (id == 0) {  // a record's end: the next record starts after it
            ++pos;
            continue;
        }
        const char *text = reinterpret_cast<const char *>(buf + pos + 1);
        const std::size_t length = std::strlen(text);

        // A zero-filled destination one byte longer than the text, as the contract asks.
        fuzz::Area dest(length + 1);
        std::memset(dest.u8(), 0, dest.size());
        const std::uint8_t other = static_cast<std::uint8_t>(id == 0xFF ? 1 : id + 1);
        FUZZ_CHECK(extract_string(pos, buf, dest.chars(), other) == pos);
        for (std::size_t i = 0; i < dest.size(); ++i) FUZZ_CHECK(dest.u8()[i] == 0);

        const int next = extract_string(pos, buf, dest.chars(), id);
        FUZZ_CHECK(next == pos + static_cast<int>(length) + 2);
        FUZZ_CHECK(std::memcmp(dest.chars(), text, length + 1) == 0);
        pos = next;
    }
    return 0;
}
