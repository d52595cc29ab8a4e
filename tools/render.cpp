// render.cpp - tables, the handset display block and hex lines on standard output.
#include "render.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "records.hpp"
#include "report.hpp"

namespace liactl {

namespace {

// Lays out tables, a framed display window and hex lines, and sends them through say line by line.
// A table is measured first, narrowed only on a terminal, and then its header, rule and rows go
// through the same print_row, so that they share one set of widths. Widths are counted in display
// columns, not bytes, which is why padding and cutting go through display_width and fit_width.
constexpr const char *kBold = "\033[1m";
constexpr const char *kPlain = "\033[0m";
constexpr std::size_t kGap = 2;

// Only adds blanks: a text wider than `width` comes back whole, so callers that need an exact
// width cut it with fit_width first.
std::string pad(const std::string &text, std::size_t width, bool right) {
    const std::size_t used = display_width(text);
    const std::string fill(width > used ? width - used : 0, ' ');
    return right ? fill + text : text + fill;
}

std::string repeat(const std::string &piece, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += piece;
    return text;
}

// Narrows the widest columns, one column at a time, until the row fits `limit` columns.
void fit_columns(std::vector<std::size_t> &widths, const std::vector<TableColumn> &columns, std::size_t limit) {
    auto total = [&] {
        return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + kGap * (widths.size() - 1);
    };
    while (total() > limit) {
        std::size_t widest = widths.size();
        for (std::size_t i = 0; i < widths.size(); ++i) {
            // A column never gets narrower than its header or its `least`. With kWhole as `least`,
            // the largest size_t, this test always holds and the column is left alone.
            if (widths[i] <= std::max(columns[i].least, display_width(columns[i].header))) continue;
            // Of equally wide columns the leftmost is taken, so they shrink in turn: 20 and 30
            // with a limit of 40 become 20 and 20 (42 with the gap), then 19 and 20, then 19 and
            // 19, which fit.
            if (widest == widths.size() || widths[i] > widths[widest]) widest = i;
        }
        if (widest == widths.size()) return;  // every column is as narrow as it may be
        --widths[widest];
    }
}

// Needs a width and a column for each cell. `before` and `after` are added outside the measured
// cells, so escape sequences take no columns, and `after` follows the trimming of trailing blanks.
void print_row(const std::vector<std::string> &cells, const std::vector<std::size_t> &widths,
               const std::vector<TableColumn> &columns, const char *before = "", const char *after = "") {
    std::string line = before;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string cell = fit_width(cells[i], widths[i]);
        const bool last = i + 1 == cells.size();
        line += last && !columns[i].right ? cell : pad(cell, widths[i], columns[i].right);
        if (!last) line += std::string(kGap, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    say(line + after);
}

}  // namespace

Style output_style(const std::string &color_choice) {
    Style style;
    style.terminal = isatty(STDOUT_FILENO) == 1;
    const char *no_color = std::getenv("NO_COLOR");
    // "always" wins over both a pipe and NO_COLOR; a NO_COLOR that is set but empty counts as not
    // set.
    style.color = color_choice == "always" ||
                  (color_choice == "auto" && style.terminal && (no_color == nullptr || *no_color == '\0'));
    if (style.terminal) {
        struct winsize ws {};
        // When the size cannot be read or is under 40 columns, the default width of the Style
        // stays.
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) style.width = ws.ws_col;
    }
    return style;
}

void print_table(const Table &table, const Style &style) {
    const auto &columns = table.columns;
    std::vector<std::size_t> widths;
    std::vector<std::string> headers;
    for (const TableColumn &column : columns) {
        widths.push_back(display_width(column.header));
        headers.push_back(column.header);
    }
    for (const auto &row : table.rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], display_width(row[i]));
    // Off a terminal the widths stay at the longest cell of each column, so no cell is cut.
    if (style.terminal) fit_columns(widths, columns, style.width);

    print_row(headers, widths, columns, style.color ? kBold : "", style.color ? kPlain : "");
    if (style.terminal) {
        std::vector<std::string> rules;
        for (std::size_t width : widths) rules.push_back(repeat("\u2500", width));
        print_row(rules, widths, columns);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        print_row(table.rows[r], widths, columns);
        // `raw` may be shorter than the rows, and an empty entry prints nothing because hex_lines
        // returns no lines for it.
        if (r < table.raw.size())
            for (const std::string &line : hex_lines(table.raw[r])) say(line);
    }
}

void print_screen(const std::string &title, const std::string &place, const std::vector<ScreenLine> &lines) {
    // A one-column mark, a blank and the text, with one blank inside each side of the frame.
    const std::size_t inner = 1 + 1 + kScreenWidth + 2;
    // What lies between the frame's side blanks: mark, blank and text. Were kScreenWidth 16,
    // `inner` would be 20 and `room` 18, the same as 1 + 1 + 16 on each line below.
    const std::size_t room = inner - 2;
    const std::size_t place_width = display_width(place);
    const std::string head = fit_width(title, room > place_width + 1 ? room - place_width - 1 : 1);
    std::string heading = pad(head, room - place_width, false) + place;
    say("\u250c" + repeat("\u2500", inner) + "\u2510");
    say("\u2502 " + pad(fit_width(heading, room), room, false) + " \u2502");
    say("\u251c" + repeat("\u2500", inner) + "\u2524");
    if (lines.empty()) say("\u2502 " + pad("(empty)", room, false) + " \u2502");
    for (const ScreenLine &line : lines)
        say("\u2502 " + pad(fit_width(line.mark, 1), 1, false) + " " +
            pad(fit_width(line.text, kScreenWidth), kScreenWidth, false) + " \u2502");
    say("\u2514" + repeat("\u2500", inner) + "\u2518");
}

std::vector<std::string> hex_lines(const std::string &hex_text) {
    // "xx " per byte: 16 bytes take 48 characters.
    constexpr std::size_t kPerLine = 16 * 3;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < hex_text.size(); start += kPerLine) {
        std::string piece = hex_text.substr(start, kPerLine);
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        // Both prefixes are 8 characters, so the bytes line up. 17 bytes make a text of 50
        // characters: the first piece of 48 loses its trailing blank, and the second holds the
        // last byte. This relies on a separator of one character.
        lines.push_back((start == 0 ? "    raw " : "        ") + piece);
    }
    return lines;
}

}  // namespace liactl
