// dectlia_parse_timedate on fuzzed element contents of exactly the length their coding needs
// (1 byte for coding 0, 3 for time, 4 for date, 6 for both): the record bytes the coding
// carries hold the BCD values, every other byte stays as the caller set it.
#include "dectlia.h"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned coding = data[0] >> 6;
    static constexpr std::size_t kNeeded[4] = {1, 3, 4, 6};
    if (size < kNeeded[coding]) return 0;
    fuzz::Area element(data, kNeeded[coding]);

    constexpr std::uint8_t kUntouched = 0xEE;
    st_DectTimeDate record;
    std::memset(&record, kUntouched, sizeof record);
    dectlia_parse_timedate(&record, element.u8(), data[size - 1]);

    const std::uint8_t *v = element.u8() + 1;
    const bool date = coding == 2 || coding == 3;
    const bool time = coding == 1 || coding == 3;
    FUZZ_CHECK(record.u8_Year == (date ? dectlia_BCD2Dec(v[0]) : kUntouched));
    FUZZ_CHECK(record.u8_Month == (date ? dectlia_BCD2Dec(v[1]) : kUntouched));
    FUZZ_CHECK(record.u8_Day == (date ? dectlia_BCD2Dec(v[2]) : kUntouched));
    const std::uint8_t *t = date ? v + 3 : v;
    FUZZ_CHECK(record.u8_Hour == (time ? dectlia_BCD2Dec(t[0]) : kUntouched));
    FUZZ_CHECK(record.u8_Minute == (time ? dectlia_BCD2Dec(t[1]) : kUntouched));
    return 0;
}
