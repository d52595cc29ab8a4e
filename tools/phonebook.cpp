// phonebook.cpp - liactl phonebook add, edit, share and delete: the requests a handset sends,
// through the library's own functions, by position in the handset's list (or by the entry's id,
// looked up in that list). The transfers (export, import) are subcommands of phonebook too, in
// their own files.
#include <array>
#include <memory>
#include <optional>

#include "command.hpp"
#include "database.hpp"
#include "entry.hpp"
#include "records.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct EntryOptions {
    std::string file;
    int handset = 1;
    int position = 0;                                               // 0: by --id
    std::optional<int> id;                                          // --id
    std::array<std::optional<std::string>, kEntryTextCount> texts;  // by kEntryTexts
    std::string with;                                               // share: handset digits
};

// The entry's texts of the command line as fields, checked against what the operation stores;
// at least one must be given, and an add needs a name or a number that is not empty.
Request entry_request(const EntryOptions &o, bool add, const TextInput &input) {
    Request request;
    bool content = false;
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        const EntryText &t = kEntryTexts[i];
        const std::optional<std::string> &value = o.texts[i];
        if (!value) continue;
        const std::size_t max = add ? t.add_max : LIA_PBOOK_UPDATE_TEXT_MAX;
        const std::string stored =
            t.number ? number_argument(t.option, *value, max) : text_argument(t.option, *value, max, true, input);
        content = content || !stored.empty();
        request.field(t.id, stored);
    }
    if (request.fields() == 0) throw Failure("give at least one of --last, --first, --home, --office, --mobile", 2);
    if (add && !content)
        throw Failure("the entry would have no name and no number: give at least one that is not empty", 2);
    return request;
}

// What the library's position lookup gives for an entry the handset does not show.
constexpr int kNotInList = 0xFFFF;

// The entry an edit, share or delete acts on, as the lines name it.
struct Target {
    int position = 0;
    int id = 0;
    std::string name;  // as the handset shows it

    // "Adam, Bert (id 4, position 1 on handset 3)"
    std::string text(int handset) const {
        return name + " (id " + std::to_string(id) + ", position " + std::to_string(position) + " on handset " +
               std::to_string(handset) + ")";
    }
};

// The entry's names, or its first number, as the handset's list shows them.
std::string entry_name(const Record &record) {
    const std::string last = record.text(IFDB_FIELD_LAST_NAME), first = record.text(IFDB_FIELD_FIRST_NAME);
    std::string name = !last.empty() && !first.empty() ? last + ", " + first : last + first;
    for (const std::uint8_t number : {IFDB_FIELD_HOME, IFDB_FIELD_OFFICE, IFDB_FIELD_MOBILE})
        if (name.empty()) name = record.text(number);
    return name.empty() ? "(empty)" : to_utf8(name);
}

// Opens the handset's phonebook as a handset does before it edits, and finds the entry by its
// position or its id; reads it as the handset does, for its name.
Target find_entry(const Database &db, const EntryOptions &o) {
    Target target;
    std::uint8_t count = 0;
    {
        LibraryOutput output = db.quiet();
        ifdb_liaPBookOpen(o.handset, &count);
    }
    db.check();  // a count that failed is no count: a damaged file is said to be one, not empty
    if (o.id) {
        int position = kNotInList;
        {
            LibraryOutput output = db.quiet();
            position = _ifdb_PositionIndexGet(o.handset, *o.id);
        }
        db.check();
        if (position == kNotInList || position < 1)
            throw Failure("handset " + std::to_string(o.handset) + " shows no entry with id " + std::to_string(*o.id));
        target.position = position;
        target.id = *o.id;
    } else {
        if (o.position > count)
            throw Failure("handset " + std::to_string(o.handset) + " has " + std::to_string(count) +
                          (count == 1 ? " entry" : " entries") + "; there is no position " +
                          std::to_string(o.position));
        target.position = o.position;
        LibraryOutput output = db.quiet();
        target.id = _ifdb_EntryIdGet(o.handset, o.position);
    }
    std::uint8_t record[IFDB_PBOOK_RECORD_MAX + 1] = {};
    ListAccessParam param{};
    param.u8_StartIndex = param.u8_EndIndex = static_cast<std::uint8_t>(target.position);
    param.pu8_Data = record;
    db.call("the entry could not be read", [&] { return ifdb_liaPBookEntryGet(o.handset, &param) == 1; });
    const std::vector<Record> records = split_records(record, std::min<std::size_t>(param.u16_DataLen, sizeof record));
    target.name = records.empty() ? "(empty)" : entry_name(records.front());
    return target;
}

