// contacts.cpp - the vCard and CSV readers and writers of liactl phonebook import and export.
// The readers take any bytes: every index is checked against the text's end, and what they
// cannot read becomes a problem of the contact, never a crash or a silent loss.
#include "contacts.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "input.hpp"

namespace liactl {

namespace {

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

// The three bytes are the UTF-8 byte order mark. Left in place, it would stick to the first header
// name or to BEGIN, and neither would be recognised.
std::string_view strip_bom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// One physical line with its number; `text` without its line end.
struct Line {
    // Counted from 1; a joined logical line carries the number of its first physical line.
    std::size_t number;
    // Owns nothing: split_lines points it into the caller's text, unfold into its storage, and
    // these must outlive the Line.
    std::string_view text;
};

std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t number = 1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // Worked out before npos is replaced below; for a last line without a line end it is
        // text.size(), which ends the loop.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        start = next;
    }
    return lines;
}

// ---- text in a character set -------------------------------------------------------------

// The eight places where Latin-9 and Windows-1252 differ from Latin-1, as UTF-8.
std::optional<std::string> latin9_extra(unsigned char b) {
    // No value means that the byte stands for the same character as in Latin-1, and the caller
    // converts it that way.
    switch (b) {
        case 0xA4: return "\u20AC";
        case 0xA6: return "\u0160";
        case 0xA8: return "\u0161";
        case 0xB4: return "\u017D";
        case 0xB8: return "\u017E";
        case 0xBC: return "\u0152";
        case 0xBD: return "\u0153";
        case 0xBE: return "\u0178";
        default: return std::nullopt;
    }
}

std::optional<std::string> cp1252_extra(unsigned char b) {
    switch (b) {
        case 0x80: return "\u20AC";
        case 0x8A: return "\u0160";
        case 0x9A: return "\u0161";
        case 0x8E: return "\u017D";
        case 0x9E: return "\u017E";
        case 0x8C: return "\u0152";
        case 0x9C: return "\u0153";
        case 0x9F: return "\u0178";
        default: return std::nullopt;
    }
}

// The bytes in the named character set as UTF-8, or nothing for a set this reader does not know.
std::optional<std::string> to_utf8_from(std::string_view bytes, std::string_view charset) {
    // An absent CHARSET arrives as an empty string and is treated like UTF-8: the bytes pass
    // through unchecked, and value_text tests the result afterwards.
    const std::string set = upper(charset);
    if (set.empty() || set == "UTF-8" || set == "UTF8" || set == "US-ASCII" || set == "ASCII") return std::string(bytes);
    const bool latin9 = set == "ISO-8859-15" || set == "LATIN-9" || set == "LATIN9";
    const bool cp1252 = set == "WINDOWS-1252" || set == "CP1252";
    if (!latin9 && !cp1252 && set != "ISO-8859-1" && set != "LATIN1" && set != "LATIN-1") return std::nullopt;
    std::string utf8;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The exceptions of the set come first, Latin-1 is the rule for the rest: 0xA4 gives the
        // euro sign from ISO-8859-15 but U+00A4 from ISO-8859-1.
        const auto extra = latin9 ? latin9_extra(b) : cp1252 ? cp1252_extra(b) : std::nullopt;
        utf8 += extra ? *extra : latin1_to_utf8(std::string_view(&c, 1));
    }
    return utf8;
}

// ---- vCard ------------------------------------------------------------------------------------

// One content line: name, parameters (upper-case names; bare 2.1 types as TYPE) and raw value.
struct Property {
    std::size_t line = 0;
    std::string name;
    // Kept in the order of the line and with duplicates, since TEL;TYPE=home;TYPE=voice holds two
    // TYPE entries.
    std::vector<std::pair<std::string, std::string>> params;
    std::string value;

    // Gathers the types of all TYPE parameters in upper case, as slot_of compares them:
    // TYPE=cell,voice gives CELL and VOICE. Empty pieces between commas are dropped.
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto &[key, value] : params) {
            if (key != "TYPE") continue;
            for (std::size_t start = 0; start <= value.size();) {
                std::size_t comma = value.find(',', start);
                // With no comma left the end of the value serves as one, so start becomes size() +
                // 1 and the loop ends.
                if (comma == std::string::npos) comma = value.size();
                if (comma > start) out.push_back(upper(value.substr(start, comma - start)));
                start = comma + 1;
            }
        }
        return out;
    }
    // The first parameter of that name wins. The key must be in upper case, and a missing
    // parameter looks the same as an empty one.
    std::string param(const char *key) const {
        for (const auto &[k, v] : params)
            if (k == key) return v;
        return "";
    }
};

