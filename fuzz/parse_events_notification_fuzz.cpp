// dectlia_parse_events_notification on fuzzed contents of exactly the length their layout
// needs: nothing is written unless the event type is 3; then the sub type and the one- or
// two-byte multiplicity come from where the extension bits say.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    // How far the layout reaches into the contents, byte by byte as the bits decide.
    std::size_t needed = 1;
    std::size_t count_at = 0;
    if (data[0] == 3) {
        if (size < 2) return 0;
        count_at = (data[1] & 0x80) ? 2 : 3;
        if (size < count_at + 1) return 0;
        needed = (data[count_at] & 0x80) ? count_at + 1 : count_at + 2;
        if (size < needed) return 0;
    }
    fuzz::Area contents(data, needed);

    constexpr std::uint8_t kSubUntouched = 0xEE;
    constexpr std::uint16_t kMultUntouched = 0xBEEF;
    std::uint8_t sub_type = kSubUntouched;
    std::uint16_t multiplicity = kMultUntouched;
    dectlia_parse_events_notification(&sub_type, &multiplicity, contents.u8(), 0);

    if (data[0] != 3) {
        FUZZ_CHECK(sub_type == kSubUntouched && multiplicity == kMultUntouched);
        return 0;
    }
    const std::uint8_t *c = contents.u8();
    FUZZ_CHECK(sub_type == ((c[1] & 0x80) ? (c[1] & 0x7F) : c[2]));
    const std::uint16_t want = (c[count_at] & 0x80)
                                   ? (c[count_at] & 0x7F)
                                   : static_cast<std::uint16_t>((c[count_at] << 7) | (c[count_at + 1] & 0x7F));
    FUZZ_CHECK(multiplicity == want);
    return 0;
}
