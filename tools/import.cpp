// import.cpp - liactl phonebook import: the contacts of a vCard or CSV file added through the
// library's own add as a handset adds them, all in one transaction; a contact that cannot be
// stored as it is, is reported with its line and left out.
#include <algorithm>
#include <array>
#include <memory>

#include "command.hpp"
#include "contacts.hpp"
#include "database.hpp"
#include "entry.hpp"
#include "files.hpp"
#include "input.hpp"
#include "lists.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct ImportOptions {
    std::string file;
    std::string input;  // "-": standard input
    int handset = 1;
    std::string share_with;
    bool dry_run = false;
    std::string on_duplicate = "skip";  // skip, replace or add
    bool json = false;
};

// What the import does with one contact: the fields of its add request, or why it is left out.
struct Plan {
    std::vector<std::pair<std::uint8_t, std::string>> fields;
    std::array<std::string, kEntryTextCount> texts;  // the same, by kEntryTexts
    std::vector<std::string> reasons;                // empty: it is added
    std::vector<std::string> without;  // what is said of an added one: numbers without a field, what --lossy left out
    std::vector<std::string> placed;   // where numbers of a guessed field went
};

std::string too_long(const EntryText &t, std::size_t size) {
    return std::string(t.what) + " has " + std::to_string(size) + " characters, at most " + std::to_string(t.add_max) +
           " are stored";
}

// One text of a contact as the Latin-9 an add stores, with what --lossy left out of it; or
// nothing, with the reason in `plan`.
std::optional<HandsetText> convert(const EntryText &t, const std::string &utf8, const TextInput &input, Plan &plan) {
    if (t.number) {
        if (non_dial(utf8)) {
            plan.reasons.push_back(std::string(t.what) + " " + utf8 + " holds other than 0-9 * # and a leading +");
            return std::nullopt;
        }
        if (utf8.size() > t.add_max) {
            plan.reasons.push_back(too_long(t, utf8.size()));
            return std::nullopt;
        }
        return HandsetText{utf8, {}};
    }
    HandsetText text = to_handset(utf8);
    if (!text.dropped.empty() && !input.lossy) {
        plan.reasons.push_back(std::string(t.what) + ": a handset cannot show " + list_dropped(text.dropped) +
                               " (not in Latin-9)");
        return std::nullopt;
    }
    if (!text.dropped.empty() && text.latin9.empty()) {  // as an add refuses it
        plan.reasons.push_back(std::string(t.what) + ": nothing is left without " + list_dropped(text.dropped) +
                               " (not in Latin-9)");
        return std::nullopt;
    }
    if (text.latin9.size() > t.add_max) {
        plan.reasons.push_back(too_long(t, text.latin9.size()));
        return std::nullopt;
    }
    return text;
}

Plan plan_contact(const Contact &c, const TextInput &input, int in_use) {
    Plan plan;
    plan.reasons = c.problems;
    std::vector<std::string> dropped;
    const auto texts = entry_texts(c);
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        const EntryText &t = kEntryTexts[i];
        if (texts[i]->empty() || !c.problems.empty()) continue;
        const auto converted = convert(t, *texts[i], input, plan);
        if (!converted) continue;
        for (const std::string &d : converted->dropped) dropped.push_back(d + " of the " + t.what);
        plan.fields.emplace_back(t.id, converted->latin9);
        plan.texts[i] = converted->latin9;
    }
    if (plan.reasons.empty() && !has_content(plan.texts)) plan.reasons.push_back("no name and no number");
    if (plan.reasons.empty() && in_use >= LIA_PBOOK_MAX_ENTRY_ID) plan.reasons.push_back(phonebook_full(in_use));
    plan.without = c.notes;
    plan.without.insert(plan.without.end(), dropped.begin(), dropped.end());
    plan.placed = c.placed;
    return plan;
}

