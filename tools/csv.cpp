// csv.cpp - the CSV reader (a header line naming the columns as the common address books and
// spreadsheets name them, RFC 4180 quoting, comma, semicolon or tab) and the CSV writer of
// liactl phonebook import and export. The reader takes any bytes: what it cannot read becomes a
// problem of the contact.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "contact_text.hpp"
#include "contacts.hpp"
#include "input.hpp"

namespace liactl {

using namespace contact_text;

namespace {

// One record: its fields and the line it begins on; `broken` when a quote was never closed.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
    bool broken = false;
};

// Splits a CSV text into records, field by field, counting the lines that records and quoted
// line ends take.
class CsvScanner {
public:
    CsvScanner(std::string_view text, char separator) : text_(text), separator_(separator) {}

    // The records, blank lines left out.
    std::vector<CsvRecord> records() {
        std::vector<CsvRecord> records;
        while (at_ < text_.size()) {
            CsvRecord record = next_record();
            const bool blank = record.fields.size() == 1 && record.fields[0].empty() && !record.broken;
            if (!blank) records.push_back(std::move(record));
        }
        return records;
    }

private:
    CsvRecord next_record() {
        CsvRecord record;
        record.line = line_;
        while (next_field(record)) {
        }
        return record;
    }

    // Adds the field that begins here to the record; true when another field follows it.
    bool next_field(CsvRecord &record) {
        std::string field;
        bool was_quoted = false;
        for (;;) {
            if (at_ >= text_.size()) break;
            const char c = text_[at_++];
            if (c == '"' && field.empty() && !was_quoted) {
                was_quoted = true;
                if (!rest_of_quote(field)) {
                    record.broken = true;
                    break;
                }
            } else if (c == separator_) {
                record.fields.push_back(std::move(field));
                return true;
            } else if (c == '\n' || c == '\r') {
                at_ += line_end(text_, at_ - 1) - 1;
                ++line_;
                break;
            } else {
                field += c;
            }
        }
        record.fields.push_back(std::move(field));
        return false;
    }

    // Adds the text of a quoted part, after its opening quote, to the field, a doubled quote as
    // one; false when the text ends before the closing quote.
    bool rest_of_quote(std::string &field) {
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                if (at_ >= text_.size() || text_[at_] != '"') return true;
                field += '"';
                ++at_;
                continue;
            }
            if (c == '\n' || c == '\r') {  // the field's own line end: one line, however written
                const std::size_t length = line_end(text_, at_ - 1);
                field += text_.substr(at_ - 1, length);
                at_ += length - 1;
                ++line_;
                continue;
            }
            field += c;
        }
        return false;
    }

    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

// What a column of the header holds: a name of the contact (the last, the first, the whole
// name or the organisation, which stand in when the others are empty), a number (of a kind by
// the column's name, or by the type column of its pair), a number's type, or nothing read.
enum class Role { kNone, kLast, kFirst, kWhole, kOrganisation, kNumber, kPairType, kPairValue };

struct Column {
    Role role = Role::kNone;
    std::string name;  // as the header writes it
    Kind kind = Kind::kUntyped;
    int pair = 0;  // "Phone 2 - Type" and "Phone 2 - Value": 2
};

// The header without blanks and punctuation, in lower case: "Phone 1 - Value" gives
// phone1value.
std::string squeezed(std::string_view header) {
    std::string out;
    for (const std::string &w : words(header)) out += w;
    return out;
}

// The names of the columns that hold a name, as address books and spreadsheets write them
// (English and German).
Role name_role(const std::string &h) {
    static const std::pair<const char *, Role> kNames[] = {
        {"lastname", Role::kLast},
        {"last", Role::kLast},
        {"familyname", Role::kLast},
        {"surname", Role::kLast},
        {"nachname", Role::kLast},
        {"firstname", Role::kFirst},
        {"first", Role::kFirst},
        {"givenname", Role::kFirst},
        {"vorname", Role::kFirst},
        {"name", Role::kWhole},
        {"fullname", Role::kWhole},
        {"displayname", Role::kWhole},
        {"anzeigename", Role::kWhole},
        {"company", Role::kOrganisation},
        {"organization", Role::kOrganisation},
        {"organisation", Role::kOrganisation},
        {"organizationname", Role::kOrganisation},
        {"organization1name", Role::kOrganisation},
        {"firma", Role::kOrganisation},
    };
    for (const auto &[name, role] : kNames)
        if (h == name) return role;
    return Role::kNone;
}

