// entry.hpp - a phonebook entry as liactl adds, edits, exports and imports it through the
// library: its five texts with their field ids, columns and what the library stores of each
// (all from the public header), what makes it an entry (a name or a number), the entries as
// stored, and the request record a handset packs for an add, an edit or a share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "contacts.hpp"
#include "dectlia.h"

namespace liactl {

// One text of an entry: its field id, its column (a phonebook field index, PB_*, whose name is
// psz_PBookFields[column]), its option and name, what an add stores of it (an edit stores
// LIA_PBOOK_UPDATE_TEXT_MAX of each), and whether it is a number.
struct EntryText {
    std::uint8_t id;
    int column;
    const char *option;
    const char *what;
    std::size_t add_max;
    bool number;
};

// The texts of an entry, in the order they are asked for and reported.
inline constexpr EntryText kEntryTexts[] = {
    {IFDB_FIELD_LAST_NAME, PB_LAST_NAME, "--last", "last name", LIA_PBOOK_ADD_TEXT_MAX, false},
    {IFDB_FIELD_FIRST_NAME, PB_FIRST_NAME, "--first", "first name", LIA_PBOOK_ADD_TEXT_MAX, false},
    {IFDB_FIELD_HOME, PB_HOME, "--home", "home number", LIA_PBOOK_ADD_TEXT_MAX, true},
    {IFDB_FIELD_OFFICE, PB_OFFICE, "--office", "office number", LIA_PBOOK_ADD_TEXT_MAX, true},
    {IFDB_FIELD_MOBILE, PB_MOBILE, "--mobile", "mobile number", LIA_PBOOK_ADD_MOBILE_MAX, true},
};
inline constexpr std::size_t kEntryTextCount = std::size(kEntryTexts);

// A contact's texts in the order of kEntryTexts.
inline std::array<std::string *, kEntryTextCount> entry_texts(Contact &c) {
    return {&c.last, &c.first, &c.home, &c.office, &c.mobile};
}
inline std::array<const std::string *, kEntryTextCount> entry_texts(const Contact &c) {
    return {&c.last, &c.first, &c.home, &c.office, &c.mobile};
}

// An entry has a name or a number: add, import and edit refuse what would have neither, and
// export writes every entry, so that what one writes the other reads.
template <typename Texts>
bool has_content(const Texts &texts) {
    for (const auto &text : texts)
        if (!text.empty()) return true;
    return false;
}

// An entry as stored: its id and its texts (Latin-9), in the order of kEntryTexts.
struct StoredEntry {
    long long id = 0;
    std::array<std::string, kEntryTextCount> texts;
};

class Database;
// The handset's entries in its own order, with their whole stored texts (a list read would fit
// the names to the handset's display).
std::vector<StoredEntry> handset_entries(const Database &db, int handset);
// The entry with that id, or nothing when there is none.
std::optional<StoredEntry> stored_entry(const Database &db, long long id);

// Positions travel in a byte (u8_Position): a handset's list is read up to position 255.
inline constexpr int kPositionMax = UINT8_MAX;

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
    std::vector<std::uint8_t> bytes_;  // grown by each field before it is written
    int pos_ = 0;
    int fields_ = 0;
};

// "phonebook full: 200 of 200 ids in use (ids are shared by all handsets)"
inline std::string phonebook_full(int in_use) {
    return "phonebook full: " + std::to_string(in_use) + " of " + std::to_string(LIA_PBOOK_MAX_ENTRY_ID) +
           " ids in use (ids are shared by all handsets)";
}

}  // namespace liactl