// The phonebook's ids are shared by all handsets: an add fails once every id is in use.
void need_free_id(const Database &db) {
    std::uint8_t total = 0;
    {
        LibraryOutput output = db.quiet();
        ifdb_liaPBookEntryTotalNumGet(&total);
    }
    db.check();
    if (total >= LIA_PBOOK_MAX_ENTRY_ID) throw Failure(phonebook_full(total));
}

// The update a handset sends for the entry at a position: new field values, or field 47. An
// update of texts that would leave the entry with no name and no number is undone, as an add
// refuses such an entry.
void update_at(const Database &db, int handset, const Target &target, Request &request, const std::string &what,
               bool texts = false) {
    Transaction transaction(db, "BEGIN IMMEDIATE", "the entry could not be " + what);
    ListAccessParam param{};
    param.u8_Position = static_cast<std::uint8_t>(target.position);
    param.pu8_Data = request.data();
    db.call("the entry could not be " + what, [&] { return ifdb_liaPBookEntryUpdate(handset, &param) == 1; });
    if (texts) {
        const std::optional<StoredEntry> entry = stored_entry(db, param.u8_EntryId);
        if (entry && !has_content(entry->texts))
            throw Failure("the entry would have no name and no number: keep at least one that is not empty", 2);
    }
    transaction.commit("the entry could not be " + what);
}

int pbook_add(const EntryOptions &o, const Globals &g) {
    Request request = entry_request(o, true, g.text);
    const Database db(o.file, {&schema::kPbook}, Database::Access::kWrite, g.trace);
    need_free_id(db);
    ListAccessParam param{};
    param.pu8_Data = request.data();
    db.call("the entry could not be added", [&] {
        ifdb_liaPBookEntryAdd(o.handset, &param);
        return param.u8_Result == 1;
    });
    say("liactl: added the entry on handset " + std::to_string(o.handset) + " at position " +
        std::to_string(param.u8_Position) + " of " + std::to_string(param.u8_EntryNum));
    return 0;
}

int pbook_edit(const EntryOptions &o, const Globals &g) {
    Request request = entry_request(o, false, g.text);
    const Database db(o.file, {&schema::kPbook}, Database::Access::kWrite, g.trace);
    const Target target = find_entry(db, o);
    update_at(db, o.handset, target, request, "changed", true);
    say("liactl: changed " + target.text(o.handset));
    return 0;
}

// Whether the handset's list shows the entry.
bool sees(const Database &db, int handset, int id) {
    LibraryOutput output = db.quiet();
    return _ifdb_PositionIndexGet(handset, id) != kNotInList;
}

// The handsets of `among` that show the entry, and those that do not.
std::pair<std::string, std::string> showing(const Database &db, const std::string &among, int id) {
    std::string seeing, others;
    for (const char handset : among) (sees(db, handset - '0', id) ? seeing : others) += handset;
    return {seeing, others};
}

// Shares with the handsets that do not show the entry yet; those that do are named, and with
// none left nothing is written.
int pbook_share(const EntryOptions &o, const Globals &g) {
    const std::string others = share_argument("--with", o.with, o.handset);
    const Database db(o.file, {&schema::kPbook}, Database::Access::kWrite, g.trace);
    const Target target = find_entry(db, o);
    const auto [seeing, fresh] = showing(db, others, target.id);
    if (fresh.empty()) {
        say("liactl: " + handsets_text(seeing) + (seeing.size() == 1 ? " shows " : " show ") + target.text(o.handset) +
            " already; nothing was changed");
        return 0;
    }
    Request request;
    request.field(IFDB_FIELD_SHARE_ONE, fresh);
    update_at(db, o.handset, target, request, "shared");
    say("liactl: shared " + target.text(o.handset) + " with " + handsets_text(fresh) +
        (seeing.empty() ? "" : "; " + handsets_text(seeing) + " showed it already"));
    return 0;
}

// Deletes the entry from the handset's list; the handsets that still show it are named.
int pbook_delete(const EntryOptions &o, const Globals &g) {
    const Database db(o.file, {&schema::kPbook}, Database::Access::kWrite, g.trace);
    const Target target = find_entry(db, o);
    db.call("the entry could not be deleted",
            [&] { return ifdb_liaPBookEntryDelete(o.handset, target.position) == 1; });
    std::string all_others;
    for (char handset = '1'; handset <= '8'; ++handset)
        if (handset - '0' != o.handset) all_others += handset;
    const std::string still = showing(db, all_others, target.id).first;
    const std::string shows = still.size() == 1 ? " still shows it" : " still show it";
    say("liactl: deleted " + target.text(o.handset) + (still.empty() ? "" : "; " + handsets_text(still) + shows));
    return 0;
}

