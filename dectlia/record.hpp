// record.hpp - the bytes a handset sees: the field ids of every list's records, the widths
// texts are fitted or cut to, the record maxima, and the one routine that fits a text to a
// field with the cut mark.
//
// Every module packs and reads its records with these names. The field ids and the maxima a
// caller sizes its buffers by are public (IFDB_FIELD_*, IFDB_*_RECORD_MAX); the maxima are
// checked here against the widths they come from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dectlia.h"

namespace dectlia::record {

// ---- field ids (the public IFDB_FIELD_* of dectlia.h, as bytes) --------------------------------
inline constexpr std::uint8_t kFieldDate = IFDB_FIELD_DATE;
inline constexpr std::uint8_t kFieldUnknownNumber = IFDB_FIELD_UNKNOWN_NUMBER;
inline constexpr std::uint8_t kFieldHome = IFDB_FIELD_HOME;
inline constexpr std::uint8_t kFieldOffice = IFDB_FIELD_OFFICE;
inline constexpr std::uint8_t kFieldMobile = IFDB_FIELD_MOBILE;
inline constexpr std::uint8_t kFieldLastName = IFDB_FIELD_LAST_NAME;
inline constexpr std::uint8_t kFieldFirstName = IFDB_FIELD_FIRST_NAME;
inline constexpr std::uint8_t kFieldCallState = IFDB_FIELD_CALL_STATE;
inline constexpr std::uint8_t kFieldZero = IFDB_FIELD_ZERO;
inline constexpr std::uint8_t kFieldName = IFDB_FIELD_NAME;
inline constexpr std::uint8_t kFieldIdentifier = IFDB_FIELD_IDENTIFIER;
inline constexpr std::uint8_t kFieldType = IFDB_FIELD_TYPE;
inline constexpr std::uint8_t kFieldEntry = IFDB_FIELD_ENTRY;
inline constexpr std::uint8_t kFieldOwnEntry = IFDB_FIELD_OWN_ENTRY;
inline constexpr std::uint8_t kFieldNewLetter = IFDB_FIELD_NEW_LETTER;
inline constexpr std::uint8_t kFieldShareAll = IFDB_FIELD_SHARE_ALL;
inline constexpr std::uint8_t kFieldShareOne = IFDB_FIELD_SHARE_ONE;
inline constexpr std::uint8_t kFieldDoorName = IFDB_FIELD_DOOR_NAME;
inline constexpr std::uint8_t kFieldDoorCode = IFDB_FIELD_DOOR_CODE;
inline constexpr std::uint8_t kFieldDoorCamera = IFDB_FIELD_DOOR_CAMERA;

// ---- widths ------------------------------------------------------------------------------------
// The cut mark that ends a text cut to its field (THREE_DOT).
inline constexpr std::uint8_t kCutMark = 0x85;
// A name on a handset: whole up to 19 bytes, else 18 and the cut mark.
inline constexpr std::size_t kNameWidth = IFDB_HANDSET_NAME_WIDTH;
// The buffer a caller-list entry's name is looked up into before it is fitted (a phonebook
// entry's last name, a door's name): at most 29 bytes and the zero.
inline constexpr std::size_t kNameBuffer = IFDB_CLIST_NAME_BUFFER;
// The name and number fields of a packed phonebook entry: 18 bytes.
inline constexpr std::size_t kPbookFieldWidth = 18;
// The widths at which the two door-device visitors keep a door's name whole (then the mark).
inline constexpr std::size_t kDoorNameShort = 18;
inline constexpr std::size_t kDoorNameLong = 78;
// Texts the management side writes freely (EXT, TYPE, CALLCODE, CAMERA) are cut here.
inline constexpr std::size_t kTextMax = IFDB_LIST_TEXT_MAX;

// The largest phonebook entry: [35][0x00], five fields of at most 18 bytes, [45 flag][0x00]
// and the record's end.
static_assert(IFDB_PBOOK_RECORD_MAX == 2 + 5 * (2 + kPbookFieldWidth) + 3 + 1);
// The largest internal names record: the name fitted, EXT and TYPE cut, [35], [44 flag], end.
static_assert(IFDB_INAMES_RECORD_MAX == (2 + kNameWidth) + 2 * (2 + kTextMax) + 2 + 3 + 1);

// ---- fitting -----------------------------------------------------------------------------------
// How much of a text goes into a field: `kept` bytes of it, and the cut mark after them when
// `cut`.
struct Fit {
    std::size_t kept;
    bool cut;
};

// Fits the zero-terminated `text` to a field: whole when it has at most `whole` bytes, else its
// first `keep` bytes and the cut mark. Reads no more than whole + 1 bytes of the text.
inline Fit fit(const char *text, std::size_t whole, std::size_t keep) noexcept {
    const std::size_t length = strnlen(text, whole + 1);
    return length > whole ? Fit{keep, true} : Fit{length, false};
}

// ---- writing -----------------------------------------------------------------------------------
// The writers are not told the buffer's size: the caller has room for the record it packs.

// Writes [id][text][0x00] at `pos`; the position after it.
inline int put(std::uint8_t *buffer, int pos, std::uint8_t id, std::string_view text) noexcept {
    std::uint8_t *at = buffer + pos;
    at[0] = id;
    if (!text.empty()) std::memcpy(at + 1, text.data(), text.size());
    at[1 + text.size()] = 0x00;
    return pos + static_cast<int>(text.size()) + 2;
}

// Writes [id][text fitted to whole/keep (fit())][0x00] at `pos`; the position after it.
inline int put_fitted(std::uint8_t *buffer, int pos, std::uint8_t id, const char *text, std::size_t whole,
                      std::size_t keep) noexcept {
    const Fit f = fit(text, whole, keep);
    std::uint8_t *at = buffer + pos;
    at[0] = id;
    std::memcpy(at + 1, text, f.kept);
    std::size_t length = f.kept;
    if (f.cut) at[1 + length++] = kCutMark;
    at[1 + length] = 0x00;
    return pos + static_cast<int>(length) + 2;
}

// Writes [id][at most `max` bytes of text][0x00] at `pos`: a plain cut, without the mark.
inline int put_cut(std::uint8_t *buffer, int pos, std::uint8_t id, const char *text, std::size_t max) noexcept {
    return put(buffer, pos, id, std::string_view(text, strnlen(text, max)));
}

// Ends the record at `pos` with 0x00; the position after it.
inline int end(std::uint8_t *buffer, int pos) noexcept {
    buffer[pos] = 0x00;
    return pos + 1;
}

// ---- reading -----------------------------------------------------------------------------------
// Copies the text of a field (from the byte after its id) into `dest`, at most `max` bytes and
// a terminating zero; returns the bytes the whole text takes with its 0x00, whatever was copied.
int read_text(const std::uint8_t *text, char *dest, std::uint8_t max) noexcept;

}  // namespace dectlia::record
