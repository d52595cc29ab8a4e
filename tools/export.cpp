// export.cpp - liactl phonebook export: a handset's entries, in its own order, written as vCard
// or CSV from their whole stored texts (a list read would fit the names to the handset's
// display).
#include <cstdlib>
#include <memory>

#include "command.hpp"
#include "contacts.hpp"
#include "database.hpp"
#include "entry.hpp"
#include "files.hpp"
#include "records.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct ExportOptions {
    std::string file;
    int handset = 1;
    std::string format = "vcard";
    std::string output;  // "" or "-": standard output
};

int collect_ids(void *arg, int n, char **values, char **) {
    if (n > 0 && values[0]) static_cast<std::vector<long long> *>(arg)->push_back(std::atoll(values[0]));
    return 0;
}

int collect_entry(void *arg, int n, char **values, char **) {
    const auto texts = entry_texts(*static_cast<Contact *>(arg));
    for (int i = 0; i < n && i < static_cast<int>(texts.size()); ++i)
        *texts[static_cast<std::size_t>(i)] = values[i] ? to_utf8(values[i], false) : "";
    return 0;
}

// The statements name the phonebook's ID and the texts' columns (psz_PBookFields).
static_assert(schema::kPbook.names("ID"));

// "SELECT LNAME, FNAME, HOME, OFFICE, MOBILE FROM tbl_pbook WHERE ID=": the entry's texts in the
// order of kEntryTexts.
std::string select_texts() {
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        if (i > 0) select += ", ";
        select += psz_PBookFields[kEntryTexts[i].column];
    }
    select += " FROM ";
    select += schema::kPbook.name;
    select += " WHERE ID=";
    return select;
}

// The handset's entries in its own order, with their whole stored texts.
std::vector<Contact> handset_entries(const Database &db, int handset) {
    std::string order;
    {
        LibraryOutput output = db.quiet();
        order = _ifdb_liaPBookFromHSCreate(handset, psz_PBookFields[PB_ID]);
    }
    const std::string what = "the phonebook could not be read";
    std::vector<long long> ids;
    db.exec(("SELECT ID FROM " + order).c_str(), collect_ids, &ids, what);
    const std::string select = select_texts();
    std::vector<Contact> entries;
    for (long long id : ids) {
        Contact c;
        db.exec((select + std::to_string(id)).c_str(), collect_entry, &c, what);
        entries.push_back(std::move(c));
    }
    return entries;
}

int pbook_export(const ExportOptions &o, const Globals &g) {
    std::vector<Contact> entries;
    {
        const Database db(o.file, {&schema::kPbook}, Database::Access::kRead, g.trace);
        entries = handset_entries(db, o.handset);
    }
    const std::string text = o.format == "csv" ? write_csv(entries) : write_vcards(entries);
    if (o.output.empty() || o.output == "-") {
        write_stdout(text, "the export");
        return 0;
    }
    write_file(o.output, text);
    say("liactl: exported " + std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries") +
        " of handset " + std::to_string(o.handset) + " to " + o.output);
    return 0;
}

}  // namespace

void add_export_command(CLI::App &phonebook, const Globals &globals, Run &run) {
    auto o = std::make_shared<ExportOptions>();
    auto *cmd = phonebook.add_subcommand("export", "write a handset's phonebook as vCard or CSV");
    add_file_argument(*cmd, o->file);
    add_handset_option(*cmd, o->handset);
    cmd->add_option("--format", o->format, "vcard (4.0) or csv")
        ->check(CLI::IsMember({"vcard", "csv"}))
        ->capture_default_str();
    cmd->add_option("-o,--output", o->output, "the file to write (default: standard output)");
    cmd->footer(
        "CSV: a header line Last name,First name,Home,Office,Mobile, fields quoted as\n"
        "RFC 4180 says. vCard 4.0: N, FN and one TEL per number (TYPE=home, work, cell),\n"
        "lines folded at 75 bytes.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return pbook_export(*o, globals); }; });
}

}  // namespace liactl
