// input.cpp - UTF-8 checks, Latin-1 and Latin-9 conversion of arguments and contact texts (with
// the composition of accents Latin-9 has as letters), numbers in the form a handset dials, dial
// characters and decimal numbers. The Latin-9 bytes come from the library's own code-point map.
#include "input.hpp"

#include <cctype>
#include <cstdio>
#include <set>

#include "dectlia.h"

namespace liactl {

namespace {

// One decoded code point and the bytes it took; `ok` false for a malformed sequence.
struct CodePoint {
    std::uint32_t value = 0;
    std::size_t length = 1;
    bool ok = false;
};

CodePoint decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    std::uint32_t value = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07, least = 0x10000;
    else
        return {};
    if (at + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length, true};
}

// The eight code points that Latin-1 has at the places where Latin-9 put other characters:
// their byte means something else on a handset.
bool replaced_in_latin9(std::uint32_t cp) {
    switch (cp) {
        case 0xA4:
        case 0xA6:
        case 0xA8:
        case 0xB4:
        case 0xB8:
        case 0xBC:
        case 0xBD:
        case 0xBE: return true;
        default: return false;
    }
}

bool control(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Characters that show as nothing or as a blank of no telling width: combining marks, zero-width
// characters and joiners, direction marks, blanks other than space and no-break space, variation
// selectors, tags. A refusal names them by code point, since they cannot be seen.
bool invisible(std::uint32_t cp) {
    static constexpr std::pair<std::uint32_t, std::uint32_t> kRanges[] = {
        {0x0300, 0x036F}, {0x061C, 0x061C}, {0x115F, 0x1160},   {0x1680, 0x1680},   {0x180E, 0x180E},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
        {0x20D0, 0x20FF}, {0x3000, 0x3000}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
        {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
    };
    for (const auto &[low, high] : kRanges)
        if (cp >= low && cp <= high) return true;
    return false;
}

// An ASCII letter and a combining accent that Latin-9 has as one letter, and that letter: the
// canonical compositions (as NFC makes them) of every composed letter of Latin-9.
struct Composition {
    char base;
    std::uint32_t mark;
    std::uint32_t letter;
};
constexpr Composition kCompositions[] = {
    {'A', 0x300, 0xC0},  {'A', 0x301, 0xC1},  {'A', 0x302, 0xC2},  {'A', 0x303, 0xC3},  {'A', 0x308, 0xC4},
    {'A', 0x30A, 0xC5},  {'C', 0x327, 0xC7},  {'E', 0x300, 0xC8},  {'E', 0x301, 0xC9},  {'E', 0x302, 0xCA},
    {'E', 0x308, 0xCB},  {'I', 0x300, 0xCC},  {'I', 0x301, 0xCD},  {'I', 0x302, 0xCE},  {'I', 0x308, 0xCF},
    {'N', 0x303, 0xD1},  {'O', 0x300, 0xD2},  {'O', 0x301, 0xD3},  {'O', 0x302, 0xD4},  {'O', 0x303, 0xD5},
    {'O', 0x308, 0xD6},  {'S', 0x30C, 0x160}, {'U', 0x300, 0xD9},  {'U', 0x301, 0xDA},  {'U', 0x302, 0xDB},
    {'U', 0x308, 0xDC},  {'Y', 0x301, 0xDD},  {'Y', 0x308, 0x178}, {'Z', 0x30C, 0x17D}, {'a', 0x300, 0xE0},
    {'a', 0x301, 0xE1},  {'a', 0x302, 0xE2},  {'a', 0x303, 0xE3},  {'a', 0x308, 0xE4},  {'a', 0x30A, 0xE5},
    {'c', 0x327, 0xE7},  {'e', 0x300, 0xE8},  {'e', 0x301, 0xE9},  {'e', 0x302, 0xEA},  {'e', 0x308, 0xEB},
    {'i', 0x300, 0xEC},  {'i', 0x301, 0xED},  {'i', 0x302, 0xEE},  {'i', 0x308, 0xEF},  {'n', 0x303, 0xF1},
    {'o', 0x300, 0xF2},  {'o', 0x301, 0xF3},  {'o', 0x302, 0xF4},  {'o', 0x303, 0xF5},  {'o', 0x308, 0xF6},
    {'s', 0x30C, 0x161}, {'u', 0x300, 0xF9},  {'u', 0x301, 0xFA},  {'u', 0x302, 0xFB},  {'u', 0x308, 0xFC},
    {'y', 0x301, 0xFD},  {'y', 0x308, 0xFF},  {'z', 0x30C, 0x17E},
};

// The letter that `base` and the combining `mark` compose, or 0.
std::uint32_t composed(std::uint32_t base, std::uint32_t mark) {
    for (const Composition &c : kCompositions)
        if (static_cast<std::uint32_t>(c.base) == base && c.mark == mark) return c.letter;
    return 0;
}

// Characters that address books and phones put into numbers for reading: blanks, dashes, dots,
// slashes and brackets, the no-break and narrow blanks, the hyphens of Unicode, and the invisible
// direction marks and isolates that some phones write around a number.
bool number_separator(std::uint32_t cp) {
    switch (cp) {
        case ' ':
        case '\t':
        case '-':
        case '.':
        case '/':
        case '(':
        case ')':
        case 0xA0:
        case 0x2007:
        case 0x202F:
        case 0xFEFF: return true;
        default:
            return (cp >= 0x2010 && cp <= 0x2013) || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                   (cp >= 0x2066 && cp <= 0x2069);
    }
}

}  // namespace

std::optional<std::size_t> utf8_error(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = decode(text, at);
        if (!cp.ok) return at;
        at += cp.length;
    }
    return std::nullopt;
}

std::string latin1_to_utf8(std::string_view latin1) {
    std::string utf8;
    for (char c : latin1) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

HandsetText to_handset(std::string_view utf8) {
    HandsetText out;
    std::set<std::string> seen;  // each left-out character is named once
    for (std::size_t at = 0; at < utf8.size();) {
        CodePoint cp = decode(utf8, at);
        if (cp.ok && at + cp.length < utf8.size()) {
            const CodePoint next = decode(utf8, at + cp.length);
            if (const std::uint32_t letter = next.ok ? composed(cp.value, next.value) : 0) {
                cp.value = letter;
                cp.length += next.length;
            }
        }
        if (!cp.ok) {  // callers check first; a stray byte is dropped, never passed on
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(utf8[at]));
            if (seen.insert(byte).second) out.dropped.push_back(std::string("byte ") + byte);
            ++at;
            continue;
        }
        const unsigned int byte = to_latin9(cp.value);
        if (byte > 0xFF || replaced_in_latin9(cp.value) || control(cp.value)) {
            std::string name;
            if (control(cp.value) || invisible(cp.value)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp.value));
                name = code;
            } else {
                name = std::string(utf8.substr(at, cp.length));
            }
            if (seen.insert(name).second) out.dropped.push_back(name);
        } else {
            out.latin9 += static_cast<char>(byte);
        }
        at += cp.length;
    }
    return out;
}

std::string list_dropped(const std::vector<std::string> &dropped) {
    std::string text;
    for (const std::string &d : dropped) text += (text.empty() ? "" : ", ") + d;
    return text;
}

std::string dial_form(std::string_view number) {
    std::string_view v = number;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (v.size() >= 4 && lower(v[0]) == 't' && lower(v[1]) == 'e' && lower(v[2]) == 'l' && v[3] == ':')
        v.remove_prefix(4);
    std::string out;
    for (std::size_t at = 0; at < v.size();) {
        const CodePoint cp = decode(v, at);
        // "+49 (0)160": the trunk prefix that is dialled only from within the country.
        if (v.substr(at, 3) == "(0)" && out.size() > 1 && out[0] == '+') {
            at += 3;
            continue;
        }
        if (!cp.ok || !number_separator(cp.value)) out += v.substr(at, cp.length);
        at += cp.length;
    }
    return out;
}

std::optional<char> non_dial(std::string_view number) {
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '+' && i == 0) continue;
        if (c == '+' || kDialCharacters.find(c) == std::string_view::npos) return c;
    }
    return std::nullopt;
}

std::optional<long long> whole_number(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace liactl
