// records.hpp - reading the packed field records that the library's list reads return, and
// turning their Latin-9 texts into UTF-8 for people. Everything is bounded by the byte count
// the read reported; nothing here calls the database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace liactl {

// One field: its id and its text as the handset gets it (Latin-9 bytes).
struct Field {
    std::uint8_t id = 0;
    std::string text;
};

// One record: its fields in order and the bytes it took, its closing 0x00 included.
struct Record {
    std::vector<Field> fields;
    std::vector<std::uint8_t> bytes;
    bool complete = true;  // false when the buffer ended inside the record

    // The text of the first field with this id, or nullptr when the record has none.
    const std::string *find(std::uint8_t id) const;
    // The same, "" when the record has no such field.
    std::string text(std::uint8_t id) const;
};

// Splits the first `length` bytes of a list buffer into records: [id][text][0x00]... 0x00.
std::vector<Record> split_records(const std::uint8_t *data, std::size_t length);

// Latin-9 as UTF-8, through the library's own conversion; the cut mark THREE_DOT becomes "…".
// For a terminal (`printable`), control characters are shown as "?" so that a stored text can
// never move the cursor or change the terminal.
std::string to_utf8(std::string_view latin9, bool printable = true);

// Columns that a UTF-8 text takes: one per character (all Latin-9 characters are narrow).
std::size_t display_width(std::string_view utf8);

// The text cut to at most `width` columns, its last one "…" when it was cut.
std::string fit_width(std::string_view utf8, std::size_t width);

// The bytes in hex, two digits each, separated by `separator`.
std::string hex(const std::vector<std::uint8_t> &bytes, std::string_view separator = " ");

}  // namespace liactl
