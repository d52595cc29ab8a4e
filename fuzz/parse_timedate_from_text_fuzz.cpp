// dectlia_parse_timedate_from_text on a fuzzed zero-terminated text: never read past its zero
// (the text ends the allocation), every record byte a two-digit number, and a text that begins
// with ten digits gives day, month, year, hour and minute from them.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Area text = fuzz::text_of(data, size);
    st_DectTimeDate record;
    std::memset(&record, 0xEE, sizeof record);
    dectlia_parse_timedate_from_text(&record, text.chars(), 0);

    const std::uint8_t bytes[5] = {record.u8_Day, record.u8_Month, record.u8_Year, record.u8_Hour, record.u8_Minute};
    for (std::uint8_t b : bytes) FUZZ_CHECK(b <= 99);

    const char *s = text.chars();
    bool ten_digits = text.size() > 10;
    for (std::size_t i = 0; ten_digits && i < 10; ++i) ten_digits = s[i] >= '0' && s[i] <= '9';
    if (ten_digits)
        for (int pair = 0; pair < 5; ++pair)
            FUZZ_CHECK(bytes[pair] == (s[2 * pair] - '0') * 10 + (s[2 * pair + 1] - '0'));
    return 0;
}
