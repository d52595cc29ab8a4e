// contacts.cpp - what the contact readers share, the reader that tells vCard from CSV, and the
// dial form of a number. The vCard reader and writer are in vcard.cpp, the CSV ones in
// csv.cpp.
#include "contacts.hpp"

#include <algorithm>
#include <cctype>

#include "contact_text.hpp"

namespace liactl {

namespace contact_text {

bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same(text.substr(0, prefix.size()), prefix);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view v) {
    std::size_t a = 0, b = v.size();
    while (a < b && (v[a] == ' ' || v[a] == '\t')) ++a;
    while (b > a && (v[b - 1] == ' ' || v[b - 1] == '\t')) --b;
    return std::string(v.substr(a, b - a));
}

std::string_view strip_bom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t number = 1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        start = next;
    }
    return lines;
}

}  // namespace contact_text

using namespace contact_text;

std::string dial_form(std::string_view number) {
    std::string_view v = number;
    if (starts_with(v, "tel:")) v.remove_prefix(4);
    std::string out;
    for (char c : v)
        if (c != ' ' && c != '-' && c != '.' && c != '/' && c != '(' && c != ')' && c != '\t') out += c;
    return out;
}

std::vector<Contact> read_contacts(std::string_view text, std::string &error) {
    error.clear();
    for (const Line &line : split_lines(strip_bom(text))) {
        const std::string first = trim(line.text);
        if (first.empty()) continue;
        if (starts_with(first, "BEGIN:VCARD")) return read_vcards(text);
        break;
    }
    return read_csv(text, error);
}

}  // namespace liactl
