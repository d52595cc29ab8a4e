// UTF-8 to Latin-9 and back (checked against glibc's iconv), the UTF-8 test, cutting with
// THREE_DOT, fitting a name for a handset, and the two-digit hexadecimal reader.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dectlia.h"
#include "fixture.hpp"
#include "text.hpp"

namespace dectlia::test {
namespace {

using namespace std::string_literals;

// One iconv conversion of a whole input; false when iconv refuses it.
class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) std::abort();
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool convert(std::string_view in, std::string &out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char *src = const_cast<char *>(in.data());
        std::size_t src_left = in.size();
        char *dst = buffer;
        std::size_t dst_left = sizeof buffer;
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
        out.assign(buffer, sizeof buffer - dst_left);
        return true;
    }

private:
    iconv_t cd_;
};

// utf8_to_latin9 once from a separate input at a page end (so nothing past the length can be
// read) and once in place; both must give `expected` (zero included) and its length.
void expect_utf8_to_latin9(const std::string &input, unsigned length, const std::string &expected) {
    SCOPED_TRACE(::testing::PrintToString(input) + " length " + std::to_string(length));
    PageEnd guarded(std::string_view(input).substr(0, length));
    std::string out(length + 8, '\x5A');
    const int n = utf8_to_latin9(out.data(), guarded.data(), length);
    EXPECT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(out.substr(0, expected.size() + 1), expected + '\0');
    EXPECT_EQ(out.substr(expected.size() + 1), std::string(out.size() - expected.size() - 1, '\x5A'));

    std::string area = input.substr(0, length) + '\x5A';
    EXPECT_EQ(utf8_to_latin9(area.data(), area.data(), length), static_cast<int>(expected.size()));
    EXPECT_EQ(area.substr(0, expected.size() + 1), expected + '\0');
}

TEST(TextTest, ToLatin9MapsCodePoints) {
    const struct {
        unsigned code_point, latin9;
    } cases[] = {
        {0x0000, 0x00}, {0x0041, 0x41}, {0x00A4, 0xA4},  {0x00BD, 0xBD},    {0x00FF, 0xFF},      {0x0100, 0x100},
        {0x0152, 0xBC}, {0x0153, 0xBD}, {0x0160, 0xA6},  {0x0161, 0xA8},    {0x0178, 0xBE},      {0x017D, 0xB4},
        {0x017E, 0xB8}, {0x20AC, 0xA4}, {0x2026, 0x100}, {0x10FFFF, 0x100}, {0x7FFFFFFF, 0x100},
    };
    for (const auto &c : cases) EXPECT_EQ(to_latin9(c.code_point), c.latin9) << std::hex << c.code_point;
}

TEST(TextTest, Utf8ToLatin9WalksTheInputAsGiven) {
    const struct {
        std::string input;
        unsigned length;
        std::string expected;
    } cases[] = {
        {"Gr\xC3\xBCn", 5, "Gr\xFCn"},
        {"\xE2\x82\xAC", 3, "\xA4"},                      // euro sign
        {"\xC5\xA0\xC5\xBE\xC5\x92", 6, "\xA6\xB8\xBC"},  // Š ž Œ
        {"\xC2\xBD", 2, "\xBD"},                          // ½ keeps its byte value
        {"\xE2\x80\xA6", 3, ""},                          // U+2026 has no Latin-9 byte
        {"a\xF0\x9F\x98\x80z", 6, "az"},                  // nor has U+1F600
        {"\xC3\x41", 2, ""},                              // broken: the letter goes with it
        {"\xE2\x41\x42\x43", 4, "C"},                     // a broken 3-byte sequence claims 3 bytes
        {"\x41\xC3", 2, "A"},                             // incomplete at the end
        {"ab\xE2\x82", 4, "ab"},
        {"\xC3\xBC\x41", 1, ""},  // the length cuts the sequence
        {"\xC3\x80\x80\x41\xC2", 5,
         "\xC0"
         "A"},  // stray continuation bytes and a cut lead
        {"\x80\x41", 2, "A"},
        {"\xFE\xFF\x41", 3, "A"},
        {"\xC0\x80", 2, "\0"s},  // overlong forms carry their value
        {"\xC1\x81", 2, "A"},
        {"\xF0\x80\x81\x81", 4, "A"},
        {"\xF8\x80\x80\x83\xA9", 5, "\xE9"},
        {"\xFC\x80\x80\x80\x83\xA9", 6, "\xE9"},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 6, ""},
        {"A\0B"s, 3, "A\0B"s},  // a zero inside the length is a character
        {"", 0, ""},
    };
    for (const auto &c : cases) expect_utf8_to_latin9(c.input, c.length, c.expected);
}

