// dect_decode.cpp - decoders of DECT time-date and events-notification element contents and
// of the library's day-first date texts into the five-byte time-date record, and the BCD
// conversions they rest on.
//
// Each decoder writes only the record bytes its input carries and reads no further into its
// input than the element layout (or the ten digits of a date text) reaches.
#include <cstdint>

#include "dectlia.h"

namespace dectlia::dect {
namespace {

enum Coding : std::uint8_t { kNothing = 0, kTimeOnly = 1, kDateOnly = 2, kDateAndTime = 3 };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint8_t bcd_to_dec(std::uint8_t bcd) { return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F)); }

std::uint8_t dec_to_bcd(std::uint8_t dec) {
    if (dec == 0 || dec > 99) return 0;
    return static_cast<std::uint8_t>(((dec / 10) << 4) | (dec % 10));
}

void parse_timedate(st_DectTimeDate &record, const std::uint8_t *element) {
    const auto coding = static_cast<Coding>(element[0] >> 6);
    const std::uint8_t *value = element + 1;
    if (coding == kDateOnly || coding == kDateAndTime) {
        record.u8_Year = bcd_to_dec(value[0]);
        record.u8_Month = bcd_to_dec(value[1]);
        record.u8_Day = bcd_to_dec(value[2]);
        value += 3;
    }
    if (coding == kTimeOnly || coding == kDateAndTime) {
        record.u8_Hour = bcd_to_dec(value[0]);
        record.u8_Minute = bcd_to_dec(value[1]);
    }
}

// Day, month, year, hour and minute as two-digit pairs. A pair ends early at a character that
// is not a digit (a pair that starts with one gives 0). The text is never read past its
// terminating zero, wherever that zero stands (also right after a non-digit that ended a
// pair), so the pairs of a short text that lie beyond it give 0.
void parse_timedate_from_text(st_DectTimeDate &record, const char *text) {
    constexpr int kDigits = 10;
    int length = 0;
    while (length < kDigits && text[length] != '\0') ++length;

    std::uint8_t pairs[5] = {};
    for (int pair = 0; pair < 5; ++pair) {
        for (int k = 0; k < 2; ++k) {
            const int at = pair * 2 + k;
            if (at >= length || !is_digit(text[at])) break;
            pairs[pair] = static_cast<std::uint8_t>(pairs[pair] * 10 + (text[at] - '0'));
        }
    }
    record.u8_Day = pairs[0];
    record.u8_Month = pairs[1];
    record.u8_Year = pairs[2];
    record.u8_Hour = pairs[3];
    record.u8_Minute = pairs[4];
}

void parse_events_notification(std::uint8_t &sub_type, std::uint16_t &multiplicity, const std::uint8_t *contents) {
    constexpr std::uint8_t kEventType = 3;
    if (contents[0] != kEventType) return;
    const std::uint8_t *count;
    if (contents[1] & 0x80) {
        sub_type = contents[1] & 0x7F;
        count = contents + 2;
    } else {
        sub_type = contents[2];
        count = contents + 3;
    }
    if (count[0] & 0x80)
        multiplicity = count[0] & 0x7F;
    else
        multiplicity = static_cast<std::uint16_t>((count[0] << 7) | (count[1] & 0x7F));
}

}  // namespace dectlia::dect

using namespace dectlia;

extern "C" {

DECTLIA_API void dectlia_parse_timedate(st_DectTimeDate *pst_TimeDate, const uint8_t *pu8_Element, uint8_t) {
    dect::parse_timedate(*pst_TimeDate, pu8_Element);
}

DECTLIA_API void dectlia_parse_timedate_from_text(st_DectTimeDate *pst_TimeDate, const char *psz_Text, uint8_t) {
    dect::parse_timedate_from_text(*pst_TimeDate, psz_Text);
}

DECTLIA_API void dectlia_parse_events_notification(uint8_t *pu8_SubType, uint16_t *pu16_Multiplicity,
                                                   const uint8_t *pu8_Contents, uint8_t) {
    dect::parse_events_notification(*pu8_SubType, *pu16_Multiplicity, pu8_Contents);
}

DECTLIA_API uint8_t dectlia_BCD2Dec(uint8_t u8_Bcd) { return dect::bcd_to_dec(u8_Bcd); }

DECTLIA_API uint8_t dectlia_Dec2BCD(uint8_t u8_Dec) { return dect::dec_to_bcd(u8_Dec); }

}  // extern "C"
