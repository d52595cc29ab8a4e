// field_record.cpp - writers and readers of field records: [field id][text][0x00] fields
// one after another, a record closed by one more 0x00.
//
// Writers are not told the buffer's size: the caller guarantees room for what it asks to be
// written. Readers stop only at a zero byte.
#include <climits>
#include <cstdio>
#include <cstring>

#include "dectlia.h"
#include "record.hpp"
#include "text.hpp"

namespace dectlia::record {

int read_text(const std::uint8_t *text, char *dest, std::uint8_t max) noexcept {
    std::size_t copied = 0;
    while (copied < max && text[copied] != 0x00) {
        dest[copied] = static_cast<char>(text[copied]);
        ++copied;
    }
    dest[copied] = '\0';
    return static_cast<int>(std::strlen(reinterpret_cast<const char *>(text))) + 1;
}

}  // namespace dectlia::record

namespace {

using dectlia::text::hex_digit;
using dectlia::text::is_blank;

// The field's text, cut to its first 16 characters, as the number readers take it.
struct NumberText {
    char text[17] = {};
    int consumed = 0;
    explicit NumberText(const uint8_t *field) : consumed(dectlia::record::read_text(field, text, 16)) {}
};

}  // namespace

extern "C" {

// A null text (a NULL column handed on by a row visitor) is written as the empty text.
DECTLIA_API int add_string(int n_Pos, uint8_t *pu8_Buffer, const char *psz_Text, uint8_t u8_FieldId) {
    return dectlia::record::put(pu8_Buffer, n_Pos, u8_FieldId, psz_Text != nullptr ? psz_Text : "");
}

DECTLIA_API int _ifdb_liaDataPack(uint8_t *pu8_Buffer, int n_Pos, uint8_t u8_FieldId, const char *pc_Text, int n_Len,
                                  uint8_t u8_Flag) {
    const std::string_view text = n_Len > 0 ? std::string_view(pc_Text, static_cast<std::size_t>(n_Len)) : "";
    const int end = dectlia::record::put(pu8_Buffer, n_Pos, u8_FieldId, text);
    return u8_Flag == 1 ? dectlia::record::end(pu8_Buffer, end) : end;
}

DECTLIA_API uint16_t add_field_dec_number(uint8_t *pu8_Dest, uint8_t u8_FieldId, int n_Value) {
    char digits[12];
    const int n = std::snprintf(digits, sizeof digits, "%d", n_Value);
    pu8_Dest[0] = u8_FieldId;
    std::memcpy(pu8_Dest + 1, digits, static_cast<std::size_t>(n) + 1);
    return static_cast<uint16_t>(n + 2);
}

DECTLIA_API uint16_t add_field_string(uint8_t *pu8_Dest, uint8_t u8_FieldId, const char *psz_Text) {
    if (psz_Text == nullptr) psz_Text = "";
    const std::size_t len = std::strlen(psz_Text);
    pu8_Dest[0] = u8_FieldId;
    std::memcpy(pu8_Dest + 1, psz_Text, len + 1);
    return static_cast<uint16_t>(len + 2);
}

// The destination is the caller's zero-filled area, sized for the longest text it expects.
DECTLIA_API int extract_string(int n_Pos, const uint8_t *pu8_Buffer, char *psz_Dest, uint8_t u8_FieldId) {
    if (pu8_Buffer[n_Pos] != u8_FieldId) return n_Pos;
    int pos = n_Pos + 1;
    for (int i = 0; pu8_Buffer[pos] != 0x00; ++pos, ++i) psz_Dest[i] = static_cast<char>(pu8_Buffer[pos]);
    return pos + 1;
}

DECTLIA_API int parse_string(const uint8_t *pu8_Text, char *psz_Dest, uint8_t u8_Max) {
    return dectlia::record::read_text(pu8_Text, psz_Dest, u8_Max);
}

DECTLIA_API int parse_dec_number(const uint8_t *pu8_Text, int *pn_Value) {
    NumberText field(pu8_Text);
    // Without digits the value stays as it was.
    if (dectlia::text::read_decimal(field.text).digits) *pn_Value = dectlia::text::to_int(field.text);
    return field.consumed;
}

DECTLIA_API int parse_hex_number(const uint8_t *pu8_Text, unsigned int *pu32_Value) {
    NumberText field(pu8_Text);
    const char *p = field.text;
    while (is_blank(*p)) ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0) p += 2;
    if (hex_digit(*p) < 0) return field.consumed;
    unsigned long long value = 0;
    for (int d; (d = hex_digit(*p)) >= 0; ++p) {
        if (value <= UINT_MAX) value = value * 16 + static_cast<unsigned>(d);
    }
    *pu32_Value = value > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(value);
    return field.consumed;
}

}  // extern "C"
