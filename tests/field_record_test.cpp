// Field records: the writers' exact bytes and positions, the readers' stepping and bounds.
#include <cstring>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

// Each call returns the position just past its field's zero, and the next call starts there:
// "Door" fills bytes 0 to 5, "12" bytes 6 to 9.
TEST(FieldRecord, AddStringBuildsTheWorkedExample) {
    uint8_t buf[32];
    // A filler other than zero tells an untouched byte from a written terminator.
    std::memset(buf, 0xEE, sizeof buf);
    int pos = add_string(0, buf, "Door", 32);
    EXPECT_EQ(pos, 6);
    pos = add_string(pos, buf, "12", 33);
    EXPECT_EQ(pos, 10);
    // The writer ends a field, not the record, so the caller adds the closing zero, which makes 11
    // bytes.
    buf[pos++] = 0x00;
    EXPECT_EQ(bytes(buf, 11), field(32, "Door") + field(33, "12") + '\0');
    EXPECT_EQ(buf[11], 0xEE);  // nothing written past the record

    EXPECT_EQ(add_string(11, buf, "", 35), 13);  // an empty text is [id][0x00]
    EXPECT_EQ(bytes(buf + 11, 2), std::string("\x23\0", 2));
}

// The caller's length decides how much text is packed, and the position returned is absolute:
// "Mey" packed at position 2 takes 1 + 3 + 1 bytes and ends at 7. Of the flags tried, just 1 adds
// a closing zero.
TEST(FieldRecord, DataPackWritesTheGivenLengthAndTheEndFlag) {
    struct Case {
        const char *text;
        int len;
        uint8_t flag;
        std::string expected;
    } cases[] = {
        {"", 0, 1, std::string("\x17\0\0", 3)},
        {"", 0, 2, std::string("\x17\0", 2)},
        {"Meyer", 5, 0, field(23, "Meyer")},
        {"Meyer", 3, 0, field(23, "Mey")},           // a shorter length cuts the text
        {"Meyer", 5, 1, field(23, "Meyer") + '\0'},  // flag 1 closes the record
        {"A\0B", 3, 0,
         std::string("\x17"
                     "A\0B\0",
                     5)},                           // the text is not scanned for a zero
        {"\x85\xFC", 2, 0, field(23, "\x85\xFC")},  // Latin-9 bytes pass unchanged
    };
    for (const Case &c : cases) {
        uint8_t buf[16];
        std::memset(buf, 0xEE, sizeof buf);
        int end = _ifdb_liaDataPack(buf, 2, 23, c.text, c.len, c.flag);
        EXPECT_EQ(end, 2 + static_cast<int>(c.expected.size())) << c.len << "/" << int(c.flag);
        EXPECT_EQ(bytes(buf + 2, c.expected.size()), c.expected);
        EXPECT_EQ(buf[end], 0xEE);
    }
}

// Unlike add_string, these return the number of bytes written, not a position. The smallest int is
// the longest case: 11 characters plus id and zero, 13 of the 16 bytes. It is spelled as a
// subtraction because 2147483648 does not fit an int.
TEST(FieldRecord, AddFieldWritersReturnLengths) {
    struct Case {
        int value;
        std::string expected;
    } cases[] = {
        {-5, field(7, "-5")}, {0, field(7, "0")}, {123, field(7, "123")}, {-2147483647 - 1, field(7, "-2147483648")}};
    for (const Case &c : cases) {
        uint8_t buf[16];
        EXPECT_EQ(add_field_dec_number(buf, 7, c.value), c.expected.size());
        EXPECT_EQ(bytes(buf, c.expected.size()), c.expected);
    }
    uint8_t buf[16];
    EXPECT_EQ(add_field_string(buf, 9, "ab"), 4);
    EXPECT_EQ(bytes(buf, 4), field(9, "ab"));
    EXPECT_EQ(add_field_string(buf, 9, ""), 2);
}

TEST(FieldRecord, WritersTakeANullTextAsEmpty) {
    uint8_t buf[8];
    EXPECT_EQ(add_string(0, buf, nullptr, 32), 2);
    EXPECT_EQ(bytes(buf, 2), field(32, ""));
    // The id changes to 33 so that the id byte left by the call above cannot satisfy the next
    // check.
    EXPECT_EQ(add_field_string(buf, 33, nullptr), 2);
    EXPECT_EQ(bytes(buf, 2), field(33, ""));
}