TEST(TextTest, Utf8ToLatin9AgreesWithIconvOnEveryCodePoint) {
    Iconv encode("UTF-8", "UTF-32LE");
    Iconv to_latin9_oracle("ISO-8859-15", "UTF-8");
    const std::string_view kept = "\xA4\xA6\xA8\xB4\xB8\xBC\xBD\xBE";
    int encodable = 0;
    for (unsigned cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const char utf32[4] = {char(cp), char(cp >> 8), char(cp >> 16), char(cp >> 24)};
        std::string utf8, oracle;
        ASSERT_TRUE(encode.convert(std::string_view(utf32, 4), utf8)) << std::hex << cp;
        const bool ok = to_latin9_oracle.convert(utf8, oracle);
        const bool kept_as_byte = cp <= 0xFF && kept.find(char(cp)) != std::string_view::npos;
        if (kept_as_byte) {
            EXPECT_FALSE(ok) << std::hex << cp;
            oracle = std::string(1, char(cp));
        } else if (!ok) {
            oracle.clear();
        } else if (!oracle.empty()) {  // glibc drops the tag characters U+E0000.. silently
            ++encodable;
        }
        char out[8];
        const int n = utf8_to_latin9(out, utf8.data(), static_cast<unsigned>(utf8.size()));
        ASSERT_EQ(bytes(out, static_cast<std::size_t>(n) + 1), oracle + '\0') << std::hex << cp;
    }
    EXPECT_EQ(encodable, 256);  // every Latin-9 byte has its character
}

TEST(TextTest, Latin9ToUtf8AgreesWithIconvOnEveryByte) {
    Iconv from_latin9("UTF-8", "ISO-8859-15");
    std::string all, all_oracle;
    for (int b = 0x01; b <= 0xFF; ++b) {
        const std::string latin9(1, char(b));
        std::string oracle;
        ASSERT_TRUE(from_latin9.convert(latin9, oracle));
        char *utf8 = latin9_to_utf8(latin9.c_str());
        ASSERT_NE(utf8, nullptr);
        EXPECT_EQ(bytes(utf8, 8), oracle + std::string(8 - oracle.size(), '\0')) << std::hex << b;
        std::free(utf8);
        all += latin9;
        all_oracle += oracle;
    }
    char *utf8 = latin9_to_utf8(all.c_str());
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8), all_oracle);
    std::free(utf8);
}

TEST(TextTest, Latin9ToUtf8AllocatesToTheNextMultipleOfEightZeroFilled) {
    const struct {
        const char *latin9;
        std::string utf8;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"\xA4", "\xE2\x82\xAC"},
        {"abcdefg", "abcdefg"},                        // n = 7: 8 bytes
        {"abcdefgh", "abcdefgh"},                      // n = 8: 16 bytes
        {"Gr\xFCn \xA4", "Gr\xC3\xBCn \xE2\x82\xAC"},  // n = 9: 16 bytes
    };
    for (const auto &c : cases) {
        char *utf8 = latin9_to_utf8(c.latin9);
        ASSERT_NE(utf8, nullptr);
        const std::size_t size = (c.utf8.size() | 7) + 1;
        EXPECT_EQ(bytes(utf8, size), c.utf8 + std::string(size - c.utf8.size(), '\0'))
            << (c.latin9 ? c.latin9 : "NULL");
        std::free(utf8);
    }
}

TEST(TextTest, Utf8CheckLooksAtNBytesForC2OrC3) {
    const struct {
        std::string area;
        int n;
        int result;
    } cases[] = {
        {"Bob\0\0\0\0\0"s, 8, 0},
        {"Gr\xC3\xBC", 4, 1},
        {"Gr\xC3\xBC", 2, 0},
        {"Gr\xC3\xBC", 3, 1},
        {"\xC2\xBD", 2, 1},
        {"A\0\xC3"s, 3, 1},              // also past the zero
        {"\xE2\x82\xAC\xC5\xA0", 5, 0},  // € and Š are not recognised
        {"\xC3", 0, 0},
        {"\xC3", -1, 0},
    };
    for (const auto &c : cases) {
        PageEnd guarded(std::string_view(c.area).substr(0, c.n > 0 ? c.n : 0));
        EXPECT_EQ(_str_utf8_check(guarded.data(), c.n), c.result) << ::testing::PrintToString(c.area) << " " << c.n;
    }
}

TEST(TextTest, TruncateCutsWithThreeDot) {
    EXPECT_EQ(THREE_DOT, 0x85);
    const std::string n19(19, 'n'), n20(20, 'n');
    const struct {
        std::string text;
        int width;
        std::string area;  // the whole area afterwards, the original zero included
    } cases[] = {
        {n19, 19, n19 + '\0'},
        {n20, 19, std::string(18, 'n') + "\x85" + '\0' + '\0'},
        {n20 + "abc", 19, std::string(18, 'n') + "\x85" + '\0' + "abc" + '\0'},
        {"", 19, "\0"s},
        {"ab", 1, "\x85\0\0"s},
        {"a", 1, "a\0"s},
        {"ab", 0, "ab\0"s},  // no room for the mark: unchanged
        {"ab", -3, "ab\0"s},
    };
    for (const auto &c : cases) {
        std::string area = c.text + '\0';
        _ifdb_StringTruncate(area.data(), c.width);
        EXPECT_EQ(area, c.area) << c.text << " " << c.width;
    }
}

