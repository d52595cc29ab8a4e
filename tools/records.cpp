// records.cpp - field records of the list reads, Latin-9 shown as UTF-8, widths and hex.
#include "records.hpp"

#include <cstdlib>
#include <memory>

#include "dectlia.h"

namespace liactl {

// Takes the bytes of a list read apart into records, and prepares their texts for showing.
// split_records fills the Record objects that find and text then search, first match first;
// to_utf8 turns a field's Latin-9 text into UTF-8, which display_width measures and fit_width
// cuts. The functions keep no state between calls and pass their results by value, except find,
// whose pointer leads into the record itself and lasts only as long as its fields stay unchanged.
const std::string *Record::find(std::uint8_t id) const {
    for (const Field &field : fields)
        if (field.id == id) return &field.text;
    return nullptr;
}

std::string Record::text(std::uint8_t id) const {
    const std::string *found = find(id);
    return found ? *found : std::string();
}

// Each outer pass takes at least one byte, so the loop ends on any input. The bytes 01 41 00 00
// give one complete record with field 1 = "A"; 01 41 alone gives the same field with complete set
// to false. A lone 00 gives a record without fields, and a length of 0 gives no records.
std::vector<Record> split_records(const std::uint8_t *data, std::size_t length) {
    std::vector<Record> records;
    std::size_t pos = 0;
    while (pos < length) {
        Record record;
        const std::size_t start = pos;
        while (pos < length && data[pos] != 0x00) {
            Field field;
            field.id = data[pos++];
            while (pos < length && data[pos] != 0x00) field.text.push_back(static_cast<char>(data[pos++]));
            record.fields.push_back(std::move(field));
            if (pos < length) ++pos;  // the text's 0x00
        }
        if (pos < length)
            ++pos;  // the record's closing 0x00
        else
            record.complete = false;
        record.bytes.assign(data + start, data + pos);
        records.push_back(std::move(record));
    }
    return records;
}

std::string to_utf8(std::string_view latin9, bool printable) {
    const std::string terminated(latin9);  // the library reads up to a zero
    const std::unique_ptr<char, decltype(&std::free)> converted(latin9_to_utf8(terminated.c_str()), &std::free);
    if (!converted) return "?";
    const std::string_view utf8(converted.get());
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of 0x80 and above never meet the control test below, so multi-byte characters pass
        // through whole; only the 0xC2 pairs need the look ahead.
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+0080..U+009F arrive as 0xC2 0x80..0x9F; THREE_DOT, the library's cut mark, is one.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            if (next == THREE_DOT)
                shown += "\u2026";
            else if (printable)
                shown += '?';
            else
                shown.append({static_cast<char>(c), static_cast<char>(next)});
        } else if (printable && (c < 0x20 || c == 0x7F)) {
            shown += '?';
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::size_t display_width(std::string_view utf8) {
    std::size_t width = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    return width;
}

std::string fit_width(std::string_view utf8, std::size_t width) {
    if (display_width(utf8) <= width) return std::string(utf8);
    if (width == 0) return "";
    std::string cut;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        // Stops at the start of the character that would fill the last column, which the mark
        // takes instead: "Telephone" at width 5 keeps "Tele" and becomes "Tele…". Continuation
        // bytes do not count, so no character is split.
        if (starts && ++columns == width) break;
        cut += utf8[i];
    }
    // One cut mark at most: a text the library already cut ends in one of its own.
    static constexpr std::string_view kMark = "\u2026";
    // Blanks and marks can alternate at the end, hence the loop: "Ann …" loses the mark, then the
    // blank, and ends as "Ann…" once the new mark is added.
    for (;;) {
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (cut.size() < kMark.size() || cut.compare(cut.size() - kMark.size(), kMark.size(), kMark) != 0) break;
        cut.resize(cut.size() - kMark.size());
    }
    return cut + std::string(kMark);
}

std::string hex(const std::vector<std::uint8_t> &bytes, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += separator;
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace liactl