// The readers stop at the zero that ends a field: inputs end at a page boundary, so one byte
// more would fault. Latin-9 bytes pass unchanged.
TEST(FieldRecord, ReadersStopAtTheEndingZero) {
    const std::string latin9 = "M\xFCller\x85";
    {
        // The field's own zero is the last readable byte, with no closing zero after it. The
        // result counts the id, 7 text bytes and the zero: 9.
        PageEnd rec(field(23, latin9));
        char dest[16] = {};
        EXPECT_EQ(extract_string(0, rec.u8(), dest, 23), static_cast<int>(latin9.size()) + 2);
        EXPECT_EQ(std::string(dest), latin9);
    }
    {
        PageEnd text(latin9 + '\0');
        char dest[16];
        EXPECT_EQ(parse_string(text.u8(), dest, 255), static_cast<int>(latin9.size()) + 1);
        EXPECT_EQ(std::string(dest), latin9);
    }
    {
        // The explicit length 5 keeps the written zero and drops the one the literal adds, so the
        // page ends right after the first zero. The result counts all 5 bytes, though the number
        // stops before 'a'.
        PageEnd dec(std::string("12ab\0", 5));
        int v = 0;
        EXPECT_EQ(parse_dec_number(dec.u8(), &v), 5);
        EXPECT_EQ(v, 12);
        PageEnd hex(std::string("0x1f\0", 5));
        unsigned u = 0;
        EXPECT_EQ(parse_hex_number(hex.u8(), &u), 5);
        EXPECT_EQ(u, 31u);
    }
    uint8_t buf[16];
    EXPECT_EQ(add_string(0, buf, latin9.c_str(), 23), static_cast<int>(latin9.size()) + 2);
    EXPECT_EQ(bytes(buf, latin9.size() + 2), field(23, latin9));
}

TEST(FieldRecord, ExtractStringStepsFieldByField) {
    // The fields start at 0, 2 and 6, and the closing zero lies at 9.
    const std::string rec = field(35, "") + field(33, "12") + field(32, "x") + '\0';
    const auto *buf = reinterpret_cast<const uint8_t *>(rec.data());
    char dest[8] = {};
    EXPECT_EQ(extract_string(0, buf, dest, 33), 0);  // not the wanted id: nothing moves
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(extract_string(0, buf, dest, 35), 2);  // an empty field
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(extract_string(2, buf, dest, 33), 6);
    EXPECT_STREQ(dest, "12");
    EXPECT_EQ(buf[6], 32);  // the next id lies there
}

// With 40 characters and a limit of 29, the copy holds 29 and its zero, yet the result is 41, so a
// caller that adds it still lands on the next field.
TEST(FieldRecord, ParseStringCutsTheCopyButSkipsTheWholeText) {
    const std::string forty(40, 'n');
    struct Case {
        std::string text;
        uint8_t max;
        std::string copied;
        int result;
    } cases[] = {
        {"Meyer", 0, "", 6},
        {forty, 29, std::string(29, 'n'), 41},
        {"Meyer", 255, "Meyer", 6},
        {"", 10, "", 1},
    };
    for (const Case &c : cases) {
        char dest[256];
        std::memset(dest, 'Z', sizeof dest);
        EXPECT_EQ(parse_string(reinterpret_cast<const uint8_t *>(c.text.c_str()), dest, c.max), c.result);
        EXPECT_EQ(std::string(dest), c.copied);
        // The index is the byte after the copy's own zero; for limit 0 that is dest[1], since
        // dest[0] takes the zero.
        EXPECT_EQ(dest[c.copied.size() + 1], 'Z');  // at most max + 1 bytes written
    }
}

TEST(FieldRecord, NumberReaders) {
    struct DecCase {
        const char *text;
        int start, value, result;
    } dec[] = {
        {"12ab", 0, 12, 5},
        {"ab", 77, 77, 3},
        {"  -42", 0, -42, 6},
        {"+7", 0, 7, 3},
        {"-", 5, 5, 2},
        {"", 5, 5, 1},
        {"99999999999999999999", 0, 2147483647, 21},  // read from 16 characters, saturated
    };
    for (const DecCase &c : dec) {
        // A start value such as 77 shows that a text without digits leaves the variable as it was.
        int v = c.start;
        EXPECT_EQ(parse_dec_number(reinterpret_cast<const uint8_t *>(c.text), &v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // "zz" keeps the 9, but "0xg" gives 0: the zero before the x is a number by itself.
    struct HexCase {
        const char *text;
        unsigned start, value;
        int result;
    } hex[] = {
        {"1f", 0, 31, 3}, {"0X1F", 0, 31, 5}, {" ff!", 0, 255, 5}, {"zz", 9, 9, 3}, {"0xg", 9, 0, 4},
    };
    for (const HexCase &c : hex) {
        unsigned v = c.start;
        EXPECT_EQ(parse_hex_number(reinterpret_cast<const uint8_t *>(c.text), &v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// The reading pattern of every list buffer: an id of 0x00 ends a record, the next starts after it.
TEST(FieldRecord, ReaderFindsTheSecondRecordAfterTheClosingZero) {
    uint8_t buf[64];
    int pos = add_string(0, buf, "Adam", 23);
    pos = add_string(pos, buf, "1", 45);
    buf[pos++] = 0;
    pos = add_string(pos, buf, "Bauer", 23);
    buf[pos++] = 0;

    // One record exists from the start, because no zero precedes the first one.
    std::vector<std::vector<std::string>> records(1);
    for (int at = 0; at < pos;) {
        // A field's own zero is never met here, since parse_string steps past it.
        if (buf[at] == 0) {
            ++at;
            // Without this check the last zero, at 17 of 18 bytes, would append an empty third
            // record.
            if (at < pos) records.emplace_back();
            continue;
        }
        char text[32];
        // Steps over the id, the text and its zero: from 0, 1 + 5 leads to 6. The limit 31 leaves
        // one byte of the array for the zero.
        at += 1 + parse_string(buf + at + 1, text, 31);
        records.back().push_back(text);
    }
    EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"Adam", "1"}, {"Bauer"}}));
}

}  // namespace
}  // namespace dectlia::test
