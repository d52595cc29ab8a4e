// contacts.cpp - what the contact readers share (lines, type words, the placing of numbers),
// the byte-order marks of UTF-8 and UTF-16, and the reader that tells vCard from CSV. The vCard
// reader and writer are in vcard.cpp, the CSV ones in csv.cpp.
#include "contacts.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "contact_text.hpp"

namespace liactl {

namespace contact_text {

// Compares byte by byte without regard to letter case. The casts to unsigned char are needed
// because toupper is undefined for a negative char, which a byte of a UTF-8 letter can be. The
// size test comes first so that std::equal cannot run past the end of b.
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

std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view v) {
    std::size_t a = 0, b = v.size();
    while (a < b && (v[a] == ' ' || v[a] == '\t')) ++a;
    while (b > a && (v[b - 1] == ' ' || v[b - 1] == '\t')) --b;
    return std::string(v.substr(a, b - a));
}

// The three bytes are the UTF-8 byte order mark. Left in place, it would stick to the first header
// name or to BEGIN, and neither would be recognised.
std::string_view strip_bom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::size_t line_end(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    return end - at;
}

std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t number = 1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        lines.push_back({number++, text.substr(start, end - start)});
        start = end + line_end(text, end);
    }
    return lines;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || b >= 0x80) {
            word += static_cast<char>(std::tolower(b));
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

Kind kind_of(const std::vector<std::string> &ws) {
    const auto has = [&](std::initializer_list<const char *> names) {
        return std::any_of(ws.begin(), ws.end(), [&](const std::string &w) {
            return std::any_of(names.begin(), names.end(), [&](const char *n) { return w == n; });
        });
    };
    if (has({"cell", "mobile", "iphone", "mobil", "handy", "mobiltelefon", "portable"})) return Kind::kMobile;
    if (has({"fax", "pager", "textphone", "modem", "bbs", "telex", "tty", "tdd", "homefax", "workfax", "otherfax"}))
        return Kind::kNone;
    if (has({"work", "business", "office", "company", "b\u00fcro", "gesch\u00e4ftlich", "dienstlich", "firma"}))
        return Kind::kOffice;
    if (has({"home", "private", "privat"})) return Kind::kHome;
    return Kind::kUntyped;
}

void place_numbers(Contact &c, const std::vector<Number> &numbers) {
    std::string *fields[] = {&c.home, &c.office, &c.mobile};
    static const char *names[] = {"home", "office", "mobile"};
    const auto said = [](const Number &n, std::size_t field) {
        return n.where + ": the number " + n.number + (n.guess.empty() ? "" : " (" + n.guess + ")") + " as the " +
               names[field] + " number";
    };
    std::vector<const Number *> untyped;
    for (const Number &n : numbers) {
        if (n.kind == Kind::kNone) {
            c.notes.push_back(n.where + ": the fax or pager number " + n.number);
        } else if (n.kind == Kind::kUntyped) {
            untyped.push_back(&n);
        } else {
            const auto field = static_cast<std::size_t>(n.kind);
            if (fields[field]->empty()) {
                *fields[field] = n.number;
                if (n.guessed) c.placed.push_back(said(n, field));
            } else {
                c.notes.push_back(n.where + ": a second " + names[field] + " number " + n.number);
            }
        }
    }
    for (const Number *n : untyped) {
        std::string **free =
            std::find_if(std::begin(fields), std::end(fields), [](std::string *f) { return f->empty(); });
        if (free == std::end(fields)) {
            c.notes.push_back(n->where + ": the number " + n->number);
            continue;
        }
        **free = n->number;
        c.placed.push_back(said(*n, static_cast<std::size_t>(free - std::begin(fields))));
    }
}

}  // namespace contact_text

using namespace contact_text;

namespace {

// UTF-16 after its byte-order mark as UTF-8, surrogate pairs joined; nothing, with `error`
// set, when a surrogate stands alone or the text ends inside a character.
std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian, std::string &error) {
    const auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    std::size_t at = 2;  // after the mark
    for (; at + 1 < bytes.size(); at += 2) {
        std::uint32_t cp = unit(at);
        if (cp >= 0xD800 && cp <= 0xDBFF && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            error = "byte " + std::to_string(at + 1) + ": not UTF-16 (a surrogate without its pair)";
            return std::nullopt;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    if (at < bytes.size()) {
        error = "the UTF-16 text ends inside a character";
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::vector<Contact> read_contacts(std::string_view text, std::string &error, const ReadOptions &options) {
    error.clear();
    // A byte-order mark says what the file is, whatever --latin1 says of files without one.
    ReadOptions read = options;
    std::optional<std::string> utf8;
    const bool le = text.substr(0, 2) == "\xFF\xFE", be = text.substr(0, 2) == "\xFE\xFF";
    if (le || be) {
        utf8 = utf16_to_utf8(text, be, error);
        if (!utf8) return {};
        text = *utf8;
        read.latin1 = false;
    } else if (strip_bom(text).size() != text.size()) {
        text = strip_bom(text);
        read.latin1 = false;
    }
    for (const Line &line : split_lines(text)) {
        const std::string first = trim(line.text);
        if (first.empty()) continue;
        if (starts_with(first, "BEGIN:")) return read_vcards(text, error, read);
        break;
    }
    return read_csv(text, error, read);
}

}  // namespace liactl
