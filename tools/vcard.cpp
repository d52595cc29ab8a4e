// vcard.cpp - the vCard reader (2.1, 3.0 and 4.0: folding, escapes, quoted-printable, CHARSET)
// and the vCard 4.0 writer of liactl phonebook import and export. The reader takes any bytes:
// every index is checked against the text's end, and what it cannot read becomes a problem of
// the contact, never a crash or a silent loss.
#include <algorithm>
#include <optional>

#include "contact_text.hpp"
#include "contacts.hpp"
#include "input.hpp"

namespace liactl {

using namespace contact_text;

namespace {

// ---- text in a character set -------------------------------------------------------------

// The eight places where Latin-9 and Windows-1252 differ from Latin-1, as UTF-8.
std::optional<std::string> latin9_extra(unsigned char b) {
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
    const std::string set = upper(charset);
    if (set.empty() || set == "UTF-8" || set == "UTF8" || set == "US-ASCII" || set == "ASCII")
        return std::string(bytes);
    const bool latin9 = set == "ISO-8859-15" || set == "LATIN-9" || set == "LATIN9";
    const bool cp1252 = set == "WINDOWS-1252" || set == "CP1252";
    if (!latin9 && !cp1252 && set != "ISO-8859-1" && set != "LATIN1" && set != "LATIN-1") return std::nullopt;
    std::string utf8;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const auto extra = latin9 ? latin9_extra(b) : cp1252 ? cp1252_extra(b) : std::nullopt;
        utf8 += extra ? *extra : latin1_to_utf8(std::string_view(&c, 1));
    }
    return utf8;
}

// ---- content lines ------------------------------------------------------------------------

// One content line: name, parameters (upper-case names; bare 2.1 types as TYPE) and raw value.
struct Property {
    std::size_t line = 0;
    std::string group;  // "item1" of "item1.TEL", as phones tie a label to a number
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
    std::string value;

    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto &[key, value] : params) {
            if (key != "TYPE") continue;
            for (std::size_t start = 0; start <= value.size();) {
                std::size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                if (comma > start) out.push_back(upper(value.substr(start, comma - start)));
                start = comma + 1;
            }
        }
        return out;
    }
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

// The place of the first colon outside quotes, or npos.
std::size_t value_colon(std::string_view text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// The parts of "group.NAME;P=V;P2" at the semicolons outside quotes.
std::vector<std::string_view> head_parts(std::string_view head) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// One parameter: "P=V", or vCard 2.1's bare type or encoding (TEL;HOME;VOICE, N;QUOTED-PRINTABLE).
std::pair<std::string, std::string> parameter(std::string_view part) {
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos) return {upper(part.substr(0, eq)), unquote(part.substr(eq + 1))};
    const std::string bare = upper(part);
    if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT") return {"ENCODING", bare};
    return {"TYPE", bare};
}

