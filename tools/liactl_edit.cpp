// liactl_edit.cpp - commands that act as a handset or the DECT stack would, through the
// library's own functions: store and delete calls, add, edit, share and delete phonebook
// entries by position, add, rename and remove DECT devices.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dectlia.h"
#include "liactl.hpp"
#include "records.hpp"

namespace liactl {

namespace {

// Runs `action` with the library's output kept aside; a failure of the action (false) ends the
// command with `what` and the executor's error line, when it printed one.
template <typename Action>
void library_call(const std::string &what, Action action) {
    LibraryOutput quiet;
    const bool ok = action();
    const std::string why = last_error_line(quiet.stop());
    if (!ok) throw Failure(what + (why.empty() ? "" : ": " + why));
}

// ---- caller lists -----------------------------------------------------------------------------

struct CallList {
    const char *name;
    int type;     // the TYPE of its calls, the list type of the deletes
    int list_id;  // the count's list id
};

const CallList kCallLists[] = {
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

// "YYYY-MM-DD HH:MM[:SS]" in local time, or "@" and a Unix time; empty is now. A call record
// holds an unsigned 32-bit Unix time: any other time is refused, never stored cut.
std::time_t call_time(const std::string &at) {
    if (at.empty()) return std::time(nullptr);
    long long when = 0;
    bool parsed = false;
    if (at[0] == '@') {
        char *end = nullptr;
        errno = 0;
        when = std::strtoll(at.c_str() + 1, &end, 10);
        parsed = errno == 0 && end != at.c_str() + 1 && *end == '\0';
    } else {
        std::tm tm{};
        const char *end = strptime(at.c_str(), "%Y-%m-%d %H:%M", &tm);
        if (end != nullptr && *end == ':') end = strptime(end, ":%S", &tm);
        if (end != nullptr && *end == '\0') {
            tm.tm_isdst = -1;
            when = std::mktime(&tm);
            parsed = true;
        }
    }
    if (!parsed)
        throw Failure("--at " + at + ": give the time as \"YYYY-MM-DD HH:MM\" (local time) or as @ and a Unix time", 2);
    if (when < 0 || when > 0xFFFFFFFFLL)
        throw Failure("--at " + at + ": a call time lies from 1970-01-01 00:00:00 to 2106-02-07 06:28:15 UTC", 2);
    return static_cast<std::time_t>(when);
}

std::string local_text(std::time_t t) {
    char text[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// ---- phonebook requests -----------------------------------------------------------------------

enum : std::uint8_t { kHome = 19, kOffice = 20, kMobile = 21, kLastName = 23, kFirstName = 24, kShareWith = 47 };

// A request record: the given fields in Latin-9, as a handset packs them, closed by 0x00.
class Request {
public:
    void field(std::uint8_t id, const std::string &latin9) {
        bytes_.resize(pos_ + latin9.size() + 3, 0);
        pos_ = add_string(pos_, bytes_.data(), latin9.c_str(), id);
        ++fields_;
    }
    void field(std::uint8_t id, const std::optional<std::string> &utf8, const char *what) {
        if (utf8) field(id, handset_text(*utf8, what));
    }
    int fields() const { return fields_; }
    // The record, closed; the buffer stays owned by the request.
    std::uint8_t *data() {
        bytes_.resize(static_cast<std::size_t>(pos_) + 1, 0);
        bytes_[static_cast<std::size_t>(pos_)] = 0x00;
        return bytes_.data();
    }

private:
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(1, 0);
    int pos_ = 0;
    int fields_ = 0;
};

// The entry's texts of the command line as fields; at least one must be given.
void entry_fields(Request &request, const EntryOptions &o) {
    request.field(kLastName, o.last, "last name");
    request.field(kFirstName, o.first, "first name");
    request.field(kHome, o.home, "home number");
    request.field(kOffice, o.office, "office number");
    request.field(kMobile, o.mobile, "mobile number");
    if (request.fields() == 0) throw Failure("give at least one of --last, --first, --home, --office, --mobile", 2);
}

// Opens the handset's phonebook as a handset does before it edits, and checks the position.
void open_at(const EntryOptions &o) {
    std::uint8_t count = 0;
    {
        LibraryOutput quiet;
        ifdb_liaPBookOpen(o.handset, &count);
    }
    if (o.position > count)
        throw Failure("handset " + std::to_string(o.handset) + " has " + std::to_string(count) +
                      (count == 1 ? " entry" : " entries") + "; there is no position " + std::to_string(o.position));
}

std::string handset_digits(const std::string &digits) {
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '1' && c <= '8'; }))
        throw Failure("--with " + digits + ": give the handsets as digits 1 to 8, for example 23", 2);
    return digits;
}

// ---- DECT devices -----------------------------------------------------------------------------

bool device_exists(int id) {
    LibraryOutput quiet;
    std::uint8_t record[IFDB_INAMES_RECORD_MAX + 1] = {};
    int found = 0;
    ifdb_liaInternalNameslistSearchById(id, 0, record, 0, &found);
    return found > 0;
}

void need_device(int id) {
    if (!device_exists(id)) throw Failure("there is no DECT device " + std::to_string(id));
}

}  // namespace

int calls_add(const CallOptions &o) {
    static const std::pair<const char *, int> kTypes[] = {{"missed", CLIST_TYPE_MISSED},
                                                          {"outgoing", CLIST_TYPE_OUTGOING},
                                                          {"accepted", CLIST_TYPE_ACCEPTED},
                                                          {"door", CLIST_TYPE_MISSED_DOOR},
                                                          {"5", CLIST_TYPE_MISSED_OTHER}};
    const auto type = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto &t) { return o.type == t.first; });
    if (type == std::end(kTypes)) throw Failure("--type " + o.type + ": one of missed, outgoing, accepted, door, 5", 2);
    const std::time_t when = call_time(o.at);
    const std::string device = o.device.value_or(type->second == CLIST_TYPE_MISSED_DOOR ? "dontcare" : "");

    st_liaCallerListEntry entry{};
    if (device.size() >= sizeof entry.sz_Device)
        throw Failure("--device: at most " + std::to_string(sizeof entry.sz_Device - 1) + " bytes", 2);
    std::memcpy(entry.sz_Device, device.data(), device.size());
    entry.u8_Validity = o.read ? '1' : '0';
    entry.u32_Type = static_cast<std::uint32_t>(type->second);
    entry.psz_CallerId = o.number.c_str();
    entry.u32_Date = static_cast<std::uint32_t>(when);

    Database db(o.file, {"tbl_clist"});
    library_call("the call could not be stored", [&] { return ifdb_liaAddCallerListEntry(&entry) == 1; });
    say("liactl: stored " + std::string(o.read ? "a read " : "a new ") + o.type + " call, number " + o.number + ", at " +
        local_text(when));
    return 0;
}

