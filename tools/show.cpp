// show.cpp - liactl show: the list's count and read through the library, the records split
// and decoded, then printed as a table, JSON or a handset's display. Showing a caller list
// leaves its calls as they were unless --mark-read is given.
#include "show.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "command.hpp"
#include "database.hpp"
#include "errors.hpp"
#include "files.hpp"
#include "lists.hpp"
#include "report.hpp"

namespace liactl {

namespace {

// What one list read gave.
struct Outcome {
    std::vector<Record> records;
    Context context;
    int first = 1, last = 0;
    int rows = 0;  // what the read reported through its count argument
};

// The bytes a read wrote, and the connection's error it left, said for a user.
struct Read {
    int bytes = 0;
    std::optional<std::string> error;
};

Read read_as_is(const Database &db, const ListDef &def, Outcome &out, std::uint8_t *buffer) {
    const int bytes = def.read(out.context, out.first, out.last, buffer, out.rows);
    return {bytes, db.error()};
}

// The library's caller-list reads mark every call they pack as read, and it has no read that
// leaves the calls as they were, while show must leave the file as it was unless --mark-read
// says otherwise. This is the one place that works around it: during the read the connection
// takes no write (PRAGMA query_only), so the marking is refused before it takes a lock or
// writes a journal, and the records come all the same (the header: a marking that fails
// changes nothing, and the records are given). The refusal is SQLITE_READONLY, which nothing
// else in a read can give: that error is the marking's, not the read's, and is dropped.
// A transaction of the tool's own, rolled back after the read, would undo a marking too, but
// the marking inside it still takes the write lock and writes a journal beside the user's
// file: beside another writer, on a read-only file or folder or on a full disk it fails as it
// does here, and its failure would have to be dropped all the same.
Read read_unmarked(const Database &db, const ListDef &def, Outcome &out, std::uint8_t *buffer) {
    _ifdb_liaSQLCommandExec("PRAGMA query_only = ON", nullptr, nullptr);
    const int bytes = def.read(out.context, out.first, out.last, buffer, out.rows);
    const bool marking_refused = sqlite3_errcode(pdb_mgnt) == SQLITE_READONLY;
    Read read{bytes, marking_refused ? std::nullopt : db.error()};
    _ifdb_liaSQLCommandExec("PRAGMA query_only = OFF", nullptr, nullptr);
    return read;
}

Outcome read_list(const Database &db, const ListDef &def, const ShowOptions &o) {
    Outcome out;
    Context &c = out.context;
    c.raw = o.raw;
    c.handset = o.handset;
    c.selector = o.selector;
    LibraryOutput output = db.quiet();
    c.count = def.count(c);
    db.check();
    out.first = o.from;
    out.last = std::min(o.to.value_or(c.count), c.count);
    const std::size_t entries = out.last >= out.first ? static_cast<std::size_t>(out.last - out.first + 1) : 1;
    std::vector<std::uint8_t> buffer(entries * def.record_max + 1, 0);
    const bool unmarked = def.marks_read && !o.mark_read;
    const Read read = unmarked ? read_unmarked(db, def, out, buffer.data()) : read_as_is(db, def, out, buffer.data());
    const std::string printed = output.stop();
    if (read.error) {
        if (def.marks_read && o.mark_read && read.bytes > 0)
            throw Failure("the calls could not be marked as read: " + *read.error);
        throw Failure(*read.error);
    }
    if (c.failed) {
        const std::string why = last_error_line(printed);
        throw Failure(std::string("the ") + def.title + " read failed" + (why.empty() ? "" : ": " + why));
    }
    // A read that went well may still have failed statements of its own: a caller list looks up
    // each caller's name in the phonebook, and a lookup that fails leaves the name blank. Such a
    // read is no true read; the marking refused above is the only error a read may leave.
    for (const std::string &line : error_lines(printed))
        if (!(unmarked && line == sqlite3_errstr(SQLITE_READONLY)))
            throw Failure(std::string("the ") + def.title + " read failed: " + explain_message(db.path(), line));
    if (read.bytes < 0 || static_cast<std::size_t>(read.bytes) > buffer.size())
        throw Failure(std::string("the ") + def.title + " read reported " + std::to_string(read.bytes) + " bytes");
    out.records = split_records(buffer.data(), static_cast<std::size_t>(read.bytes));
    if (!out.records.empty() && !out.records.back().complete)
        warn(std::string("the ") + def.title + " read ended inside a record (no closing 0x00)");
    return out;
}

// ---- printing ---------------------------------------------------------------------------------

bool per_handset(const ListDef &def) { return def.name != std::string("pictures"); }

std::string place_text(const Outcome &out) {
    const int n = static_cast<int>(out.records.size());
    if (n == 0) return "0/" + std::to_string(out.rows);
    return std::to_string(out.first) + "-" + std::to_string(out.first + n - 1) + "/" + std::to_string(out.rows);
}

std::string heading(const ListDef &def, const ShowOptions &o, const Outcome &out) {
    std::string text = def.title;
    if (per_handset(def)) text += ", handset " + std::to_string(o.handset);
    const int n = static_cast<int>(out.records.size());
    if (out.rows == 0 && n == 0)
        text += ": no entries";
    else if (n == 0)
        text += ": none of " + std::to_string(out.rows) + " in the window";
    else
        text += ": " + std::to_string(out.first) + "-" + std::to_string(out.first + n - 1) + " of " +
                std::to_string(out.rows);
    if (out.context.count != out.rows) text += " (its count says " + std::to_string(out.context.count) + ")";
    return text;
}

void print_json(const ListDef &def, const ShowOptions &o, const Outcome &out, const std::vector<Shown> &entries) {
    Json items = Json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Json item = entries[i].json;
        if (o.raw) item["raw"] = hex(out.records[i].bytes, "");
        items.push_back(item);
    }
    Json doc = {{"list", def.name}, {"title", def.title}};
    if (per_handset(def)) doc["handset"] = o.handset;
    doc["from"] = out.first;
    doc["to"] = out.first + static_cast<int>(entries.size()) - 1;
    doc["count"] = out.context.count;
    doc["rows"] = out.rows;
    doc["entries"] = items;
    say(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

void print_display(const ListDef &def, const ShowOptions &o, const Outcome &out, const std::vector<Shown> &entries) {
    std::vector<ScreenLine> lines;
    for (const Shown &entry : entries) lines.insert(lines.end(), entry.screen.begin(), entry.screen.end());
    print_screen(def.title, place_text(out), lines);
    if (o.raw)
        for (const Record &record : out.records)
            for (const std::string &line : hex_lines(hex(record.bytes))) say(line);
}

void print_rows(const ListDef &def, const ShowOptions &o, const Outcome &out, const std::vector<Shown> &entries,
                const Style &style) {
    say(heading(def, o, out));
    if (entries.empty()) return;
    Table table;
    table.columns = def.columns;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table.rows.push_back(entries[i].cells);
        if (o.raw) table.raw.push_back(hex(out.records[i].bytes));
    }
    print_table(table, style);
    if (def.marks_read && std::any_of(entries.begin(), entries.end(),
                                      [](const Shown &e) { return e.json["type_code"] == CLIST_TYPE_MISSED_OTHER; }))
        say("missed (5): a further missed-call type; it has no list of its own and is not among the missed calls");
}

// ---- the command ------------------------------------------------------------------------------

// Names of the lists show knows, with a one-line description each.
std::vector<std::pair<std::string, std::string>> list_names() {
    std::vector<std::pair<std::string, std::string>> names;
    for (const ListDef &def : lists()) names.emplace_back(def.name, def.help);
    names.emplace_back("apps", "app devices: login names and SIP links");
    return names;
}

// The tables a list is read from, checked before it is shown.
Tables list_tables(const std::string &list) {
    if (list == "apps") return {&schema::kAppdev};
    const ListDef *def = find_list(list);
    return def ? def->tables : Tables{};
}

int show(const ShowOptions &o, const Globals &g) {
    if (!o.pictures.empty()) setenv("DECTLIA_PIC_STORAGE", o.pictures.c_str(), 1);
    if (o.list == "pictures") {
        const char *env = std::getenv("DECTLIA_PIC_STORAGE");
        const std::string folder = env && *env ? env : "/data/pic_storage";
        if (!exists(folder)) throw Failure("there is no picture folder " + folder + " (--pictures names another)");
    }
    const ListDef *def = find_list(o.list);
    const bool writes = o.mark_read && def != nullptr && def->marks_read;
    const Database db(o.file, list_tables(o.list), writes ? Database::Access::kWrite : Database::Access::kRead,
                      g.trace);
    return show_list(db, o, output_style(g.color));
}

std::string lists_footer() {
    std::string text = "Lists:\n";
    for (const auto &[name, help] : list_names())
        text += "  " + name + std::string(name.size() < 11 ? 11 - name.size() : 1, ' ') + help + "\n";
    return text;
}

std::vector<std::string> list_choices() {
    std::vector<std::string> names;
    for (const auto &entry : list_names()) names.push_back(entry.first);
    return names;
}

}  // namespace

int show_list(const Database &db, const ShowOptions &o, const Style &style) {
    if (o.list == "apps") return show_apps(db, o, style);
    const ListDef *def = find_list(o.list);
    if (def == nullptr) throw Failure("there is no list " + o.list, 2);
    const Outcome out = read_list(db, *def, o);
    std::vector<Shown> entries;
    for (std::size_t i = 0; i < out.records.size(); ++i)
        entries.push_back(def->decode(out.records[i], out.first + static_cast<int>(i), out.context));
    if (o.json)
        print_json(*def, o, out, entries);
    else if (o.screen)
        print_display(*def, o, out, entries);
    else
        print_rows(*def, o, out, entries, style);
    return 0;
}

void add_show_command(CLI::App &parent, const Globals &globals, Run &run) {
    auto o = std::make_shared<ShowOptions>();
    auto *cmd = parent.add_subcommand("show", "read a list as a handset gets it, decoded");
    add_file_argument(*cmd, o->file);
    cmd->add_option("LIST", o->list, "the list to read (see below)")->required()->check(one_of(list_choices(), false));
    add_handset_option(*cmd, o->handset);
    cmd->add_option("--from", o->from, "first position of the window")
        ->check(number_in(1, 65535))
        ->capture_default_str();
    cmd->add_option("--to", o->to, "last position (default: the end)")->check(number_in(1, 65535));
    cmd->add_option("--selector", o->selector, "doors, switches: 1 adds the last door, lights")
        ->check(number_in(0, 255))
        ->capture_default_str();
    auto *json = cmd->add_flag("--json", o->json, "JSON instead of the table (dates in RFC 3339)");
    cmd->add_flag("--raw", o->raw, "add the bytes of every record in hex; stored names as they are");
    cmd->add_flag("--screen", o->screen, "draw the window as a handset's display")->excludes(json);
    cmd->add_flag("--mark-read", o->mark_read, "leave the shown calls marked as read (writes the file)");
    cmd->add_option("--pictures", o->pictures, "picture folder (else DECTLIA_PIC_STORAGE)")->type_name("DIR");
    cmd->footer(lists_footer() + "\nA caller-list read marks its calls as read; show undoes that unless --mark-read\n"
                                 "is given. Calls of type 5 (a further missed-call type) have no list of their\n"
                                 "own: they show in all calls as \"missed (5)\", never in missed calls. A new\n"
                                 "DECT device's stored name \"$1 N\" shows as \"Handset N\" (--raw: as stored).\n"
                                 "Pictures are read from DECTLIA_PIC_STORAGE or /data/pic_storage.");
    cmd->callback([o, &globals, &run] {
        if (o->to && *o->to < o->from) throw CLI::ValidationError("--to", "must not be below --from");
        run = [o, &globals] { return show(*o, globals); };
    });
}

}  // namespace liactl