// Parses "group.NAME;P=V;P2:value"; nothing when the line has no colon outside quotes.
std::optional<Property> parse_property(std::string_view text, std::size_t line) {
    const std::size_t colon = value_colon(text);
    if (colon == std::string_view::npos) return std::nullopt;
    Property p;
    p.line = line;
    p.value = std::string(text.substr(colon + 1));
    const std::vector<std::string_view> parts = head_parts(text.substr(0, colon));
    std::string_view name = parts.empty() ? std::string_view() : parts[0];
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        p.group = upper(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    p.name = upper(name);
    for (std::size_t i = 1; i < parts.size(); ++i) p.params.push_back(parameter(parts[i]));
    return p;
}

bool quoted_printable(std::string_view head) { return upper(head).find("QUOTED-PRINTABLE") != std::string::npos; }

// The logical lines: folded lines (a line end followed by a blank or tab) joined, and the soft
// line breaks of quoted-printable values ("=" at the end of a line) joined.
std::vector<Line> unfold(const std::vector<Line> &lines, std::vector<std::string> &storage) {
    std::vector<Line> out;
    storage.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string text(lines[i].text);
        const std::size_t number = lines[i].number;
        // Whether the value is quoted-printable is known once the line's colon is in (a photo's
        // base64 value may take thousands of folded lines: no scan per line).
        std::optional<bool> qp;
        for (;;) {
            if (!qp) {
                const std::size_t colon = text.find(':');
                if (colon != std::string::npos) qp = quoted_printable(std::string_view(text).substr(0, colon));
            }
            if (i + 1 < lines.size() && !lines[i + 1].text.empty() &&
                (lines[i + 1].text[0] == ' ' || lines[i + 1].text[0] == '\t')) {
                text += lines[++i].text.substr(1);
            } else if (qp.value_or(false) && !text.empty() && text.back() == '=' && i + 1 < lines.size()) {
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

// ---- values -----------------------------------------------------------------------------------

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decode_quoted_printable(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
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
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '\\' && i + 1 < v.size()) {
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

// The value as UTF-8 after its encoding and character set (`fallback` when it names none); a
// problem when neither is known or the result is not UTF-8.
std::optional<std::string> value_text(const Property &p, Contact &contact, const char *what,
                                      std::string_view fallback) {
    std::string raw = p.value;
    const std::string encoding = upper(p.param("ENCODING"));
    if (encoding == "QUOTED-PRINTABLE")
        raw = decode_quoted_printable(raw);
    else if (!encoding.empty() && encoding != "8BIT" && encoding != "7BIT") {
        contact.problems.push_back(std::string(what) + ": encoding " + encoding + " is not read");
        return std::nullopt;
    }
    const std::string named = p.param("CHARSET");
    const std::string charset = named.empty() ? std::string(fallback) : named;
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

// ---- numbers ----------------------------------------------------------------------------------

// The types that say nothing of a number's field.
bool no_field_type(const std::string &type) { return type == "VOICE" || type == "PREF" || type.rfind("X-", 0) == 0; }

// The number of a TEL by its types; kUntyped when they name no field of an entry, `guess` then
// saying what they were ("no type", "type ISDN").
Number typed_number(const Property &p, std::string number) {
    const std::vector<std::string> types = p.types();
    std::vector<std::string> type_words;
    for (const std::string &t : types) type_words.push_back(lower(t));
    Number n{kind_of(type_words), std::move(number), "line " + std::to_string(p.line), false, ""};
    if (n.kind != Kind::kUntyped) return n;
    std::string said;
    for (const std::string &t : types)
        if (!no_field_type(t)) said += (said.empty() ? "" : ",") + t;
    n.guessed = true;
    n.guess = said.empty() ? "no type" : "type " + said;
    return n;
}

// A label of a phone's own ("_$!<Mobile>!$_") without its marks; "" for one the user wrote.
std::string own_label(std::string_view label) {
    if (label.size() > 8 && label.substr(0, 4) == "_$!<" && label.substr(label.size() - 4) == ">!$_")
        return std::string(label.substr(4, label.size() - 8));
    return "";
}

// An untyped number's field by the label of its group (X-ABLabel): a phone's own label that
// names a field is as good as a type; a label the user wrote is a guess, said with the number.
void apply_label(Number &n, const std::string &label) {
    if (n.kind != Kind::kUntyped || label.empty()) return;
    const std::string own = own_label(label);
    n.kind = kind_of(words(own.empty() ? label : own));
    if (!own.empty() && n.kind != Kind::kUntyped) {
        n.guessed = false;
        n.guess.clear();
        return;
    }
    n.guess = "label " + (own.empty() ? label : own);
}

// ---- the reader ---------------------------------------------------------------------------

// A TEL's value as a number: a tel: URI's number part, its parameters (an extension, a
// phone context) said as notes, since a handset dials none of them; nothing for an empty one.
std::optional<std::string> tel_number(std::string_view value, const std::string &where, Contact &contact) {
    std::string_view number = value;
    std::vector<std::string_view> parameters;
    if (starts_with(value, "tel:")) {
        const std::size_t semicolon = value.find(';');
        number = value.substr(0, semicolon);
        for (std::size_t at = semicolon; at != std::string_view::npos && at < value.size();) {
            const std::size_t next = value.find(';', at + 1);
            const std::string_view part = value.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
            if (!part.empty()) parameters.push_back(part);
            at = next;
        }
    }
    std::string dialled = dial_form(number);
    if (dialled.empty()) return std::nullopt;
    for (std::string_view part : parameters) {
        if (starts_with(part, "ext="))
            contact.notes.push_back(where + ": the extension " + std::string(part.substr(4)) + " of the number " +
                                    dialled);
        else
            contact.notes.push_back(where + ": the parameter " + std::string(part) + " of the number " + dialled);
    }
    return dialled;
}

// The vCard being read: the contact, its numbers with their groups, the labels of the groups,
// and the names that stand in for a missing N, FN and ORG (what was wrong with them counts only
// when they stand in).
struct Card {
    Contact contact;
    std::vector<std::pair<std::string, Number>> numbers;      // group, number
    std::vector<std::pair<std::string, std::string>> labels;  // group, X-ABLabel
    std::string formatted, organisation;
    Contact stand_in;
    bool has_name = false;
};

// Reads the contacts of a vCard file, one logical line after another.
class VCardReader {
public:
    explicit VCardReader(const ReadOptions &options) : fallback_(options.latin1 ? "ISO-8859-1" : "") {}

    void read(const Line &line) {
        if (trim(line.text).empty()) return;
        const auto p = parse_property(line.text, line.number);
        const bool begins = p && p->name == "BEGIN" && same(trim(p->value), "VCARD");
        const bool ends = p && p->name == "END" && same(trim(p->value), "VCARD");
        if (nested_depth_ > 0) {  // the vCard of an AGENT, within its contact's
            nested_depth_ += begins ? 1 : ends ? -1 : 0;
            if (nested_depth_ == 0)
                card_->contact.notes.push_back("lines " + std::to_string(nested_from_) + " to " +
                                               std::to_string(line.number) + ": the vCard of its AGENT");
            return;
        }
        const bool after_agent = agent_;
        agent_ = false;
        if (!p) {
            if (card_)
                card_->contact.notes.push_back("line " + std::to_string(line.number) + ", which is no vCard line");
            return;
        }
        if (begins && card_ && after_agent) {
            nested_depth_ = 1;
            nested_from_ = line.number;
        } else if (begins) {
            begin(line.number);
        } else if (!card_) {
            return;  // lines outside a vCard
        } else if (ends) {
            finish();
        } else {
            take(*p);
        }
    }

    // The contacts read; a vCard still open at the end of the file ends there. `began` tells
    // whether any vCard began.
    std::vector<Contact> contacts() {
        if (card_) {
            card_->contact.problems.push_back("the vCard that begins here has no END:VCARD");
            finish();
        }
        return std::move(contacts_);
    }
    bool began() const { return began_; }

private:
    void begin(std::size_t number) {
        if (card_) {
            card_->contact.problems.push_back("line " + std::to_string(number) +
                                              ": a vCard begins before this one ended");
            finish();
        }
        card_.emplace();
        card_->contact.line = number;
        began_ = true;
    }

    void finish() {
        Card &card = *card_;
        Contact &c = card.contact;
        if (!card.has_name || (c.last.empty() && c.first.empty())) {
            c.last = card.formatted.empty() ? card.organisation : card.formatted;
            c.first.clear();
            if (c.last.empty())
                c.problems.insert(c.problems.end(), card.stand_in.problems.begin(), card.stand_in.problems.end());
        }
        std::vector<Number> numbers;
        for (auto &[group, number] : card.numbers) {
            for (const auto &[label_group, label] : card.labels)
                if (!group.empty() && label_group == group) apply_label(number, label);
            numbers.push_back(std::move(number));
        }
        place_numbers(c, numbers);
        contacts_.push_back(std::move(c));
        card_.reset();
    }

    // One property of the open vCard: the names (N, FN, ORG), the numbers (TEL) with the labels
    // of their groups, and an AGENT whose vCard follows; others are not read.
    void take(const Property &p) {
        Card &card = *card_;
        if (p.name == "N") {
            if (auto v = value_text(p, card.contact, "N", fallback_)) {
                const std::vector<std::string> parts = components(*v, true);
                card.contact.last = trim(parts[0]);
                card.contact.first = parts.size() > 1 ? trim(parts[1]) : "";
                card.has_name = true;
            }
        } else if (p.name == "FN") {
            if (auto v = value_text(p, card.stand_in, "FN", fallback_)) card.formatted = trim(components(*v, false)[0]);
        } else if (p.name == "ORG") {
            if (auto v = value_text(p, card.stand_in, "ORG", fallback_))
                card.organisation = trim(components(*v, true)[0]);
        } else if (p.name == "TEL") {
            if (auto v = value_text(p, card.contact, "TEL", fallback_)) {
                const std::string where = "line " + std::to_string(p.line);
                if (auto number = tel_number(trim(components(*v, false)[0]), where, card.contact))
                    card.numbers.emplace_back(p.group, typed_number(p, std::move(*number)));
            }
        } else if (p.name == "X-ABLABEL") {
            if (auto v = value_text(p, card.stand_in, "X-ABLabel", fallback_))
                card.labels.emplace_back(p.group, trim(components(*v, false)[0]));
        } else if (p.name == "AGENT") {
            agent_ = trim(p.value).empty();  // vCard 2.1: the agent's vCard begins on the next line
        }
    }

    std::string fallback_;  // the character set of values that name none
    std::optional<Card> card_;
    std::vector<Contact> contacts_;
    bool began_ = false;
    bool agent_ = false;           // the line before was an AGENT without a value
    int nested_depth_ = 0;         // within the vCard of an AGENT: how deep
    std::size_t nested_from_ = 0;  // where it began
};

// ---- the writer ---------------------------------------------------------------------------

std::string escape_vcard(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == ',' || c == ';')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// A content line folded at 75 bytes: each further piece begins with a blank, and a piece never
// ends inside a UTF-8 character.
std::string folded(const std::string &line) {
    std::string out;
    std::size_t start = 0, room = 75;
    while (line.size() - start > room) {
        std::size_t cut = start + room;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out += line.substr(start, cut - start) + "\r\n ";
        start = cut;
        room = 74;
    }
    return out + line.substr(start) + "\r\n";
}

}  // namespace

std::vector<Contact> read_vcards(std::string_view text, std::string &error, const ReadOptions &options) {
    error.clear();
    std::vector<std::string> storage;
    VCardReader reader(options);
    for (const Line &line : unfold(split_lines(strip_bom(text)), storage)) reader.read(line);
    std::vector<Contact> contacts = reader.contacts();
    if (!reader.began()) error = "no vCard begins in the file (no line BEGIN:VCARD)";
    return contacts;
}

std::string write_vcards(const std::vector<Contact> &contacts) {
    std::string out;
    for (const Contact &c : contacts) {
        out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
        out += folded("N:" + escape_vcard(c.last) + ";" + escape_vcard(c.first) + ";;;");
        const std::string full = c.first.empty() ? c.last : c.last.empty() ? c.first : c.first + " " + c.last;
        out += folded("FN:" + escape_vcard(full));
        if (!c.home.empty()) out += folded("TEL;TYPE=home:" + escape_vcard(c.home));
        if (!c.office.empty()) out += folded("TEL;TYPE=work:" + escape_vcard(c.office));
        if (!c.mobile.empty()) out += folded("TEL;TYPE=cell:" + escape_vcard(c.mobile));
        out += "END:VCARD\r\n";
    }
    return out;
}

}  // namespace liactl
