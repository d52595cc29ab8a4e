// transfer.cpp - liactl phonebook export and import: a handset's entries written as vCard or
// CSV from their stored texts, and the contacts of a file added through the library's own add
// as a handset adds them, each one that cannot be stored as it is reported with its line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "contacts.hpp"
#include "dectlia.h"
#include "fields.hpp"
#include "input.hpp"
#include "liactl.hpp"
#include "records.hpp"

namespace liactl {

namespace {

// ---- export -----------------------------------------------------------------------------------

int collect_ids(void *arg, int n, char **values, char **) {
    // Row callback: `arg` must point to a vector of long long. A row whose id is NULL is skipped.
    if (n > 0 && values[0]) static_cast<std::vector<long long> *>(arg)->push_back(std::atoll(values[0]));
    return 0;
}

int collect_entry(void *arg, int n, char **values, char **) {
    auto &c = *static_cast<Contact *>(arg);
    // This order must match the column list of the SELECT in handset_entries; changing one alone
    // would put names into numbers.
    std::string *fields[] = {&c.last, &c.first, &c.home, &c.office, &c.mobile};
    // A NULL column becomes an empty text. The bound of 5 keeps the index inside `fields` if a
    // query returns more columns.
    for (int i = 0; i < n && i < 5; ++i) *fields[i] = values[i] ? to_utf8(values[i], false) : "";
    return 0;
}

// Runs one reading statement with the library's output captured, and throws if it fails. The
// capture is stopped before the failure is worded, because its text may hold the only reason.
void run(const std::string &statement, int (*callback)(void *, int, char **, char **), void *arg) {
    LibraryOutput quiet;
    const int ok = _ifdb_liaSQLCommandExec(statement.c_str(), callback, arg);
    const std::string printed = quiet.stop();
    if (!ok) fail_on_connection_error("the phonebook could not be read", printed);
}

// The handset's entries in its own order, with their whole stored texts (a list read would fit
// the names to the handset's display).
std::vector<Contact> handset_entries(int handset) {
    // Holds what stands after FROM in the next query, which yields the handset's ids in their
    // order.
    std::string order;
    {
        LibraryOutput quiet;
        order = _ifdb_liaPBookFromHSCreate(handset, "ID");
    }
    // All ids are gathered first and the texts read afterwards, one query per id, so no statement
    // runs inside another's callback.
    std::vector<long long> ids;
    run("SELECT ID FROM " + order, collect_ids, &ids);
    std::vector<Contact> entries;
    for (long long id : ids) {
        Contact c;
        run("SELECT LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ID=" + std::to_string(id), collect_entry, &c);
        entries.push_back(std::move(c));
    }
    return entries;
}

// ---- import -----------------------------------------------------------------------------------

std::string read_input(const std::string &path) {
    // "-" reads standard input to its end; anything else is a file path, read as bytes without any
    // conversion.
    std::ostringstream text;
    if (path == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Failure("cannot read " + path + ": " + std::strerror(errno));
        text << in.rdbuf();
    }
    return text.str();
}

// One text of a contact as the Latin-9 an add stores, or the reason it cannot be stored so.
struct Converted {
    std::string latin9;
    std::vector<std::string> dropped;  // with --lossy: what was left out
};

std::optional<Converted> convert(const std::string &what, const std::string &utf8, std::size_t max, bool number,
                                 std::vector<std::string> &reasons) {
    // Problems are appended to `reasons` rather than thrown, unlike in text_argument, so that one
    // bad contact is reported and the import goes on. An empty result means a reason was added.
    if (number) {
        if (non_dial(utf8)) {
            reasons.push_back(what + " " + utf8 + " holds other than 0-9 * # and a leading +");
            return std::nullopt;
        }
        if (utf8.size() > max) {
            reasons.push_back(what + " has " + std::to_string(utf8.size()) + " characters, at most " +
                              std::to_string(max) + " are stored");
            return std::nullopt;
        }
        return Converted{utf8, {}};
    }
    const HandsetText text = to_handset(utf8);
    if (!text.dropped.empty() && !g_lossy) {
        reasons.push_back(what + ": a handset cannot show " + list_dropped(text.dropped) + " (not in Latin-9)");
        return std::nullopt;
    }
    // The limit applies after conversion, so with --lossy the characters left out no longer count.
    if (text.latin9.size() > max) {
        reasons.push_back(what + " has " + std::to_string(text.latin9.size()) + " characters, at most " +
                          std::to_string(max) + " are stored");
        return std::nullopt;
    }
    return Converted{text.latin9, text.dropped};
}

// The contact as the report names it, on one line whatever its texts hold.
std::string shown_name(const Contact &c) {
    std::string name;
    if (!c.last.empty() && !c.first.empty()) name = c.last + ", " + c.first;
    else if (!c.last.empty() || !c.first.empty()) name = c.last + c.first;
    else
        for (const std::string *n : {&c.home, &c.office, &c.mobile})
            if (name.empty() && !n->empty()) name = *n;
    if (name.empty()) return "(empty)";
    // Control characters, line breaks among them, become blanks so that a text cannot split the
    // report line.
    for (char &ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
    // Contacts with faulty encoding are reported too, so invalid UTF-8 is read as Latin-1, which
    // gives every byte a character.
    return utf8_error(name) ? latin1_to_utf8(name) : name;
}

// Like run, but for statements without rows, here those that begin and end the import's
// transaction; `what` words the failure.
void statement(const char *sql, const std::string &what) {
    LibraryOutput quiet;
    const int ok = _ifdb_liaSQLCommandExec(sql, nullptr, nullptr);
    const std::string printed = quiet.stop();
    if (!ok) fail_on_connection_error(what, printed);
}

// An empty text means no sharing and passes; anything else must satisfy handset_digits.
std::string share_digits(const std::string &digits) {
    if (!digits.empty() && !handset_digits(digits))
        throw Failure("--share-with " + digits + ": give the handsets as digits 1 to 8, for example 23", 2);
    return digits;
}

}  // namespace

int pbook_export(const TransferOptions &o) {
    std::vector<Contact> entries;
    {
        // The inner scope closes the database before any output, so a slow reader of the export
        // does not keep it open.
        Database db(o.file, {"tbl_pbook"});
        entries = handset_entries(o.handset);
    }
    const std::string text = o.format == "csv" ? write_csv(entries) : write_vcards(entries);
    if (o.output.empty() || o.output == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // fwrite may only fill the buffer; a full disk or closed pipe shows at the flush.
        if (std::fflush(stdout) != 0) throw Failure(std::string("cannot write the export: ") + std::strerror(errno));
        return 0;
    }
    std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the rest and records a failure in the stream's state, so the test has to
    // come after it.
    out.close();
    if (!out) throw Failure("cannot write " + o.output + ": " + std::strerror(errno));
    say("liactl: exported " + std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries") +
        " of handset " + std::to_string(o.handset) + " to " + o.output);
    return 0;
}

// Options, input and parsing are dealt with before the database is opened, so errors there cost no
// lock. Each contact is then converted, judged and, if it can be stored, added through the
// library, also in a dry run. Contacts left out are reported and the loop goes on; a failing
// library call throws and nothing is committed.
int pbook_import(const TransferOptions &o) {
    const std::string shared = share_digits(o.share_with);
    std::string text = read_input(o.input);
    // The whole file is converted once, so the parser and everything after it handle UTF-8 only.
    if (g_latin1) text = latin1_to_utf8(text);
    std::string error;
    const std::vector<Contact> contacts = read_contacts(text, error);
    if (!error.empty()) throw Failure(o.input + ": " + error);

    Database db(o.file, {"tbl_pbook"}, true);
    // One transaction: the import is stored whole or not at all; a dry run rolls it back.
    statement("BEGIN IMMEDIATE", "the import could not begin");
    std::uint8_t total = 0;
    {
        LibraryOutput quiet;
        ifdb_liaPBookEntryTotalNumGet(&total);
    }
    // The count decides when the phonebook is full, so a failed read must stop the import before
    // the loop uses it.
    check_connection();
    // `in_use` grows with each add instead of being read again.
    int in_use = total, added = 0, left = 0;
    const char *verb = o.dry_run ? "would be added" : "added";
    for (const Contact &c : contacts) {
        const std::string where = "line " + std::to_string(c.line) + ": " + shown_name(c) + ": ";
        // Starts with what the parser found wrong; if there is anything, the fields are not
        // converted and only those problems are reported.
        std::vector<std::string> reasons = c.problems;
        std::vector<std::pair<std::uint8_t, std::string>> fields;  // what the add request carries
        std::vector<std::string> dropped;
        // `value` refers into the contact and copies nothing, so this table is valid only within
        // its round of the loop.
        const struct {
            std::uint8_t id;
            const std::string &value;
            const char *what;
            std::size_t max;
            bool number;
        } kFields[] = {{kLastName, c.last, "last name", kAddText, false},
                       {kFirstName, c.first, "first name", kAddText, false},
                       {kHome, c.home, "home number", kAddText, true},
                       {kOffice, c.office, "office number", kAddText, true},
                       {kMobile, c.mobile, "mobile number", kAddMobile, true}};
        for (const auto &f : kFields) {
            if (f.value.empty() || !c.problems.empty()) continue;
            if (const auto converted = convert(f.what, f.value, f.max, f.number, reasons)) {
                for (const std::string &d : converted->dropped) dropped.push_back(d + " of the " + f.what);
                // With --lossy a text may lose all its characters; it is then not sent, and a
                // contact whose only name vanished is refused below with "no name".
                if (!converted->latin9.empty()) fields.emplace_back(f.id, converted->latin9);
            }
        }
        // Tests for any field id within a range, so the ids of the numbers must stay together,
        // with kOffice between kHome and kMobile.
        const auto has = [&](std::uint8_t low, std::uint8_t high) {
            return std::any_of(fields.begin(), fields.end(), [&](const auto &f) { return f.first >= low && f.first <= high; });
        };
        // Each of these tests runs only if nothing was found before, so a missing name is not
        // named again after a bad one was reported.
        if (reasons.empty() && !has(kLastName, kFirstName)) reasons.push_back("no name");
        if (reasons.empty() && !has(kHome, kMobile)) reasons.push_back("no number");
        if (reasons.empty() && in_use >= LIA_PBOOK_MAX_ENTRY_ID) reasons.push_back(phonebook_full(in_use));
        if (!reasons.empty()) {
            std::string line = where + (o.dry_run ? "would be left out: " : "left out: ");
            for (std::size_t i = 0; i < reasons.size(); ++i) line += (i ? "; " : "") + reasons[i];
            say(line);
            ++left;
            continue;
        }
        // Must stay in scope until the add has run, because `param` is given its data.
        Request request;
        for (const auto &[id, latin9] : fields) request.field(id, latin9);
        ListAccessParam param{};
        param.pu8_Data = request.data();
        {
            LibraryOutput quiet;
            ifdb_liaPBookEntryAdd(o.handset, &param);
            const std::string printed = quiet.stop();
            // The library reports success as 1 in the request's result. Throwing here skips the
            // COMMIT, so contacts added earlier in this run are not stored either.
            if (param.u8_Result != 1) fail_on_connection_error(where + "the library did not add it", printed);
            if (!shared.empty()) {
                LibraryOutput share_quiet;
                // Copies the entry just added, found by the id the add put into `param`, to the
                // other handsets. It therefore has to follow the result test.
                const int ok = _ifdb_PBookEntryCopy(o.handset, shared.c_str(), param.u8_EntryId);
                const std::string share_printed = share_quiet.stop();
                if (ok != 1) fail_on_connection_error(where + "the library did not share it", share_printed);
            }
        }
        ++in_use;
        ++added;
        std::string line = where + verb;
        // The parser's notes come first, then the characters dropped here: two items read "added,
        // without A, B".
        std::vector<std::string> without = c.notes;
        without.insert(without.end(), dropped.begin(), dropped.end());
        for (std::size_t i = 0; i < without.size(); ++i) line += (i ? ", " : ", without ") + without[i];
        say(line);
    }
    // The dry run has made the same adds as a real one, so its report includes refusals by the
    // library; only this last statement differs.
    if (o.dry_run) statement("ROLLBACK", "the dry run could not be undone");
    else statement("COMMIT", "the import could not be stored");
    const std::string where = " on handset " + std::to_string(o.handset) + (shared.empty() ? "" : " (shared with " + shared + ")");
    const std::string of = std::to_string(added) + " of " + std::to_string(contacts.size()) + " contacts";
    if (o.dry_run)
        say("liactl: dry run: " + of + " would be added" + where + ", " + std::to_string(left) +
            " would be left out; nothing was changed");
    else
        say("liactl: imported " + of + where + ", " + std::to_string(left) + " left out");
    // 1 means some contacts were left out, though the others have been stored.
    return left == 0 ? 0 : 1;
}

}  // namespace liactl