std::string unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
}

// Parses "group.NAME;P=V;P2:value"; nothing when the line has no colon outside quotes.
std::optional<Property> parse_property(std::string_view text, std::size_t line) {
    // A quoted parameter may hold a colon, so the first one outside quotes ends the head. Later
    // colons belong to the value: TEL;VALUE=uri:tel:+4930 has the value tel:+4930.
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    Property p;
    p.line = line;
    p.value = std::string(text.substr(colon + 1));
    const std::string_view head = text.substr(0, colon);
    std::vector<std::string_view> parts;
    quoted = false;
    std::size_t start = 0;
    // Runs one step past the head so that the last part is pushed by the same code as those before
    // a semicolon; the index is tested before each access to head[i].
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string_view name = parts.empty() ? std::string_view() : parts[0];
    // Drops a group prefix, so item1.TEL is handled as TEL.
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
    p.name = upper(name);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t eq = parts[i].find('=');
        if (eq == std::string_view::npos) {
            // vCard 2.1 names a type or an encoding bare: TEL;HOME;VOICE, N;QUOTED-PRINTABLE.
            const std::string bare = upper(parts[i]);
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT")
                p.params.emplace_back("ENCODING", bare);
            else
                p.params.emplace_back("TYPE", bare);
        } else {
            // Names are put in upper case for the exact comparisons in types() and param(); the
            // value keeps its case and loses only its enclosing quotes.
            p.params.emplace_back(upper(parts[i].substr(0, eq)), unquote(parts[i].substr(eq + 1)));
        }
    }
    return p;
}