// Words that make a column one of numbers, whatever else it names ("Car Phone", "Home Fax").
bool number_word(const std::string &w) {
    static const char *const kWords[] = {"phone", "telephone",    "tel",         "telefon", "mobile", "mobil",
                                         "cell",  "iphone",       "handy",       "fax",     "pager",  "isdn",
                                         "telex", "mobiltelefon", "autotelefon", "callback"};
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const char *k) { return w == k; });
}

Column column_of(const std::string &header) {
    Column c;
    c.name = header;
    const std::string h = squeezed(header);
    const std::vector<std::string> ws = words(header);
    // "Phone 1 - Type" / "Phone 1 - Label" and "Phone 1 - Value" (Google, Thunderbird).
    if (h.rfind("phone", 0) == 0 && h.size() > 5 && std::isdigit(static_cast<unsigned char>(h[5]))) {
        std::size_t end = 5;
        while (end < h.size() && std::isdigit(static_cast<unsigned char>(h[end]))) ++end;
        const std::string rest = h.substr(end);
        if (rest == "type" || rest == "label" || rest == "value") {
            c.role = rest == "value" ? Role::kPairValue : Role::kPairType;
            c.pair = std::atoi(h.substr(5, end - 5).c_str());
            return c;
        }
    }
    if ((c.role = name_role(h)) != Role::kNone) return c;
    // A column named by its field alone: Home, Office, Work, Mobile.
    const bool field_alone = ws.size() == 1 && kind_of(ws) != Kind::kUntyped && kind_of(ws) != Kind::kNone;
    if (field_alone || std::any_of(ws.begin(), ws.end(), number_word)) {
        c.role = Role::kNumber;
        c.kind = kind_of(ws);
    }
    return c;
}

// The columns of the header line; empty when it names none of a name or a number.
std::vector<Column> header_columns(const CsvRecord &header) {
    std::vector<Column> columns;
    bool any = false;
    for (const std::string &name : header.fields) {
        Column column = column_of(trim(name));
        // The first column of a name counts; a second one is not read.
        const auto same_role = [&](const Column &c) { return c.role == column.role; };
        if (column.role >= Role::kLast && column.role <= Role::kOrganisation &&
            std::any_of(columns.begin(), columns.end(), same_role))
            column.role = Role::kNone;
        any = any || column.role != Role::kNone;
        columns.push_back(std::move(column));
    }
    return any ? columns : std::vector<Column>{};
}

// The numbers of one field; a pair's value may hold several ("a ::: b", as Google writes them).
std::vector<std::string> field_numbers(std::string_view value, bool several) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= value.size();) {
        std::size_t end = several ? value.find(":::", start) : std::string_view::npos;
        if (end == std::string_view::npos) end = value.size();
        std::string number = dial_form(trim(value.substr(start, end - start)));
        if (!number.empty()) out.push_back(std::move(number));
        start = end + 3;
    }
    return out;
}

// The number of a column, with the type its pair's type column gives ("* Mobile": the star
// marks the first number of its kind).
Number column_number(const Column &column, std::string number, const std::string *pair_type) {
    Number n{column.kind, std::move(number), column.name, false, ""};
    if (column.role != Role::kPairValue) {
        n.guessed = n.kind == Kind::kUntyped;
        return n;
    }
    std::string type = pair_type ? trim(*pair_type) : "";
    if (!type.empty() && type[0] == '*') type = trim(type.substr(1));
    n.kind = kind_of(words(type));
    n.guessed = n.kind == Kind::kUntyped;
    if (n.guessed) n.guess = type.empty() ? "no type" : "type " + type;
    return n;
}

