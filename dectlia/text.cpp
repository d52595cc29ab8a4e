// text.cpp - text for handsets: UTF-8 to Latin-9 and back, the UTF-8 test, cutting to a field
// width with THREE_DOT, a name as a handset gets it, and the readers of decimal and hexadecimal
// numbers in texts.
//
// Both conversions run in one pass. Only latin9_to_utf8 allocates (its result, freed by the
// caller); nothing else here allocates, and no function reads past the length it is given.
#include "text.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dectlia.h"
#include "record.hpp"

extern "C" {
const uint8_t THREE_DOT = dectlia::record::kCutMark;
}

namespace dectlia::text {
namespace {

constexpr unsigned kNoLatin9 = 0x100;

// Code points outside U+0000..U+00FF that have a Latin-9 byte.
constexpr std::array<std::pair<unsigned, unsigned char>, 8> kLatin9Extra{{
    {0x0152, 0xBC},
    {0x0153, 0xBD},
    {0x0160, 0xA6},
    {0x0161, 0xA8},
    {0x0178, 0xBE},
    {0x017D, 0xB4},
    {0x017E, 0xB8},
    {0x20AC, 0xA4},
}};

// Latin-9 bytes whose character lies outside U+0000..U+00FF, with their UTF-8 tails after
// 0xC5 (the euro sign 0xA4 is the one three-byte form and handled apart).
constexpr unsigned char utf8_c5_tail(unsigned char b) {
    switch (b) {
        case 0xA6: return 0xA0;
        case 0xA8: return 0xA1;
        case 0xB4: return 0xBD;
        case 0xB8: return 0xBE;
        case 0xBC: return 0x92;
        case 0xBD: return 0x93;
        case 0xBE: return 0xB8;
        default: return 0;
    }
}

// Sequence length and payload mask by lead byte; length 0 marks a byte skipped alone.
struct Lead {
    unsigned length;
    unsigned char mask;
};

constexpr Lead lead_of(unsigned char b) {
    if (b < 0x80) return {1, 0x7F};
    if (b < 0xC0) return {0, 0};
    if (b < 0xE0) return {2, 0x1F};
    if (b < 0xF0) return {3, 0x0F};
    if (b < 0xF8) return {4, 0x07};
    if (b < 0xFC) return {5, 0x03};
    if (b < 0xFE) return {6, 0x01};
    return {0, 0};
}

}  // namespace

unsigned to_latin9(unsigned code_point) {
    if (code_point <= 0xFF) return code_point;
    for (const auto &[from, to] : kLatin9Extra)
        if (from == code_point) return to;
    return kNoLatin9;
}

namespace {

// The Latin-9 characters of the first `length` bytes of UTF-8 at `src`, handed to `put` one by
// one until it returns false. A character is handed on only after its whole sequence was read.
template <typename Put>
void each_latin9(const unsigned char *src, unsigned length, Put put) {
    unsigned i = 0;
    while (i < length) {
        const unsigned char b = src[i];
        const Lead lead = lead_of(b);
        if (lead.length == 0) {  // stray continuation byte, 0xFE or 0xFF
            ++i;
            continue;
        }
        if (lead.length == 1) {
            ++i;
            if (!put(static_cast<char>(b))) return;
            continue;
        }
        if (lead.length > length - i) return;  // incomplete sequence at the end
        unsigned code_point = b & lead.mask;
        bool complete = true;
        for (unsigned k = 1; k < lead.length; ++k) {
            const unsigned char c = src[i + k];
            if ((c & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            code_point = (code_point << 6) | (c & 0x3F);
        }
        i += lead.length;  // a broken sequence takes the bytes it claims with it
        if (!complete) continue;
        const unsigned latin9 = to_latin9(code_point);
        if (latin9 <= 0xFF && !put(static_cast<char>(latin9))) return;
    }
}

}  // namespace

// The output index never passes the input index: each step consumes at least one byte and
// writes at most one, and writes only after it has read its whole sequence. So `out` may
// be `in`.
int utf8_to_latin9(char *out, const char *in, unsigned length) {
    unsigned written = 0;
    each_latin9(reinterpret_cast<const unsigned char *>(in), length, [&](char c) {
        out[written++] = c;
        return true;
    });
    out[written] = '\0';
    return static_cast<int>(written);
}

char *latin9_to_utf8(const char *latin9) {
    const auto *src = reinterpret_cast<const unsigned char *>(latin9 != nullptr ? latin9 : "");
    std::size_t n = 0;
    for (const unsigned char *p = src; *p != 0; ++p) n += *p < 0x80 ? 1 : (*p == 0xA4 ? 3 : 2);

    const std::size_t size = (n | 7) + 1;
    auto *result = static_cast<unsigned char *>(std::malloc(size));
    if (result == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memset(result + size - 8, 0, 8);

    unsigned char *dst = result;
    for (const unsigned char *p = src; *p != 0; ++p) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *dst++ = b;
        } else if (b == 0xA4) {
            *dst++ = 0xE2;
            *dst++ = 0x82;
            *dst++ = 0xAC;
        } else if (const unsigned char tail = utf8_c5_tail(b); tail != 0) {
            *dst++ = 0xC5;
            *dst++ = tail;
        } else if (b < 0xC0) {
            *dst++ = 0xC2;
            *dst++ = b;
        } else {
            *dst++ = 0xC3;
            *dst++ = static_cast<unsigned char>(b - 0x40);
        }
    }
    return reinterpret_cast<char *>(result);
}

bool has_latin_lead(const char *text, int n) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < n; ++i)
        if (p[i] == 0xC2 || p[i] == 0xC3) return true;
    return false;
}