TEST(TextTest, FitNameConvertsWhenTheFirstBytesAreUtf8AndCuts) {
    const struct {
        std::string name;
        std::size_t area_size;
        std::string fitted;
    } cases[] = {
        {"M\xC3\xBCller", 32, "M\xFCller"},
        {"Bob", 32, "Bob"},
        {std::string(25, 'x'), 32, std::string(18, 'x') + "\x85"},
        // 21 Latin-9 characters after the conversion: cut afterwards.
        {"\xC3\xA9" + std::string(20, 'x'), 48, "\xE9" + std::string(17, 'x') + "\x85"},
        // 19 bytes after conversion, 20 before: not cut.
        {"\xC3\xA9" + std::string(18, 'x'), 32, "\xE9" + std::string(18, 'x')},
        // Only € and Š: not recognised as UTF-8, left as it is.
        {"\xE2\x82\xAC\xC5\xA0", 32, "\xE2\x82\xAC\xC5\xA0"},
        // The conversion gives a zero (an overlong form of U+0000): the name ends there.
        {"A\xC3\xA9\xC0\x80" + std::string(25, 'x'), 48, "A\xE9"},
        // The first 0xC3 lies past the width: no conversion, only the cut.
        {std::string(19, 'x') + "\xC3\xBC", 32, std::string(18, 'x') + "\x85"},
        // A name that overruns its area ends at the area's last byte; an area shorter than
        // the width is never written past.
        {std::string(10, 'x'), 8, std::string(7, 'x')},
    };
    for (const auto &c : cases) {
        std::string area(c.area_size, '\0');
        std::memcpy(area.data(), c.name.data(), std::min(c.name.size(), c.area_size));
        // The name as its area holds it, at most area_size - 1 bytes, goes to the handset.
        text::HandsetName fitted{};
        text::for_handset(std::string_view(area.data(), strnlen(area.data(), area.size() - 1)),
                          text::Conversion::Latin9, fitted);
        EXPECT_EQ(std::string(fitted.data()), c.fitted) << ::testing::PrintToString(c.name);
        EXPECT_EQ(area.size(), c.area_size);
    }
}

// The one decimal reader reads as strtoll does in the C locale (blanks, a sign, digits,
// saturated at 64 bits); its int reading saturates at the int range, and a call's time is the
// 64-bit value from the epoch on and the int reading before it.
TEST(TextTest, DecimalReadingsAgreeWithStrtoll) {
    const char *texts[] = {"",
                           "   ",
                           "x1",
                           "- 5",
                           "+",
                           "0",
                           " \t\n\v\f\r-42abc",
                           "+17",
                           "007",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "4294967295",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "123456789012345678901234567890",
                           "-123456789012345678901234567890"};
    for (const char *t : texts) {
        SCOPED_TRACE(::testing::PrintToString(std::string(t)));
        char *end = nullptr;
        const long long expected = std::strtoll(t, &end, 10);
        const text::Decimal d = text::read_decimal(t);
        EXPECT_EQ(d.value, expected);
        EXPECT_EQ(d.digits, end != t);
        EXPECT_EQ(text::to_int64(t), expected);
        const long long clamped = expected > INT_MAX ? INT_MAX : expected < INT_MIN ? INT_MIN : expected;
        EXPECT_EQ(text::to_int(t), clamped);
        EXPECT_EQ(text::call_time(t), expected < 0 ? clamped : expected);
    }
    // A byte that is a blank only in some locales is none here.
    EXPECT_FALSE(text::read_decimal("\xA0"
                                    "5")
                     .digits);
    EXPECT_EQ(text::to_int(nullptr), 0);
}

TEST(TextTest, AtohReadsTwoHexDigits) {
    const struct {
        char text[2];
        std::uint8_t value;
    } cases[] = {
        {{'1', 'f'}, 0x1F}, {{'1', 'F'}, 0x1F}, {{'1', 'g'}, 0x10}, {{'0', '0'}, 0x00},
        {{'f', 'F'}, 0xFF}, {{'A', '9'}, 0xA9}, {{'G', '1'}, 0x01}, {{'\0', '5'}, 0x05},
    };
    for (const auto &c : cases) {
        PageEnd guarded(std::string_view(c.text, 2));
        EXPECT_EQ(_if_db_atoh(guarded.data()), c.value) << std::string(c.text, 2);
    }
}

}  // namespace
}  // namespace dectlia::test
