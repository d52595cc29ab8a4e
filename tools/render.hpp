// render.hpp - how liactl lays out what it shows: aligned tables fitted to the terminal, the
// framed block of a handset's display, and the hex of raw records.
#pragma once

#include <string>
#include <vector>

#include "dectlia.h"

namespace liactl {

// How standard output takes what liactl shows.
struct Style {
    bool terminal = false;   // standard output is a terminal
    bool color = false;      // use colours (terminal by default, or when asked)
    std::size_t width = 80;  // columns to fit the output to on a terminal
};
// The style for --color auto, always or never (NO_COLOR set turns auto off).
Style output_style(const std::string &color_choice);

// A column that is never narrowed: numbers, dates and marks are shown whole.
inline constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

struct TableColumn {
    std::string header;
    bool right = false;          // numbers are aligned to the right
    std::size_t least = kWhole;  // on a terminal, names may be narrowed down to this
};

struct Table {
    std::vector<TableColumn> columns;
    std::vector<std::vector<std::string>> rows;  // UTF-8 cells, one per column
    std::vector<std::string> raw;                // per row: its record in hex, shown under it when set
};

// Prints the table on standard output: columns two blanks apart, aligned; on a terminal fitted
// to its width (cells cut with "…"), the header in bold with colours and ruled; to a pipe plain.
void print_table(const Table &table, const Style &style);

// One line of a handset's display: a one-column mark (the new-letter initial, a new call) and
// the text, cut to the display's width.
struct ScreenLine {
    std::string mark;
    std::string text;
};

// Characters a handset's display shows on one line.
inline constexpr std::size_t kScreenWidth = IFDB_HANDSET_NAME_WIDTH;

// Draws the window as a handset's display shows it: a frame with the title and the window's
// place in the list, then the lines in order.
void print_screen(const std::string &title, const std::string &place, const std::vector<ScreenLine> &lines);

// Bytes in hex, 16 to a line, each line indented under a table row.
std::vector<std::string> hex_lines(const std::string &hex_text);

}  // namespace liactl
