// contacts.hpp - contact files as phones and address books write them: vCard 2.1, 3.0 and 4.0
// and CSV with a header line, read into contacts with the five texts of a phonebook entry, and
// written back from them. Pure functions: no database, no output; texts are UTF-8 throughout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace liactl {

struct Contact {
    std::size_t line = 0;  // where the contact begins in its file, from 1
    std::string last, first, home, office, mobile;
    // Why the contact cannot be stored as it is: a text in an unknown character set or not in
    // UTF-8, a quote never closed. Each says which.
    std::vector<std::string> problems;
    // What the entry has no place for (a fourth number, a second mobile one, a fax number, a
    // tel: URI's extension, a line that is no vCard line): the rest of the contact can be
    // stored, these are said.
    std::vector<std::string> notes;
    // Numbers whose field was a guess (no type, or a type or label the handset has no field
    // for): where each went, to be said with the contact.
    std::vector<std::string> placed;
};

// How the texts of a contact file are taken. A file that begins with a byte-order mark is
// UTF-8 or UTF-16 as the mark says; else its texts are UTF-8, or Latin-1 with `latin1` (in a
// vCard: the values that name no CHARSET, after their quoted-printable is undone).
struct ReadOptions {
    bool latin1 = false;
};

// The contacts of a file: vCard when its first line that is not blank begins BEGIN:, else CSV.
// Lines end in LF, CR LF, CR or any run of CRs before an LF (as some phones write them).
// `error` is set (and nothing returned) when the file as a whole cannot be read: UTF-16 that
// is broken, a vCard file in which no vCard begins, a CSV header that names no column of an
// entry.
std::vector<Contact> read_contacts(std::string_view text, std::string &error, const ReadOptions &options = {});
std::vector<Contact> read_vcards(std::string_view text, std::string &error, const ReadOptions &options = {});
std::vector<Contact> read_csv(std::string_view text, std::string &error, const ReadOptions &options = {});

// vCard 4.0: N, FN and one TEL per number that is not empty (TYPE=home, work, cell), CRLF line
// ends, lines folded at 75 bytes (never inside a UTF-8 character), texts escaped.
std::string write_vcards(const std::vector<Contact> &contacts);
// CSV after RFC 4180: the header "Last name,First name,Home,Office,Mobile", CRLF line ends, a
// field quoted when it holds a comma, a quote, a line end or blanks at its ends.
std::string write_csv(const std::vector<Contact> &contacts);

}  // namespace liactl
