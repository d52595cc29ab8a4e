// calls.cpp - liactl calls add and delete: calls stored and deleted as the DECT stack does,
// through the library's own functions.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>

#include "command.hpp"
#include "confirm.hpp"
#include "database.hpp"
#include "input.hpp"
#include "report.hpp"

namespace liactl {

namespace {

struct CallAddOptions {
    std::string file;
    std::string type = "missed";
    std::string number;
    std::optional<std::string> device;
    std::string at;  // "YYYY-MM-DD HH:MM[:SS]" local time, or "@" and a Unix time; empty: now
    bool read = false;
};

struct CallDeleteOptions {
    std::string file;
    std::string list;
    int position = 0;
    bool all = false;
    bool yes = false;  // --yes: a whole list goes without asking
};

// The types a call may be stored with.
constexpr std::pair<const char *, int> kCallTypes[] = {{"missed", CLIST_TYPE_MISSED},
                                                       {"outgoing", CLIST_TYPE_OUTGOING},
                                                       {"accepted", CLIST_TYPE_ACCEPTED},
                                                       {"door", CLIST_TYPE_MISSED_DOOR},
                                                       {"5", CLIST_TYPE_MISSED_OTHER}};

// The lists calls are deleted from: the list type of the deletes and the list id of the count.
struct CallList {
    const char *name;
    int type;
    int list_id;
};

constexpr CallList kCallLists[] = {
    {"missed", CLIST_TYPE_MISSED, CLIST_TYPE_MISSED},
    {"outgoing", CLIST_TYPE_OUTGOING, CLIST_TYPE_OUTGOING},
    {"accepted", CLIST_TYPE_ACCEPTED, CLIST_TYPE_ACCEPTED},
    {"door", CLIST_TYPE_MISSED_DOOR, CLIST_TYPE_MISSED_DOOR},
    {"all", CLIST_DELETE_ALL, CLIST_LIST_ALL},
};

const CallList &call_list(const std::string &name) {
    for (const CallList &list : kCallLists)
        if (name == list.name) return list;
    throw Failure("there is no caller list " + name, 2);
}

// The times a call record holds: its u32_Date, an unsigned Unix time.
constexpr long long kLatestCall = std::numeric_limits<decltype(st_liaCallerListEntry::u32_Date)>::max();

// "@" and a Unix time, or nothing when the text is no whole number after the "@".
std::optional<long long> unix_time(const std::string &at) {
    char *end = nullptr;
    errno = 0;
    const long long when = std::strtoll(at.c_str() + 1, &end, 10);
    if (errno != 0 || end == at.c_str() + 1 || *end != '\0') return std::nullopt;
    return when;
}

// "YYYY-MM-DD HH:MM[:SS]" in local time, or nothing when the text is not in that form. A date or
// time that does not exist (2024-02-30, a 60th second, an hour the clocks skip) is refused:
// mktime() would move it on to one that does.
std::optional<long long> local_time(const std::string &at) {
    std::tm tm{};
    const char *end = strptime(at.c_str(), "%Y-%m-%d %H:%M", &tm);
    if (end != nullptr && *end == ':') end = strptime(end, ":%S", &tm);
    if (end == nullptr || *end != '\0') return std::nullopt;
    const std::tm given = tm;
    tm.tm_isdst = -1;
    const long long when = std::mktime(&tm);
    if (tm.tm_year != given.tm_year || tm.tm_mon != given.tm_mon || tm.tm_mday != given.tm_mday)
        throw Failure("--at " + at + ": there is no such day", 2);
    if (tm.tm_hour != given.tm_hour || tm.tm_min != given.tm_min || tm.tm_sec != given.tm_sec)
        throw Failure("--at " + at + ": there is no such time of day in local time", 2);
    return when;
}

// The time of --at; empty is now. Any time a call record cannot hold is refused, never stored
// cut.
std::time_t call_time(const std::string &at) {
    if (at.empty()) return std::time(nullptr);
    const std::optional<long long> when = at[0] == '@' ? unix_time(at) : local_time(at);
    if (!when)
        throw Failure("--at " + at + ": give the time as \"YYYY-MM-DD HH:MM\" (local time) or as @ and a Unix time", 2);
    if (*when < 0 || *when > kLatestCall)
        throw Failure("--at " + at + ": a call time lies from 1970-01-01 00:00:00 to 2106-02-07 06:28:15 UTC", 2);
    return static_cast<std::time_t>(*when);
}

std::string local_text(std::time_t t) {
    char text[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// The caller number as stored: a door call's is the door's extension, letters and digits; any
// other call's a number of dial characters, in the form a handset dials.
std::string checked_number(const std::string &number, bool door) {
    if (number.empty()) throw Failure("--number: must not be empty", 2);
    if (!door) {
        const std::string dialled = number_argument("--number", number, IFDB_CLIST_NUMBER_MAX);
        // Blanks and separators alone are no number (an empty --number is refused as such).
        if (dialled.empty() && !number.empty())
            throw Failure("--number " + number + ": no number is left without its blanks and separators", 2);
        return dialled;
    }
    const bool extension =
        !number.empty() && number.size() <= IFDB_CLIST_NUMBER_MAX &&
        std::all_of(number.begin(), number.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if (!extension)
        throw Failure("--number " + number + ": a door call's number is the door's extension, letters and digits (f40)",
                      2);
    return number;
}

// The call to store, checked: a call record holds what it says, or the command ends. `number`
// receives the caller number it points to.
st_liaCallerListEntry call_entry(const CallAddOptions &o, int type, std::time_t when, std::string &number) {
    const bool door = type == CLIST_TYPE_MISSED_DOOR;
    number = checked_number(o.number, door);
    if (o.device && utf8_error(*o.device)) throw Failure("--device: not valid UTF-8", 2);
    const std::string device = o.device.value_or(door ? "dontcare" : "");
    st_liaCallerListEntry entry{};
    if (device.size() >= sizeof entry.sz_Device)
        throw Failure("--device: at most " + std::to_string(sizeof entry.sz_Device - 1) + " bytes", 2);
    std::memcpy(entry.sz_Device, device.data(), device.size());
    entry.u8_Validity = o.read ? '1' : '0';
    entry.u32_Type = static_cast<std::uint32_t>(type);
    entry.psz_CallerId = number.c_str();
    entry.u32_Date = static_cast<std::uint32_t>(when);
    return entry;
}

int calls_add(const CallAddOptions &o, const Globals &g) {
    const auto type =
        std::find_if(std::begin(kCallTypes), std::end(kCallTypes), [&](const auto &t) { return o.type == t.first; });
    if (type == std::end(kCallTypes))
        throw Failure("--type " + o.type + ": one of missed, outgoing, accepted, door, 5", 2);
    const std::time_t when = call_time(o.at);
    std::string number;
    const st_liaCallerListEntry entry = call_entry(o, type->second, when, number);

    const Database db(o.file, {&schema::kClist}, Database::Access::kWrite, g.trace);
    db.call("the call could not be stored", [&] { return ifdb_liaAddCallerListEntry(&entry) == 1; });
    say("liactl: stored " + std::string(o.read ? "a read " : "a new ") + o.type + " call, number " + number + ", at " +
        local_text(when));
    return 0;
}

int calls_delete(const CallDeleteOptions &o, const Globals &g) {
    const CallList &list = call_list(o.list);
    const Database db(o.file, {&schema::kClist}, Database::Access::kWrite, g.trace);
    int count = 0;
    {
        LibraryOutput output = db.quiet();
        count = ifdb_liaCListNumGet(static_cast<unsigned>(list.list_id));
    }
    db.check();  // a count that failed is no count: a damaged file is said to be one, not empty
    if (o.all && count == 0) {
        say("liactl: there are no " + (o.list == "all" ? std::string() : o.list + " ") + "calls; nothing was changed");
        return 0;
    }
    if (o.all) {
        // "all 3 missed calls", "all 6 calls"
        const std::string calls =
            "all " + std::to_string(count) + (o.list == "all" ? "" : " " + o.list) + (count == 1 ? " call" : " calls");
        confirm("this deletes " + calls + " of " + o.file, o.yes);
        db.call("the " + o.list + " calls could not be deleted",
                [&] { return ifdb_liaDeleteCallerListAll(list.type) == 1; });
        say("liactl: deleted " + calls);
        return 0;
    }
    if (o.position > count)
        throw Failure("the " + o.list + " calls have " + std::to_string(count) + (count == 1 ? " entry" : " entries") +
                      "; there is no position " + std::to_string(o.position));
    db.call("the call could not be deleted", [&] { return ifdb_liaDeleteCallerListEntry(o.position, list.type) == 1; });
    say("liactl: deleted position " + std::to_string(o.position) + " of the " + o.list + " calls");
    return 0;
}

void add_add_command(CLI::App &calls, const Globals &globals, Run &run) {
    auto o = std::make_shared<CallAddOptions>();
    auto *cmd = calls.add_subcommand("add", "store a call");
    add_file_argument(*cmd, o->file);
    cmd->add_option("--type", o->type, "missed, outgoing, accepted, door or 5")
        ->check(one_of({"missed", "outgoing", "accepted", "door", "5"}))
        ->capture_default_str();
    cmd->add_option("--number", o->number, "number (dial characters); for a door call its extension")->required();
    cmd->add_option("--device", o->device, "device text (door calls: name or dontcare)");
    cmd->add_option("--at", o->at,
                    "\"YYYY-MM-DD HH:MM[:SS]\" local, or @UNIXTIME (now); 1970-01-01 00:00:00 to "
                    "2106-02-07 06:28:15 UTC");
    cmd->add_flag("--read", o->read, "store the call as already read");
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return calls_add(*o, globals); }; });
}

void add_delete_command(CLI::App &calls, const Globals &globals, Run &run) {
    auto o = std::make_shared<CallDeleteOptions>();
    auto *cmd = calls.add_subcommand("delete", "delete a call by position, or a whole list");
    add_file_argument(*cmd, o->file);
    cmd->add_option("LIST", o->list, "all, missed, outgoing, accepted or door")
        ->required()
        ->check(one_of({"all", "missed", "outgoing", "accepted", "door"}));
    auto *pos =
        cmd->add_option("POSITION", o->position, "position in the list, 1 the newest")->check(number_in(1, 65535));
    auto *all = cmd->add_flag("--all", o->all, "delete every call of the list")->excludes(pos);
    cmd->add_flag("--yes", o->yes, "with --all: delete without asking")->needs(all);
    cmd->footer("--all deletes the whole list: it asks first on a terminal, and without one it\n"
                "needs --yes.");
    cmd->callback([o, pos, all, &globals, &run] {
        if (pos->count() == 0 && all->count() == 0) throw CLI::ValidationError("POSITION", "give a position or --all");
        run = [o, &globals] { return calls_delete(*o, globals); };
    });
}

}  // namespace

void add_calls_commands(CLI::App &parent, const Globals &globals, Run &run) {
    auto *calls = parent.add_subcommand("calls", "store and delete calls as the DECT stack does");
    calls->require_subcommand(1);
    add_add_command(*calls, globals, run);
    add_delete_command(*calls, globals, run);
}

}  // namespace liactl