// ---- the commands -----------------------------------------------------------------------------

using EntryAction = int (*)(const EntryOptions &, const Globals &);

// A subcommand of phonebook on an entry, with the options it fills.
struct EntryCommand {
    CLI::App *cmd;
    std::shared_ptr<EntryOptions> options;
};

// FILE, the POSITION or --id when the command acts on one entry, --handset; `action` runs when
// it is named.
EntryCommand entry_command(CLI::App &phonebook, const char *name, const char *help, bool positioned, EntryAction action,
                           const Globals &globals, Run &run) {
    auto o = std::make_shared<EntryOptions>();
    auto *cmd = phonebook.add_subcommand(name, help);
    add_file_argument(*cmd, o->file);
    CLI::Option *position = nullptr;
    if (positioned) {
        position = cmd->add_option("POSITION", o->position, "position in the handset's list")
                       ->check(number_in(1, kPositionMax));
        cmd->add_option("--id", o->id, "the entry's id instead of its position")
            ->check(number_in(1, LIA_PBOOK_MAX_ENTRY_ID))
            ->excludes(position);
    }
    add_handset_option(*cmd, o->handset);
    cmd->callback([o, position, action, &globals, &run] {
        if (position != nullptr && position->count() == 0 && !o->id)
            throw CLI::ValidationError("POSITION", "give a position or --id");
        run = [o, action, &globals] { return action(*o, globals); };
    });
    return {cmd, o};
}

// --last, --first, --home, --office, --mobile, and the footer with what is stored of them.
void add_entry_texts(CLI::App &cmd, EntryOptions &o, const std::string &limits) {
    for (std::size_t i = 0; i < kEntryTextCount; ++i)
        cmd.add_option(kEntryTexts[i].option, o.texts[i], kEntryTexts[i].what);
    std::string footer = limits;
    footer += "\n\n";
    footer += kTextRules;
    cmd.footer(footer);
}

std::string add_limits() {
    std::string text = "Names, home and office numbers take at most ";
    text += std::to_string(LIA_PBOOK_ADD_TEXT_MAX);
    text += " characters, mobile numbers ";
    text += std::to_string(LIA_PBOOK_ADD_MOBILE_MAX);
    text += ";\na longer text is refused, never cut. Numbers hold 0-9 * # and a leading +;\n"
            "blanks, dashes, dots, slashes and brackets are taken out first, and the \"(0)\"\n"
            "after a country code. An entry needs a name or a number. The phonebook\nholds ";
    text += std::to_string(LIA_PBOOK_MAX_ENTRY_ID);
    text += " entries in all: ids are shared by all handsets.";
    return text;
}

std::string edit_limits() {
    std::string text = "An edit stores at most ";
    text += std::to_string(LIA_PBOOK_UPDATE_TEXT_MAX);
    text += " characters per field; a longer text is refused,\nnever cut. An empty text clears the field; "
            "an entry keeps a name or a number.";
    return text;
}

}  // namespace

void add_phonebook_commands(CLI::App &parent, const Globals &globals, Run &run) {
    auto *pb = parent.add_subcommand("phonebook", "add, edit, share, delete entries as a handset; import, export");
    pb->alias("pb");
    pb->require_subcommand(1);
    const EntryCommand add = entry_command(*pb, "add", "add an entry on a handset", false, pbook_add, globals, run);
    add_entry_texts(*add.cmd, *add.options, add_limits());
    const EntryCommand edit =
        entry_command(*pb, "edit", "change the given fields of an entry", true, pbook_edit, globals, run);
    add_entry_texts(*edit.cmd, *edit.options, edit_limits());
    const EntryCommand share =
        entry_command(*pb, "share", "let other handsets see an entry", true, pbook_share, globals, run);
    share.cmd->add_option("--with", share.options->with, "handsets as digits, for example 23")->required();
    entry_command(*pb, "delete", "delete an entry (other handsets keep it)", true, pbook_delete, globals, run);
    add_export_command(*pb, globals, run);
    add_import_command(*pb, globals, run);
}

}  // namespace liactl
