// contact_text.hpp - what the readers of contact files share: texts compared without regard
// to ASCII case, blanks trimmed, a byte-order mark skipped, the file's physical lines, and the
// numbers of a contact put into the three number fields of an entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contacts.hpp"

namespace liactl::contact_text {

// Equal without regard to ASCII case.
bool same(std::string_view a, std::string_view b);
bool starts_with(std::string_view text, std::string_view prefix);
std::string upper(std::string_view text);
std::string lower(std::string_view text);
// Without the blanks and tabs at its ends.
std::string trim(std::string_view v);
// Without a UTF-8 byte-order mark at its start.
std::string_view strip_bom(std::string_view text);

// The bytes of the line end that begins at `at`: LF, or CRs and an LF after them, or CRs
// alone; 0 when none begins there.
std::size_t line_end(std::string_view text, std::size_t at);

// One physical line with its number; `text` without its line end.
struct Line {
    std::size_t number;
    std::string_view text;
};
std::vector<Line> split_lines(std::string_view text);

// The words of a type, a label or a column name, in lower case: "Phone : home fax" gives
// phone, home, fax. Bytes of UTF-8 characters count as letters.
std::vector<std::string> words(std::string_view text);

// The field a number goes to, by the words of its type, label or column: mobile before none
// (fax, pager and the like have no field) before office before home; `kUntyped` when the words
// name none of them.
enum class Kind { kHome, kOffice, kMobile, kUntyped, kNone };
Kind kind_of(const std::vector<std::string> &words);

// One number of a contact before it has a field. `where` says where it stands ("line 7", or a
// CSV column's name); `guess` is set when its field is a guess (no type, a type or a label
// the handset has no field for): "no type", "type ISDN", "label Büro", or "" for a CSV column
// whose name says it. Guessed numbers go to the fields that are free.
struct Number {
    Kind kind;
    std::string number;
    std::string where;
    bool guessed = false;
    std::string guess;
};

// Puts the numbers into the contact's home, office and mobile fields: each typed one into its
// field while that is free, then the guessed ones into the fields still free. What finds no
// field becomes a note; where a guessed one went is said in `placed`.
void place_numbers(Contact &c, const std::vector<Number> &numbers);

}  // namespace liactl::contact_text
