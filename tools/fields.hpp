// fields.hpp - the bytes liactl exchanges with the library's phonebook and lists: the field ids
// of list records and requests, what an add or an edit stores of each field, and a request
// record packed as a handset packs it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dectlia.h"

namespace liactl {

// Field ids of the list records and of the phonebook requests.
enum : std::uint8_t {
    kDate = IFDB_FIELD_DATE,
    kNoMatch = IFDB_FIELD_UNKNOWN_NUMBER,
    kHome = IFDB_FIELD_HOME,
    kOffice = IFDB_FIELD_OFFICE,
    kMobile = IFDB_FIELD_MOBILE,
    kLastName = IFDB_FIELD_LAST_NAME,
    kFirstName = IFDB_FIELD_FIRST_NAME,
    kFlags = IFDB_FIELD_CALL_STATE,
    kName = IFDB_FIELD_NAME,
    kNumber = IFDB_FIELD_IDENTIFIER,
    kType = IFDB_FIELD_TYPE,
    kOwn = IFDB_FIELD_OWN_ENTRY,
    kNewLetter = IFDB_FIELD_NEW_LETTER,
    kShareWith = IFDB_FIELD_SHARE_ONE,
};

// What the library keeps of each phonebook field, in bytes: an add stores 29 of names, home and
// office numbers and 49 of a mobile number; an edit 18 of each.
inline constexpr std::size_t kAddText = 29, kAddMobile = 49, kEditText = 18;

// A request record: the given fields in Latin-9, as a handset packs them, closed by 0x00.
class Request {
public:
    void field(std::uint8_t id, const std::string &latin9) {
        bytes_.resize(static_cast<std::size_t>(pos_) + latin9.size() + 3, 0);
        pos_ = add_string(pos_, bytes_.data(), latin9.c_str(), id);
        ++fields_;
    }
    int fields() const { return fields_; }
    // The record, closed; the buffer stays owned by the request.
    std::uint8_t *data() {
        bytes_.resize(static_cast<std::size_t>(pos_) + 1, 0);
        bytes_[static_cast<std::size_t>(pos_)] = 0x00;
        return bytes_.data();
    }

private:
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(1, 0);
    int pos_ = 0;
    int fields_ = 0;
};

// Handsets as the digits of an access-right string ("23"): one to eight of 1..8.
inline bool handset_digits(const std::string &digits) {
    return !digits.empty() && digits.size() <= 8 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '1' && c <= '8'; });
}

}  // namespace liactl
