// DECT time-date and events-notification decoding, the day-first date text, and the BCD
// conversions. Inputs sit at the end of a readable page so that a read past the layout faults.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "dectlia.h"
#include "fixture.hpp"

namespace dectlia::test {
namespace {

constexpr std::uint8_t kUnset = 0xEE;  // what the caller left in a record byte

std::array<std::uint8_t, 5> as_array(const st_DectTimeDate &r) {
    return {r.u8_Year, r.u8_Month, r.u8_Day, r.u8_Hour, r.u8_Minute};
}

TEST(DectDecodeTest, TimeDateElementWritesWhatItsCodingCarries) {
    constexpr std::uint8_t U = kUnset;
    const struct {
        std::vector<std::uint8_t> element;   // exactly the bytes the coding reaches
        std::array<std::uint8_t, 5> record;  // year, month, day, hour, minute
    } cases[] = {
        {{0xC0, 0x24, 0x03, 0x15, 0x09, 0x30}, {24, 3, 15, 9, 30}},
        {{0xFF, 0x99, 0x12, 0x31, 0x23, 0x59}, {99, 12, 31, 23, 59}},
        {{0xC0, 0xFF, 0x00, 0xA0, 0x0F, 0x9A}, {165, 0, 100, 15, 100}},  // no range test
        {{0x40, 0x17, 0x05}, {U, U, U, 17, 5}},
        {{0x7F, 0x00, 0x59}, {U, U, U, 0, 59}},
        {{0x80, 0x24, 0x12, 0x31}, {24, 12, 31, U, U}},
        {{0xBF, 0x01, 0x01, 0x01}, {1, 1, 1, U, U}},
        {{0x3F}, {U, U, U, U, U}},
        {{0x00}, {U, U, U, U, U}},
    };
    for (const auto &c : cases) {
        PageEnd guarded(c.element);
        st_DectTimeDate record = {U, U, U, U, U};
        dectlia_parse_timedate(&record, guarded.u8(), 0xA5);
        EXPECT_EQ(as_array(record), c.record) << ::testing::PrintToString(c.element);
    }
}

TEST(DectDecodeTest, DateTextGivesDayMonthYearHourMinute) {
    const struct {
        std::string_view text;  // placed without anything after it
        std::array<std::uint8_t, 5> record;
    } cases[] = {
        {"150324093000", {24, 3, 15, 9, 30}},
        {"1503240930", {24, 3, 15, 9, 30}},  // the tenth character is the last one read
        {"3112992359xx", {99, 12, 31, 23, 59}},
        {"1x-3240930", {24, 0, 1, 9, 30}},  // a pair ends at a non-digit
        {"15 3240 30", {24, 0, 15, 0, 30}},
        {std::string_view("1503\0", 5), {0, 3, 15, 0, 0}},  // short: nothing past the zero
        {std::string_view("1\0", 2), {0, 0, 1, 0, 0}},
        {std::string_view("\0", 1), {0, 0, 0, 0, 0}},
        // a zero right after a pair-ending non-digit still ends the text
        {std::string_view("`\0", 2), {0, 0, 0, 0, 0}},
        {std::string_view("a\0", 2), {0, 0, 0, 0, 0}},
        {std::string_view("12a\0", 4), {0, 0, 12, 0, 0}},
        {std::string_view("15a\0", 4), {0, 0, 15, 0, 0}},
        {std::string_view("1503x\0", 6), {0, 3, 15, 0, 0}},
        {std::string_view("150324093x\0", 11), {24, 3, 15, 9, 3}},
    };
    for (const auto &c : cases) {
        PageEnd guarded(c.text);
        st_DectTimeDate record = {kUnset, kUnset, kUnset, kUnset, kUnset};
        dectlia_parse_timedate_from_text(&record, guarded.data(), 0xA5);
        EXPECT_EQ(as_array(record), c.record) << ::testing::PrintToString(std::string(c.text));
    }
}

TEST(DectDecodeTest, EventsNotificationGivesSubTypeAndMultiplicity) {
    constexpr std::uint8_t kSubUnset = 0xEE;
    constexpr std::uint16_t kMultUnset = 0xBEEF;
    const struct {
        std::vector<std::uint8_t> contents;  // exactly the bytes the layout reaches
        std::uint8_t sub_type;
        std::uint16_t multiplicity;
    } cases[] = {
        {{0x03, 0x82, 0x85}, 2, 5},
        {{0x03, 0x82, 0x01, 0x83}, 2, 131},
        {{0x03, 0x02, 0x07, 0x85}, 7, 5},
        {{0x03, 0x02, 0xFF, 0x01, 0x03}, 0xFF, 131},  // sub type taken whole
        {{0x03, 0xFF, 0x7F, 0xFF}, 0x7F, 0x3FFF},     // 14 bits at most
        {{0x03, 0x80, 0x80}, 0, 0},
        {{0x04}, kSubUnset, kMultUnset},
        {{0x83}, kSubUnset, kMultUnset},
        {{0x00}, kSubUnset, kMultUnset},
    };
    for (const auto &c : cases) {
        PageEnd guarded(c.contents);
        std::uint8_t sub_type = kSubUnset;
        std::uint16_t multiplicity = kMultUnset;
        dectlia_parse_events_notification(&sub_type, &multiplicity, guarded.u8(), 0xA5);
        EXPECT_EQ(sub_type, c.sub_type) << ::testing::PrintToString(c.contents);
        EXPECT_EQ(multiplicity, c.multiplicity) << ::testing::PrintToString(c.contents);
    }
}

TEST(DectDecodeTest, BcdConversions) {
    const struct {
        std::uint8_t bcd, dec;
    } to_dec[] = {{0x00, 0}, {0x59, 59}, {0x99, 99}, {0x0A, 10}, {0xA0, 100}, {0xFF, 165}};
    for (const auto &c : to_dec) EXPECT_EQ(dectlia_BCD2Dec(c.bcd), c.dec) << int(c.bcd);

    const struct {
        std::uint8_t dec, bcd;
    } to_bcd[] = {{0, 0x00}, {1, 0x01}, {59, 0x59}, {99, 0x99}, {100, 0x00}, {255, 0x00}};
    for (const auto &c : to_bcd) EXPECT_EQ(dectlia_Dec2BCD(c.dec), c.bcd) << int(c.dec);

    for (int d = 1; d <= 99; ++d) EXPECT_EQ(dectlia_BCD2Dec(dectlia_Dec2BCD(std::uint8_t(d))), d);
}

}  // namespace
}  // namespace dectlia::test