Contact contact_of(const CsvRecord &record, const std::vector<Column> &columns) {
    Contact c;
    c.line = record.line;
    if (record.broken) c.problems.push_back("a quoted field is never closed");
    if (record.fields.size() > columns.size())
        c.problems.push_back("it has " + std::to_string(record.fields.size()) + " fields, the header " +
                             std::to_string(columns.size()));
    const std::size_t fields = std::min(record.fields.size(), columns.size());
    std::string whole, organisation;
    std::vector<std::pair<int, const std::string *>> pair_types;
    bool utf8 = true;
    for (std::size_t i = 0; i < fields; ++i) {
        if (columns[i].role == Role::kNone) continue;
        utf8 = utf8 && !utf8_error(record.fields[i]);
        if (columns[i].role == Role::kPairType) pair_types.emplace_back(columns[i].pair, &record.fields[i]);
    }
    if (!utf8) {
        c.problems.push_back("not UTF-8 (--latin1 reads a Latin-1 file)");
        return c;
    }
    std::vector<Number> numbers;
    for (std::size_t i = 0; i < fields; ++i) {
        const Column &column = columns[i];
        const std::string value = trim(record.fields[i]);
        switch (column.role) {
            case Role::kLast: c.last = value; break;
            case Role::kFirst: c.first = value; break;
            case Role::kWhole: whole = value; break;
            case Role::kOrganisation: organisation = value; break;
            case Role::kNumber:
            case Role::kPairValue: {
                const std::string *type = nullptr;
                for (const auto &[pair, text] : pair_types)
                    if (pair == column.pair) type = text;
                for (std::string &number : field_numbers(value, column.role == Role::kPairValue))
                    numbers.push_back(column_number(column, std::move(number), type));
                break;
            }
            default: break;
        }
    }
    if (c.last.empty() && c.first.empty()) c.last = whole.empty() ? organisation : whole;
    place_numbers(c, numbers);
    return c;
}

// The separator of the fields: the one of comma, semicolon and tab that the header line holds
// most often outside quotes (a comma when it holds none).
char separator_of(std::string_view text) {
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size() && (quoted || line_end(text, i) == 0); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            commas += text[i] == ',';
            semicolons += text[i] == ';';
            tabs += text[i] == '\t';
        }
    }
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas && tabs > semicolons) return '\t';
    return ',';
}

std::string csv_field(const std::string &v) {
    const bool quote =
        v.find_first_of(",\"\r\n") != std::string::npos || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
    if (!quote) return v;
    std::string out = "\"";
    for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::vector<Contact> read_csv(std::string_view bytes, std::string &error, const ReadOptions &options) {
    error.clear();
    std::string latin1;
    if (options.latin1) latin1 = latin1_to_utf8(bytes);
    const std::string_view text = strip_bom(options.latin1 ? std::string_view(latin1) : bytes);
    const std::vector<CsvRecord> records = CsvScanner(text, separator_of(text)).records();
    if (records.empty()) {
        error = "the file holds no header line";
        return {};
    }
    const std::vector<Column> columns = header_columns(records[0]);
    if (columns.empty()) {
        error = "line 1: the header names no column of an entry (Last name, First name, Home, Office, Mobile)";
        return {};
    }
    std::vector<Contact> contacts;
    for (std::size_t r = 1; r < records.size(); ++r) contacts.push_back(contact_of(records[r], columns));
    return contacts;
}

std::string write_csv(const std::vector<Contact> &contacts) {
    std::string out = "Last name,First name,Home,Office,Mobile\r\n";
    for (const Contact &c : contacts)
        out += csv_field(c.last) + "," + csv_field(c.first) + "," + csv_field(c.home) + "," + csv_field(c.office) +
               "," + csv_field(c.mobile) + "\r\n";
    return out;
}

}  // namespace liactl