int calls_delete(const std::string &file, const std::string &list_name, int position, bool all) {
    const CallList &list = call_list(list_name);
    Database db(file, {"tbl_clist"});
    if (all) {
        library_call("the " + list_name + " calls could not be deleted",
                     [&] { return ifdb_liaDeleteCallerListAll(list.type) == 1; });
        say("liactl: deleted the " + list_name + " calls");
        return 0;
    }
    int count = 0;
    {
        LibraryOutput quiet;
        count = ifdb_liaCListNumGet(static_cast<unsigned>(list.list_id));
    }
    if (position > count)
        throw Failure("the " + list_name + " calls have " + std::to_string(count) + (count == 1 ? " entry" : " entries") +
                      "; there is no position " + std::to_string(position));
    library_call("the call could not be deleted",
                 [&] { return ifdb_liaDeleteCallerListEntry(position, list.type) == 1; });
    say("liactl: deleted position " + std::to_string(position) + " of the " + list_name + " calls");
    return 0;
}

int pbook_add(const EntryOptions &o) {
    Request request;
    entry_fields(request, o);
    Database db(o.file, {"tbl_pbook"});
    ListAccessParam param{};
    param.pu8_Data = request.data();
    library_call("the entry could not be added", [&] {
        ifdb_liaPBookEntryAdd(o.handset, &param);
        return param.u8_Result == 1;
    });
    say("liactl: added the entry on handset " + std::to_string(o.handset) + " at position " +
        std::to_string(param.u8_Position) + " of " + std::to_string(param.u8_EntryNum));
    return 0;
}

