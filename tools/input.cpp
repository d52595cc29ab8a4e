// input.cpp - UTF-8 checks, Latin-1 and Latin-9 conversion of arguments and contact texts, dial
// characters and decimal numbers. The Latin-9 bytes come from the library's own code-point map.
#include "input.hpp"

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
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07, least = 0x10000;
    else return {};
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
        const CodePoint cp = decode(utf8, at);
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
            if (control(cp.value)) {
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