void truncate(char *text, int width) {
    if (width < 1) return;  // there is no room for THREE_DOT
    const auto w = static_cast<std::size_t>(width);
    const record::Fit fit = record::fit(text, w, w - 1);
    if (!fit.cut) return;
    text[fit.kept] = static_cast<char>(record::kCutMark);
    text[fit.kept + 1] = '\0';
}

std::size_t for_handset(std::string_view name, Conversion conversion, HandsetName &out) noexcept {
    constexpr std::size_t kWhole = record::kNameWidth, kKept = record::kNameWidth - 1;
    // The first 19 bytes of the name tell whether it is UTF-8.
    const int probe = static_cast<int>(name.size() < kWhole ? name.size() : kWhole);
    std::size_t length = 0;
    bool longer = false;  // more than 19 characters
    if (conversion == Conversion::Latin9 && has_latin_lead(name.data(), probe)) {
        // Only the first 20 characters of the converted name matter: 19 of them fit whole. The
        // name ends at a zero the conversion gives (an overlong form of U+0000).
        each_latin9(reinterpret_cast<const unsigned char *>(name.data()), static_cast<unsigned>(name.size()),
                    [&](char c) {
                        if (c == '\0') return false;
                        if (length == kWhole) {
                            longer = true;
                            return false;
                        }
                        out[length++] = c;
                        return true;
                    });
    } else {
        longer = name.size() > kWhole;
        length = longer ? kWhole : name.size();
        std::memcpy(out.data(), name.data(), length);
    }
    if (longer) {
        length = kKept;
        out[length++] = static_cast<char>(record::kCutMark);
    }
    out[length] = '\0';
    return length;
}

std::uint8_t hex_byte(const char *text) {
    // Both characters are read, even when the first is the terminating zero.
    const int high = hex_digit(text[0]), low = hex_digit(text[1]);
    return static_cast<std::uint8_t>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
}

Decimal read_decimal(const char *text) noexcept {
    if (text == nullptr) return {0, false};
    while (is_blank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // The magnitude saturates where the value would leave the 64-bit range: at 2^63 - 1, or at
    // 2^63 for a negative value (both are 922337203685477580 tens and a last digit).
    constexpr std::uint64_t kTens = std::uint64_t{INT64_MAX} / 10;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX};
    const unsigned last = negative ? 8 : 7;
    std::uint64_t magnitude = 0;
    bool digits = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto d = static_cast<unsigned>(*text - '0');
        magnitude = magnitude > kTens || (magnitude == kTens && d > last) ? limit : magnitude * 10 + d;
        digits = true;
    }
    if (!negative) return {static_cast<std::int64_t>(magnitude), digits};
    return {magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude), digits};
}

int to_int(const char *text) noexcept {
    const std::int64_t value = read_decimal(text).value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

std::int64_t to_int64(const char *text) noexcept { return read_decimal(text).value; }

std::int64_t call_time(const char *text) noexcept {
    const std::int64_t value = read_decimal(text).value;
    return value < 0 ? to_int(text) : value;
}

}  // namespace dectlia::text

using namespace dectlia;

extern "C" {

DECTLIA_API unsigned int to_latin9(unsigned int u32_CodePoint) { return text::to_latin9(u32_CodePoint); }

DECTLIA_API int utf8_to_latin9(char *pc_Out, const char *pc_In, unsigned int u32_Len) {
    return text::utf8_to_latin9(pc_Out, pc_In, u32_Len);
}

DECTLIA_API char *latin9_to_utf8(const char *psz_Latin9) { return text::latin9_to_utf8(psz_Latin9); }

DECTLIA_API int _str_utf8_check(const char *pc_Text, int n_Len) { return text::has_latin_lead(pc_Text, n_Len) ? 1 : 0; }

DECTLIA_API void _ifdb_StringTruncate(char *psz_Text, int n_Width) { text::truncate(psz_Text, n_Width); }

DECTLIA_API uint8_t _if_db_atoh(const char *pc_Hex) { return text::hex_byte(pc_Hex); }

}  // extern "C"
