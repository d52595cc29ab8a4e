// export.cpp - liactl phonebook export: a handset's entries, in its own order, written as vCard
// or CSV from their whole stored texts (a list read would fit the names to the handset's
// display).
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

// Reads the entries of one handset, turns each stored text into UTF-8 and writes them all as CSV
// or vCard, to a file or to standard output. add_export_command only declares the options and puts
// a closure into the caller's run; pbook_export does the work once that closure is called.
struct ExportOptions {
    std::string file;
    int handset = 1;
    std::string format = "vcard";
    std::string output;  // "" or "-": standard output
};

int pbook_export(const ExportOptions &o, const Globals &g) {
    std::vector<Contact> entries;
    {
        // The inner block ends the database's scope before any output is written.
        const Database db(o.file, {&schema::kPbook}, Database::Access::kRead, g.trace);
        for (const StoredEntry &stored : handset_entries(db, o.handset)) {
            Contact c;
            // These pointers lead into c, so every text must be filled in before c is moved into
            // the list.
            const auto texts = entry_texts(c);
            for (std::size_t i = 0; i < kEntryTextCount; ++i) *texts[i] = to_utf8(stored.texts[i], false);
            entries.push_back(std::move(c));
        }
    }
    const std::string text = o.format == "csv" ? write_csv(entries) : write_vcards(entries);
    // Standard output returns early, so the summary line is said only for a named file.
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
    // Shared ownership keeps the options alive after this function returns: the parser fills them
    // later, and the run closure holds its own copy of the pointer. globals and run are held by
    // reference and must outlive the callback.
    auto o = std::make_shared<ExportOptions>();
    auto *cmd = phonebook.add_subcommand("export", "write a handset's phonebook as vCard or CSV");
    add_file_argument(*cmd, o->file);
    add_handset_option(*cmd, o->handset);
    cmd->add_option("--format", o->format, "vcard (4.0) or csv")
        ->check(one_of({"vcard", "csv"}))
        ->capture_default_str();
    cmd->add_option("-o,--output", o->output, "the file to write (default: standard output)")->type_name("FILE");
    cmd->footer("CSV: a header line Last name,First name,Home,Office,Mobile, fields quoted as\n"
                "RFC 4180 says. vCard 4.0: N, FN and one TEL per number (TYPE=home, work, cell),\n"
                "lines folded at 75 bytes.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return pbook_export(*o, globals); }; });
}

}  // namespace liactl