bool quoted_printable(std::string_view head) {
    return upper(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// The logical lines: folded lines (a line end followed by a blank or tab) joined, and the soft
// line breaks of quoted-printable values ("=" at the end of a line) joined.
std::vector<Line> unfold(const std::vector<Line> &lines, std::vector<std::string> &storage) {
    std::vector<Line> out;
    // The returned lines are views into storage, so it must not reallocate while it is filled:
    // that would move the strings, and the characters of short ones with them. Each logical line
    // uses up at least one physical line, so this size is enough as long as storage comes in
    // empty.
    storage.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string text(lines[i].text);
        // Taken before the joins below move i on.
        const std::size_t number = lines[i].number;
        // Whether the value is quoted-printable is known once the line's colon is in (a photo's
        // base64 value may take thousands of folded lines: no scan per line).
        std::optional<bool> qp;
        for (;;) {
            if (!qp) {
                const std::size_t colon = text.find(':');
                // Only the part before the colon is searched, so a value that merely mentions the
                // encoding does not count. Until a colon has come in, qp stays unset and the
                // search is repeated after each join.
                if (colon != std::string::npos) qp = quoted_printable(std::string_view(text).substr(0, colon));
            }
            if (i + 1 < lines.size() && !lines[i + 1].text.empty() &&
                (lines[i + 1].text[0] == ' ' || lines[i + 1].text[0] == '\t')) {
                // Drops only the one blank or tab that marks the fold; a further one belongs to
                // the text, so "Mus" and "  ter" join to "Mus ter".
                text += lines[++i].text.substr(1);
            } else if (qp.value_or(false) && !text.empty() && text.back() == '=' && i + 1 < lines.size()) {
                // The "=" only marks the break and goes; the next line is added whole.
                text.pop_back();
                text += lines[++i].text;
            } else {
                break;
            }
        }
        storage.push_back(std::move(text));
        out.push_back({number, storage.back()});
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decode_quoted_printable(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Both digits must be there, otherwise the "=" is copied as it stands. "=C3=BC" becomes
        // the bytes 0xC3 (12 * 16 + 3) and 0xBC, which together are one UTF-8 letter, so the
        // character set can be applied only to the decoded result.
        if (v[i] == '=' && i + 2 < v.size() && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Splits a structured value at unescaped semicolons, then undoes the escapes of each part.
std::vector<std::string> components(std::string_view v, bool structured) {
    // Begins with one empty part, so the result is never empty and callers may take [0] unchecked.
    // With structured false a semicolon is plain text and there is just this one part.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '\\' && i + 1 < v.size()) {
            // The escaped character is consumed here and never reaches the semicolon test: A\;B;C
            // gives "A;B" and "C". A backslash at the very end has nothing to escape and is kept.
            const char n = v[++i];
            out.back() += (n == 'n' || n == 'N') ? '\n' : n;
        } else if (c == ';' && structured) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The value as UTF-8 after its encoding and character set; a problem when neither is known or
// the result is not UTF-8.
std::optional<std::string> value_text(const Property &p, Contact &contact, const char *what) {
    // The order is fixed: the transfer encoding yields bytes, the character set turns them into
    // UTF-8, and only that can be checked. Problems go to the contact passed in, which for FN and
    // ORG is read_vcards' stand_in and not the card.
    std::string raw = p.value;
    const std::string encoding = upper(p.param("ENCODING"));
    if (encoding == "QUOTED-PRINTABLE") raw = decode_quoted_printable(raw);
    else if (!encoding.empty() && encoding != "8BIT" && encoding != "7BIT") {
        contact.problems.push_back(std::string(what) + ": encoding " + encoding + " is not read");
        return std::nullopt;
    }
    const std::string charset = p.param("CHARSET");
    auto utf8 = to_utf8_from(raw, charset);
    if (!utf8) {
        contact.problems.push_back(std::string(what) + ": character set " + charset + " is not read");
        return std::nullopt;
    }
    if (utf8_error(*utf8)) {
        contact.problems.push_back(std::string(what) + ": not UTF-8 (and no CHARSET says what it is)");
        return std::nullopt;
    }
    return utf8;
}

std::string trim(std::string_view v) {
    std::size_t a = 0, b = v.size();
    while (a < b && (v[a] == ' ' || v[a] == '\t')) ++a;
    while (b > a && (v[b - 1] == ' ' || v[b - 1] == '\t')) --b;
    return std::string(v.substr(a, b - a));
}

// Which field a TEL fills by its types: cell before work before home; none for fax and pager.
enum class Slot { kHome, kOffice, kMobile, kAny, kNone };

// The order of the tests decides when a number has several types: CELL with WORK is mobile, and
// WORK with FAX gets no field because fax is tested before work. VOICE alone leaves kAny.
Slot slot_of(const std::vector<std::string> &types) {
    auto has = [&](const char *t) { return std::find(types.begin(), types.end(), t) != types.end(); };
    if (has("CELL") || has("MOBILE") || has("IPHONE")) return Slot::kMobile;
    if (has("FAX") || has("PAGER") || has("TEXTPHONE") || has("MODEM") || has("BBS")) return Slot::kNone;
    if (has("WORK")) return Slot::kOffice;
    if (has("HOME")) return Slot::kHome;
    return Slot::kAny;
}

// A number held back until its card is complete, because the field it gets depends on the card's
// other numbers.
struct Tel {
    Slot slot;
    std::string number;
    std::size_t line;
};

// Typed numbers go first, whatever their order on the card, so that an untyped one cannot take a
// field that a later typed one names. TEL:1 followed by TEL;HOME:2 gives home 2 and office 1. A
// number that finds no field ends up in the notes.
void place_numbers(Contact &c, const std::vector<Tel> &tels) {
    // The order must match Slot: kHome, kOffice and kMobile serve as the indexes 0, 1 and 2 here
    // and in names. kNone and kAny are sorted out before the index is used.
    std::string *fields[] = {&c.home, &c.office, &c.mobile};
    static const char *names[] = {"home", "office", "mobile"};
    std::vector<const Tel *> untyped;
    for (const Tel &tel : tels) {
        if (tel.slot == Slot::kNone) {
            c.notes.push_back("line " + std::to_string(tel.line) + ": the fax or pager number " + tel.number);
        } else if (tel.slot == Slot::kAny) {
            untyped.push_back(&tel);
        } else {
            std::string &field = *fields[static_cast<int>(tel.slot)];
            if (field.empty()) field = tel.number;
            else
                c.notes.push_back("line " + std::to_string(tel.line) + ": a second " + names[static_cast<int>(tel.slot)] +
                                  " number " + tel.number);
        }
    }
    for (const Tel *tel : untyped) {
        // Searched anew for each number, in the order home, office, mobile, so that it sees what
        // the numbers before it have filled.
        std::string **free = std::find_if(std::begin(fields), std::end(fields), [](std::string *f) { return f->empty(); });
        if (free != std::end(fields)) **free = tel->number;
        else
            c.notes.push_back("line " + std::to_string(tel->line) + ": the number " + tel->number);
    }
}

}  // namespace

// Drops a leading "tel:" in any letter case and the usual separators. Other characters stay, the
// plus sign included: "tel:+49 (30) 12-34" becomes "+49301234".
std::string dial_form(std::string_view number) {
    std::string_view v = number;
    if (starts_with(v, "tel:")) v.remove_prefix(4);
    std::string out;
    for (char c : v)
        if (c != ' ' && c != '-' && c != '.' && c != '/' && c != '(' && c != ')' && c != '\t') out += c;
    return out;
}

std::vector<Contact> read_vcards(std::string_view text) {
    // Owns the text that the views in lines point to, so it must live as long as they are read.
    std::vector<std::string> storage;
    const std::vector<Line> lines = unfold(split_lines(strip_bom(text)), storage);
    std::vector<Contact> contacts;
    std::optional<Contact> card;
    std::vector<Tel> tels;
    std::string formatted, organisation;
    // FN and ORG stand in for a missing N only: what was wrong with them counts only then.
    Contact stand_in;
    bool has_name = false;
    // Completes the open card and hands it over; card must hold a value. When N is missing,
    // unreadable or empty, FN becomes the last name, or ORG when there is no FN either. The reset
    // puts the loop back outside a card.
    const auto finish = [&] {
        if (!has_name || (card->last.empty() && card->first.empty())) {
            card->last = formatted.empty() ? organisation : formatted;
            card->first.clear();
            if (card->last.empty())
                card->problems.insert(card->problems.end(), stand_in.problems.begin(), stand_in.problems.end());
        }
        place_numbers(*card, tels);
        contacts.push_back(std::move(*card));
        card.reset();
    };
    for (const Line &line : lines) {
        if (trim(line.text).empty()) continue;
        const auto p = parse_property(line.text, line.number);
        if (!p) {
            if (card) card->problems.push_back("line " + std::to_string(line.number) + " is no vCard line; left out");
            continue;
        }
        if (p->name == "BEGIN" && same(trim(p->value), "VCARD")) {
            if (card) {
                // The unfinished card is kept with its problem and closed before the new one
                // begins.
                card->problems.push_back("line " + std::to_string(line.number) + ": a vCard begins before this one ended");
                finish();
            }
            card.emplace();
            card->line = line.number;
            // What is collected beside the card must be cleared here, or a name or number of one
            // card would turn up in the next.
            tels.clear();
            formatted.clear();
            organisation.clear();
            stand_in.problems.clear();
            has_name = false;
            continue;
        }
        if (!card) continue;  // lines outside a vCard
        if (p->name == "END" && same(trim(p->value), "VCARD")) {
            finish();
            continue;
        }
        if (p->name == "N") {
            if (auto v = value_text(*p, *card, "N")) {
                const std::vector<std::string> parts = components(*v, true);
                // Only the first two parts of N are used, the family name and the given name. A
                // repeated N overwrites the one before.
                card->last = trim(parts[0]);
                card->first = parts.size() > 1 ? trim(parts[1]) : "";
                // Stays false when value_text failed, so that finish falls back to FN or ORG while
                // the problem remains on the card.
                has_name = true;
            }
        } else if (p->name == "FN") {
            // FN is a single text in which a semicolon is an ordinary character, so it is not
            // split; ORG below is structured, and its first part is the organisation's name.
            if (auto v = value_text(*p, stand_in, "FN")) formatted = trim(components(*v, false)[0]);
        } else if (p->name == "ORG") {
            if (auto v = value_text(*p, stand_in, "ORG")) organisation = trim(components(*v, true)[0]);
        } else if (p->name == "TEL") {
            if (auto v = value_text(*p, *card, "TEL")) {
                // A value made up of separators alone becomes empty here and is then dropped
                // without a note.
                const std::string number = dial_form(trim(components(*v, false)[0]));
                if (!number.empty()) tels.push_back({slot_of(p->types()), number, line.number});
            }
        }
    }
    if (card) {
        // The text ended inside a card, which is still returned, with the problem attached.
        card->problems.push_back("the vCard that begins here has no END:VCARD");
        finish();
    }
    return contacts;
}

// ---- CSV ----------------------------------------------------------------------------------

namespace {

// One record: its fields and the line it begins on; `broken` when a quote was never closed.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
    bool broken = false;
};

// Reads by character and not by line, because a quoted field may hold separators and line ends.
// Line feeds inside quotes are counted too, so a record after a field of several lines still gets
// the number it begins on.
std::vector<CsvRecord> csv_records(std::string_view text, char separator) {
    std::vector<CsvRecord> records;
    std::size_t line = 1, i = 0;
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        std::string field;
        bool quoted = false, was_quoted = false;
        for (;;) {
            if (i >= text.size()) {
                // The end of the text closes both field and record: "a," gives two fields, the
                // second empty. Reaching it inside quotes is what makes a record broken.
                record.broken = quoted;
                record.fields.push_back(std::move(field));
                break;
            }
            const char c = text[i++];
            if (quoted) {
                if (c == '"') {
                    // Inside quotes a doubled quote stands for one quote character, and a single
                    // one ends the quoting: "a""b" reads as a"b.
                    if (i < text.size() && text[i] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') ++line;
                    field += c;
                }
            } else if (c == '"' && field.empty() && !was_quoted) {
                // Only a quote at the start of a field opens quoting; in 5"x it is an ordinary
                // character.
                quoted = was_quoted = true;
            } else if (c == separator) {
                record.fields.push_back(std::move(field));
                field.clear();
                was_quoted = false;
            } else if (c == '\n' || c == '\r') {
                // CRLF counts as one line end, and so does a lone CR.
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++line;
                record.fields.push_back(std::move(field));
                break;
            } else {
                field += c;
            }
        }
        // An empty line yields one empty field and is skipped, so it makes no contact. A broken
        // record is kept even when empty, so that its problem is reported.
        const bool blank = record.fields.size() == 1 && record.fields[0].empty() && !record.broken;
        if (!blank) records.push_back(std::move(record));
    }
    return records;
}

// The entry field a header names, by the names address books use; -1 for none.
int column_of(const std::string &header) {
    // Blanks, underscores, hyphens and letter case do not count: "Home Phone" and "HOME_PHONE"
    // both become "homephone". The whole name must then match.
    std::string h;
    for (char c : header)
        if (c != ' ' && c != '_' && c != '-') h += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The numbers are positions in the fields array of read_csv (last, first, home, office,
    // mobile), so the two must change together.
    static const std::pair<const char *, int> kNames[] = {
        {"lastname", 0},    {"last", 0},          {"familyname", 0},  {"surname", 0},       {"name", 0},
        {"firstname", 1},   {"first", 1},         {"givenname", 1},   {"home", 2},          {"homephone", 2},
        {"homenumber", 2},  {"phone", 2},         {"telephone", 2},   {"office", 3},        {"work", 3},
        {"workphone", 3},   {"businessphone", 3}, {"officephone", 3}, {"officenumber", 3},  {"mobile", 4},
        {"mobilephone", 4}, {"cell", 4},          {"cellphone", 4},   {"mobilenumber", 4},
    };
    for (const auto &[name, index] : kNames)
        if (h == name) return index;
    return -1;
}

}  // namespace

// Sets error and returns nothing when the text as a whole cannot be used. A defect in one record
// goes to the problems of its contact, and the records after it are still read.
std::vector<Contact> read_csv(std::string_view text, std::string &error) {
    text = strip_bom(text);
    const std::size_t first_end = std::min(text.find('\n'), text.size());
    const std::string_view first_line = text.substr(0, first_end);
    // Spreadsheets of some countries separate with semicolons.
    const char separator = first_line.find(',') == std::string_view::npos && first_line.find(';') != std::string_view::npos ? ';' : ',';
    // One separator serves the whole text, and a comma anywhere in the first line wins over
    // semicolons.
    std::vector<CsvRecord> records = csv_records(text, separator);
    if (records.empty()) {
        error = "the file holds no header line";
        return {};
    }
    std::vector<int> columns;
    bool any = false;
    for (const std::string &header : records[0].fields) {
        int column = column_of(trim(header));
        // The first column of a kind counts; a second one ("Home Phone 2") is read as no column.
        if (column >= 0 && std::find(columns.begin(), columns.end(), column) != columns.end()) column = -1;
        // Every header field gets an entry, -1 where it is not read, so that columns[i] belongs to
        // fields[i] of each record.
        columns.push_back(column);
        any = any || column >= 0;
    }
    if (!any) {
        error = "line 1: the header names no column of an entry (Last name, First name, Home, Office, Mobile)";
        return {};
    }
    std::vector<Contact> contacts;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord &record = records[r];
        Contact c;
        c.line = record.line;
        std::string *fields[] = {&c.last, &c.first, &c.home, &c.office, &c.mobile};
        if (record.broken) c.problems.push_back("a quoted field is never closed");
        if (record.fields.size() > columns.size())
            c.problems.push_back("it has " + std::to_string(record.fields.size()) + " fields, the header " +
                                 std::to_string(columns.size()));
        // A record shorter than the header is accepted and leaves the missing fields empty;
        // surplus fields were reported above and are not read.
        for (std::size_t i = 0; i < record.fields.size() && i < columns.size(); ++i) {
            if (columns[i] < 0) continue;
            // Columns from 2 on are numbers and go through dial_form. Names must not, or
            // "Anna-Lena" would lose its hyphen.
            const std::string value = trim(record.fields[i]);
            *fields[columns[i]] = columns[i] >= 2 ? dial_form(value) : value;
        }
        for (std::string *field : fields)
            if (utf8_error(*field)) {
                c.problems.push_back("not UTF-8 (--latin1 reads a Latin-1 file)");
                // One such problem per contact is enough, however many of its fields fail.
                break;
            }
        contacts.push_back(std::move(c));
    }
    return contacts;
}

// The first line that is not blank decides: BEGIN:VCARD in any letter case means vCards, anything
// else CSV. An empty text also goes to read_csv, which reports the missing header.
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

// ---- writers ------------------------------------------------------------------------------

namespace {

// The counterpart of components, which undoes these escapes; a bare semicolon in a name would
// split N. CR is dropped, so a CRLF inside a field becomes a single \n escape.
std::string escape_vcard(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == ',' || c == ';') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c != '\r') out += c;
    }
    return out;
}

// A content line folded at 75 bytes: each further piece begins with a blank, and a piece never
// ends inside a UTF-8 character.
std::string folded(const std::string &line) {
    std::string out;
    std::size_t start = 0, room = 75;
    while (line.size() - start > room) {
        // The cut moves back from a continuation byte to the first byte of its character: with a
        // two-byte letter at bytes 74 and 75, the first line ends after 74 bytes and the letter
        // goes whole to the next.
        std::size_t cut = start + room;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out += line.substr(start, cut - start) + "\r\n ";
        start = cut;
        // The blank in front of a further piece takes one of its 75 bytes. unfold removes exactly
        // that blank again.
        room = 74;
    }
    return out + line.substr(start) + "\r\n";
}

std::string csv_field(const std::string &v) {
    // A semicolon needs no quotes, because the header of write_csv holds commas and read_csv
    // therefore separates at commas.
    const bool quote = v.find_first_of(",\"\r\n") != std::string::npos ||
                       (!v.empty() && (v.front() == ' ' || v.back() == ' '));
    if (!quote) return v;
    std::string out = "\"";
    for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string write_vcards(const std::vector<Contact> &contacts) {
    std::string out;
    for (const Contact &c : contacts) {
        out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
        // N has five parts; the three after the first name stay empty.
        out += folded("N:" + escape_vcard(c.last) + ";" + escape_vcard(c.first) + ";;;");
        // vCard 4.0 requires FN, so it is built from the names there are, with a blank only
        // between two of them.
        const std::string full = c.first.empty() ? c.last : c.last.empty() ? c.first : c.first + " " + c.last;
        out += folded("FN:" + escape_vcard(full));
        // home, work and cell are the types by which slot_of puts each number back into the same
        // field. An empty number gets no line.
        if (!c.home.empty()) out += folded("TEL;TYPE=home:" + escape_vcard(c.home));
        if (!c.office.empty()) out += folded("TEL;TYPE=work:" + escape_vcard(c.office));
        if (!c.mobile.empty()) out += folded("TEL;TYPE=cell:" + escape_vcard(c.mobile));
        out += "END:VCARD\r\n";
    }
    return out;
}

std::string write_csv(const std::vector<Contact> &contacts) {
    // column_of knows these five names as 0 to 4, so read_csv can read the result back. The rows
    // must keep this order.
    std::string out = "Last name,First name,Home,Office,Mobile\r\n";
    for (const Contact &c : contacts)
        out += csv_field(c.last) + "," + csv_field(c.first) + "," + csv_field(c.home) + "," + csv_field(c.office) + "," +
               csv_field(c.mobile) + "\r\n";
    return out;
}

}  // namespace liactl