namespace {

// The update a handset sends for the entry at a position: new field values, or field 47.
void update_at(const EntryOptions &o, Request &request, const std::string &what) {
    Database db(o.file, {"tbl_pbook"});
    open_at(o);
    ListAccessParam param{};
    param.u8_Position = static_cast<std::uint8_t>(o.position);
    param.pu8_Data = request.data();
    library_call("the entry could not be " + what, [&] { return ifdb_liaPBookEntryUpdate(o.handset, &param) == 1; });
}

}  // namespace

int pbook_edit(const EntryOptions &o) {
    Request request;
    entry_fields(request, o);
    update_at(o, request, "changed");
    say("liactl: changed position " + std::to_string(o.position) + " on handset " + std::to_string(o.handset));
    return 0;
}

int pbook_share(const EntryOptions &o) {
    Request request;
    request.field(kShareWith, handset_digits(o.with));
    update_at(o, request, "shared");
    say("liactl: shared position " + std::to_string(o.position) + " of handset " + std::to_string(o.handset) +
        " with handset" + (o.with.size() > 1 ? "s " : " ") + o.with);
    return 0;
}

int pbook_delete(const EntryOptions &o) {
    Database db(o.file, {"tbl_pbook"});
    open_at(o);
    library_call("the entry could not be deleted", [&] { return ifdb_liaPBookEntryDelete(o.handset, o.position) == 1; });
    say("liactl: deleted position " + std::to_string(o.position) + " on handset " + std::to_string(o.handset));
    return 0;
}

int device_add(const DeviceOptions &o) {
    if (o.ipei.size() != 10 || !std::all_of(o.ipei.begin(), o.ipei.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        throw Failure("--ipei " + o.ipei + ": give the IPEI as ten hexadecimal digits", 2);
    Database db(o.file, {"tbl_dectdev"});
    if (device_exists(o.id)) throw Failure("DECT device " + std::to_string(o.id) + " exists already");
    library_call("the device could not be added",
                 [&] { return ifdb_liaAddDectDevEntry(o.id, o.ipei.c_str(), o.type, o.model) == 0; });
    if (!o.name.empty()) {
        const std::string name = handset_text(o.name, "name");
        library_call("the device could not be named", [&] { return ifdb_liaUpdateDectDevEntry(o.id, 32, name.c_str()) == 0; });
    }
    say("liactl: added DECT device " + std::to_string(o.id));
    return 0;
}

int device_rename(const DeviceOptions &o) {
    Database db(o.file, {"tbl_dectdev"});
    need_device(o.id);
    const std::string name = handset_text(o.name, "name");
    library_call("the device could not be renamed", [&] { return ifdb_liaUpdateDectDevEntry(o.id, 32, name.c_str()) == 0; });
    say("liactl: renamed DECT device " + std::to_string(o.id));
    return 0;
}

int device_remove(const DeviceOptions &o) {
    Database db(o.file, {"tbl_dectdev"});
    need_device(o.id);
    library_call("the device could not be removed", [&] { return ifdb_liaDeleteDectDevEntry(o.id) == 1; });
    say("liactl: removed DECT device " + std::to_string(o.id));
    return 0;
}

}  // namespace liactl