// The contact as the report names it, on one line whatever its texts hold.
std::string shown_name(const Contact &c) {
    std::string name;
    if (!c.last.empty() && !c.first.empty())
        name = c.last + ", " + c.first;
    else if (!c.last.empty() || !c.first.empty())
        name = c.last + c.first;
    else
        for (const std::string *n : {&c.home, &c.office, &c.mobile})
            if (name.empty() && !n->empty()) name = *n;
    if (name.empty()) return "(empty)";
    for (char &ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
    return utf8_error(name) ? latin1_to_utf8(name) : name;
}

std::string joined(const std::vector<std::string> &parts, const char *separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
    return text;
}

// Adds the planned entry as the handset adds it, and shares it with the handsets `shared`;
// returns its id.
long long add_contact(const Database &db, int handset, const std::string &shared, const Plan &plan,
                      const std::string &where) {
    Request request;
    for (const auto &[id, latin9] : plan.fields) request.field(id, latin9);
    ListAccessParam param{};
    param.pu8_Data = request.data();
    db.call(where + "the library did not add it", [&] {
        ifdb_liaPBookEntryAdd(handset, &param);
        return param.u8_Result == 1;
    });
    if (!shared.empty())
        db.call(where + "the library did not share it",
                [&] { return _ifdb_PBookEntryCopy(handset, shared.c_str(), param.u8_EntryId) == 1; });
    return param.u8_EntryId;
}

// A duplicate of a planned entry: the same names, and a number in common (or no number in
// either). Compared as stored, in Latin-9 and in the form a handset dials.
bool same_entry(const std::array<std::string, kEntryTextCount> &a, const std::array<std::string, kEntryTextCount> &b) {
    bool numbers = false, shared = false;
    for (std::size_t i = 0; i < kEntryTextCount; ++i) {
        if (!kEntryTexts[i].number) {
            if (a[i] != b[i]) return false;
            continue;
        }
        numbers = numbers || !a[i].empty() || !b[i].empty();
        for (std::size_t j = 0; j < kEntryTextCount; ++j)
            shared = shared || (kEntryTexts[j].number && !a[i].empty() && a[i] == b[j]);
    }
    return shared || !numbers;
}

// Takes the entry out of the handset's list as the handset deletes it (an entry that other
// handsets see stays theirs).
void remove_from_handset(const Database &db, int handset, long long id, const std::string &where) {
    db.call(where + "the library did not take out the entry it replaces", [&] {
        ifdb_liaPBookOpen(handset, nullptr);
        const int position = _ifdb_PositionIndexGet(handset, static_cast<int>(id));
        return position != 0xFFFF && _ifdb_EntryIdGet(handset, position) == id &&
               ifdb_liaPBookEntryDelete(handset, position) == 1;
    });
}

int entries_in_use(const Database &db) {
    std::uint8_t total = 0;
    {
        LibraryOutput output = db.quiet();
        ifdb_liaPBookEntryTotalNumGet(&total);
    }
    db.check();
    return total;
}

std::vector<Contact> read_contacts_file(const ImportOptions &o, const TextInput &input) {
    const std::string text = read_input(o.input);
    std::string error;
    std::vector<Contact> contacts = read_contacts(text, error, ReadOptions{input.latin1});
    if (!error.empty()) throw Failure(o.input + ": " + error);
    return contacts;
}

void say_summary(const ImportOptions &o, const std::string &shared, int added, int left, int skipped,
                 std::size_t contacts) {
    const std::string where =
        " on handset " + std::to_string(o.handset) + (shared.empty() ? "" : " (shared with " + shared + ")");
    const std::string of = std::to_string(added) + " of " + std::to_string(contacts) + " contacts";
    const std::string duplicates =
        skipped == 0 ? "" : ", " + std::to_string(skipped) + (o.dry_run ? " would be" : "") + " skipped as duplicates";
    if (o.dry_run)
        say("liactl: dry run: " + of + " would be added" + where + ", " + std::to_string(left) + " would be left out" +
            duplicates + "; nothing was changed");
    else
        say("liactl: imported " + of + where + ", " + std::to_string(left) + " left out" + duplicates);
}

// One contact of the JSON report: where it stands, its texts as read (under the keys of show's
// phonebook entries), what became of it.
Json contact_json(const Contact &c, const Plan &plan, bool duplicate) {
    static constexpr const char *kKeys[kEntryTextCount] = {"last_name", "first_name", "home", "office", "mobile"};
    Json item = {{"line", c.line}};
    const auto texts = entry_texts(c);
    for (std::size_t i = 0; i < kEntryTextCount; ++i) item[kKeys[i]] = *texts[i];
    item["added"] = plan.reasons.empty() && !duplicate;
    item["duplicate"] = duplicate;
    item["without"] = plan.without;
    item["guessed"] = plan.placed;
    item["reasons"] = plan.reasons;
    return item;
}

// The keys in this order: input, handset, shared_with (null when not shared), dry_run,
// contacts, added, left_out, skipped, stored.
void say_json(const ImportOptions &o, const std::string &shared, Json contacts, int added, int left, int skipped) {
    Json doc;
    doc["input"] = o.input;
    doc["handset"] = o.handset;
    doc["shared_with"] = shared.empty() ? Json() : Json(shared);
    doc["dry_run"] = o.dry_run;
    doc["contacts"] = std::move(contacts);
    doc["added"] = added;
    doc["left_out"] = left;
    doc["skipped"] = skipped;
    doc["stored"] = !o.dry_run;
    say(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

int pbook_import(const ImportOptions &o, const Globals &g) {
    const std::string shared = o.share_with.empty() ? "" : share_argument("--share-with", o.share_with, o.handset);
    const std::vector<Contact> contacts = read_contacts_file(o, g.text);
    // A dry run adds to a copy in memory: it writes nothing and needs no room on the disk.
    const Database db(o.file, {&schema::kPbook}, o.dry_run ? Database::Access::kCopy : Database::Access::kWrite,
                      g.trace);
    // What is said of each contact is said once the import is stored: a failure on the way (a
    // full disk, the commit) stores nothing, and then nothing is said to be added.
    std::vector<std::string> lines;
    Json report = Json::array();  // --json: said once the import is stored
    int added = 0, left = 0, skipped = 0;
    try {
        // One transaction: the import is stored whole or not at all.
        Transaction transaction(db, "BEGIN IMMEDIATE", "the import could not begin");
        int in_use = entries_in_use(db);
        // What the handset has, with what this import adds: a contact twice in the file is a
        // duplicate too.
        std::vector<StoredEntry> existing =
            o.on_duplicate == "add" ? std::vector<StoredEntry>{} : handset_entries(db, o.handset);
        for (const Contact &c : contacts) {
            const std::string where = "line " + std::to_string(c.line) + ": " + shown_name(c) + ": ";
            const Plan plan = plan_contact(c, g.text, in_use);
            const auto duplicate = std::find_if(existing.begin(), existing.end(),
                                                [&](const StoredEntry &e) { return same_entry(e.texts, plan.texts); });
            const bool skip = plan.reasons.empty() && duplicate != existing.end() && o.on_duplicate == "skip";
            if (o.json) report.push_back(contact_json(c, plan, skip));
            if (skip) {
                lines.push_back(where + (o.dry_run ? "would be skipped" : "skipped") + ": handset " +
                                std::to_string(o.handset) + " has the same entry");
                ++skipped;
                continue;
            }
            if (!plan.reasons.empty()) {
                lines.push_back(where + (o.dry_run ? "would be left out: " : "left out: ") +
                                joined(plan.reasons, "; "));
                ++left;
                continue;
            }
            const bool replace = duplicate != existing.end() && o.on_duplicate == "replace";
            if (replace) {
                remove_from_handset(db, o.handset, duplicate->id, where);
                existing.erase(duplicate);
            }
            const long long id = add_contact(db, o.handset, shared, plan, where);
            if (o.on_duplicate != "add") existing.push_back({id, plan.texts});
            ++in_use;
            ++added;
            lines.push_back(where + (o.dry_run ? "would be added" : "added") +
                            (replace ? " in place of the same entry" : "") +
                            (plan.without.empty() ? "" : ", without " + joined(plan.without, ", ")) +
                            (plan.placed.empty() ? "" : "; " + joined(plan.placed, "; ")));
        }
        if (o.dry_run)
            transaction.rollback("the dry run could not be undone");
        else
            transaction.commit("the import could not be stored");
    } catch (const Failure &e) {
        if (o.dry_run) throw;
        throw Failure(std::string(e.what()) + "; nothing was stored", e.code());
    }
    if (o.json) {
        say_json(o, shared, std::move(report), added, left, skipped);
    } else {
        for (const std::string &line : lines) say(line);
        say_summary(o, shared, added, left, skipped, contacts.size());
    }
    return left == 0 ? 0 : 1;
}

}  // namespace

void add_import_command(CLI::App &phonebook, const Globals &globals, Run &run) {
    auto o = std::make_shared<ImportOptions>();
    auto *cmd = phonebook.add_subcommand("import", "add the contacts of a vCard or CSV file on a handset");
    add_file_argument(*cmd, o->file);
    cmd->add_option("IN", o->input, "the contacts file (- for standard input)")->required();
    add_handset_option(*cmd, o->handset);
    cmd->add_option("--share-with", o->share_with, "also show the new entries on these handsets, e.g. 23");
    cmd->add_flag("--dry-run", o->dry_run, "say what would be stored and what not; change nothing");
    cmd->add_flag("--json", o->json, "report as one JSON object once the import is stored (see below)");
    cmd->add_option("--on-duplicate", o->on_duplicate,
                    "a contact the handset has already (same names, a same number): skip, replace, add")
        ->check(CLI::IsMember({"skip", "replace", "add"}))
        ->capture_default_str();
    cmd->footer("Reads vCard 2.1, 3.0 and 4.0 (folded lines, escapes, quoted-printable, CHARSET,\n"
                "tel: URIs, labels) or CSV with a header line as Outlook, Google, Thunderbird,\n"
                "Apple exporters and spreadsheets write it (comma, semicolon or tab); UTF-8, or\n"
                "UTF-16 and UTF-8 with a byte-order mark; lines may end in LF, CR LF or CR. Every\n"
                "contact is added through the library as a handset adds it; one that cannot be\n"
                "stored as it is (no name and no number, characters Latin-9 lacks, a text too\n"
                "long, a number with other than dial characters, a full phonebook) is reported\n"
                "with its line and left out. What the entry has no field for (a fax number, a\n"
                "fourth number, an extension) is said, and so is where a number went whose type\n"
                "the handset has no field for. A contact the handset has already (the same\n"
                "names and a same number) is skipped unless --on-duplicate says otherwise.\n"
                "Exit 0 when every contact was stored or skipped (would be, with --dry-run),\n"
                "else 1.\n"
                "\n"
                "--json reports as one object, its keys always in this order:\n"
                "  {\"input\": IN, \"handset\": N, \"shared_with\": the digits, or null,\n"
                "   \"dry_run\": true or false, \"contacts\": [{\"line\": N, \"last_name\": ...,\n"
                "   \"first_name\": ..., \"home\": ..., \"office\": ..., \"mobile\": ...,\n"
                "   \"added\": true or false, \"duplicate\": true when skipped as one,\n"
                "   \"without\": [what an added one was stored without], \"guessed\": [where a\n"
                "   number of no known type went], \"reasons\": [why one was left out]}, ...],\n"
                "   \"added\": N, \"left_out\": N, \"skipped\": N, \"stored\": true or false}\n"
                "The texts are as the file gives them. An import that fails gives one line on\n"
                "standard error and no JSON.");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return pbook_import(*o, globals); }; });
}

}  // namespace liactl
