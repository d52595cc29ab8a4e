// contact_text.hpp - what the readers of contact files share: texts compared without regard
// to ASCII case, blanks trimmed, a byte-order mark skipped, and the file's physical lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace liactl::contact_text {

// Equal without regard to ASCII case.
bool same(std::string_view a, std::string_view b);
bool starts_with(std::string_view text, std::string_view prefix);
std::string upper(std::string_view text);
// Without the blanks and tabs at its ends.
std::string trim(std::string_view v);
// Without a UTF-8 byte-order mark at its start.
std::string_view strip_bom(std::string_view text);

// One physical line with its number; `text` without its line end (LF or CR LF).
struct Line {
    std::size_t number;
    std::string_view text;
};
std::vector<Line> split_lines(std::string_view text);

}  // namespace liactl::contact_text
