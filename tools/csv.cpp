// csv.cpp - the CSV reader (a header line naming the columns, RFC 4180 quoting, comma or
// semicolon) and the CSV writer of liactl phonebook import and export. The reader takes any
// bytes: what it cannot read becomes a problem of the contact.
#include <algorithm>
#include <cctype>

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
        while (next_field(record)) {}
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
                if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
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
            if (c == '\n') ++line_;
            field += c;
        }
        return false;
    }

    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

// The entry field a header names, by the names address books use; -1 for none.
int column_of(const std::string &header) {
    std::string h;
    for (char c : header)
        if (c != ' ' && c != '_' && c != '-') h += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char *, int> kNames[] = {
        {"lastname", 0},    {"last", 0},          {"familyname", 0},  {"surname", 0},      {"name", 0},
        {"firstname", 1},   {"first", 1},         {"givenname", 1},   {"home", 2},         {"homephone", 2},
        {"homenumber", 2},  {"phone", 2},         {"telephone", 2},   {"office", 3},       {"work", 3},
        {"workphone", 3},   {"businessphone", 3}, {"officephone", 3}, {"officenumber", 3}, {"mobile", 4},
        {"mobilephone", 4}, {"cell", 4},          {"cellphone", 4},   {"mobilenumber", 4},
    };
    for (const auto &[name, index] : kNames)
        if (h == name) return index;
    return -1;
}

// The entry field of each column of the header line; empty when it names none.
std::vector<int> header_columns(const CsvRecord &header) {
    std::vector<int> columns;
    bool any = false;
    for (const std::string &name : header.fields) {
        int column = column_of(trim(name));
        // The first column of a kind counts; a second one ("Home Phone 2") is read as no column.
        if (column >= 0 && std::find(columns.begin(), columns.end(), column) != columns.end()) column = -1;
        columns.push_back(column);
        any = any || column >= 0;
    }
    return any ? columns : std::vector<int>{};
}

Contact contact_of(const CsvRecord &record, const std::vector<int> &columns) {
    Contact c;
    c.line = record.line;
    std::string *fields[] = {&c.last, &c.first, &c.home, &c.office, &c.mobile};
    if (record.broken) c.problems.push_back("a quoted field is never closed");
    if (record.fields.size() > columns.size())
        c.problems.push_back("it has " + std::to_string(record.fields.size()) + " fields, the header " +
                             std::to_string(columns.size()));
    for (std::size_t i = 0; i < record.fields.size() && i < columns.size(); ++i) {
        if (columns[i] < 0) continue;
        const std::string value = trim(record.fields[i]);
        *fields[columns[i]] = columns[i] >= 2 ? dial_form(value) : value;
    }
    for (std::string *field : fields)
        if (utf8_error(*field)) {
            c.problems.push_back("not UTF-8 (--latin1 reads a Latin-1 file)");
            break;
        }
    return c;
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

std::vector<Contact> read_csv(std::string_view text, std::string &error) {
    text = strip_bom(text);
    const std::string_view first_line = text.substr(0, std::min(text.find('\n'), text.size()));
    // Spreadsheets of some countries separate with semicolons.
    const char separator =
        first_line.find(',') == std::string_view::npos && first_line.find(';') != std::string_view::npos ? ';' : ',';
    const std::vector<CsvRecord> records = CsvScanner(text, separator).records();
    if (records.empty()) {
        error = "the file holds no header line";
        return {};
    }
    const std::vector<int> columns = header_columns(records[0]);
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
