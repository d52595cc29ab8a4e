// liactl_edit.cpp - commands that act as a handset or the DECT stack would, through the
// library's own functions: store and delete calls, add, edit, share and delete phonebook
// entries by position, add, rename and remove DECT devices.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dectlia.h"
#include "fields.hpp"
#include "input.hpp"
#include "liactl.hpp"
#include "records.hpp"

namespace liactl {

namespace {

// Runs `action` with the library's output kept aside; a failure of the action (false) ends the
// command with `what` and the executor's error line, when it printed one.
template <typename Action>
void library_call(const std::string &what, Action action) {
    // The capture starts before the action and ends with stop(), which hands over what was printed
    // meanwhile; that text is used only when the action fails.
    LibraryOutput quiet;
    const bool ok = action();
    const std::string printed = quiet.stop();
    // The library's functions don't agree on a success value: most of those called here return 1,
    // but adding or updating a DECT device returns 0. So each lambda does its own comparison and
    // gives back a plain true or false.
    if (!ok) fail_on_connection_error(what, printed);
}

// ---- caller lists -----------------------------------------------------------------------------

struct CallList {
    const char *name;
    int type;     // the TYPE of its calls, the list type of the deletes
    int list_id;  // the count's list id
};

// The two numbers differ only for "all", because deleting everything and counting everything use
// separate constants. Type 5 calls, which calls_add accepts, have no row here and so can't be
// named as a list.
const CallList kCallLists[] = {
    {"missed", CLIST_TYPE_MISSED, CLIST_TYPE_MISSED},
    {"outgoing", CLIST_TYPE_OUTGOING, CLIST_TYPE_OUTGOING},
    {"accepted", CLIST_TYPE_ACCEPTED, CLIST_TYPE_ACCEPTED},
    {"door", CLIST_TYPE_MISSED_DOOR, CLIST_TYPE_MISSED_DOOR},
    {"all", CLIST_DELETE_ALL, CLIST_LIST_ALL},
};

// The returned reference points into the constant table, so callers may keep it. The name must
// match exactly, including its case.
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
        // strtoll sets errno on overflow but doesn't clear it on success, so an old value would
        // make a good time look bad.
        errno = 0;
        when = std::strtoll(at.c_str() + 1, &end, 10);
        // All three tests are needed: "@99999999999999999999" sets errno, a bare "@" leaves end at
        // the start, and "@12x" stops before the end of the text.
        parsed = errno == 0 && end != at.c_str() + 1 && *end == '\0';
    } else {
        // strptime fills in only what it parses. Starting from zero makes "2024-05-01 12:30" mean
        // 12:30:00.
        std::tm tm{};
        const char *end = strptime(at.c_str(), "%Y-%m-%d %H:%M", &tm);
        if (end != nullptr && *end == ':') end = strptime(end, ":%S", &tm);
        if (end != nullptr && *end == '\0') {
            // With -1, mktime works out for itself whether daylight saving time applies on that
            // date; 0 would shift summer times by an hour. If mktime fails it returns -1, which
            // the range check below refuses as a negative time.
            tm.tm_isdst = -1;
            when = std::mktime(&tm);
            parsed = true;
        }
    }
    if (!parsed)
        throw Failure("--at " + at + ": give the time as \"YYYY-MM-DD HH:MM\" (local time) or as @ and a Unix time", 2);
    // The upper bound is the largest unsigned 32-bit value. One second more, @4294967296, would be
    // stored as 0, the start of 1970.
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

// The entry's texts of the command line as fields, checked against what the operation stores;
// at least one must be given, and an add needs a name or a number that is not empty.
void entry_fields(Request &request, const EntryOptions &o, bool add) {
    // An add and an edit have different length limits, and only an add has a separate one for the
    // mobile number.
    const std::size_t text = add ? kAddText : kEditText, mobile = add ? kAddMobile : kEditText;
    bool content = false;
    const auto name = [&](std::uint8_t id, const std::optional<std::string> &value, const char *arg) {
        // An option that was not given adds no field, while one given as empty text adds an empty
        // field. An edit can therefore send an empty value and leave the other fields out of the
        // request.
        if (!value) return;
        const std::string latin9 = text_argument(arg, *value, text, true);
        content = content || !latin9.empty();
        request.field(id, latin9);
    };
    const auto number = [&](std::uint8_t id, const std::optional<std::string> &value, const char *arg, std::size_t max) {
        if (!value) return;
        content = content || !value->empty();
        request.field(id, number_argument(arg, *value, max));
    };
    name(kLastName, o.last, "--last");
    name(kFirstName, o.first, "--first");
    number(kHome, o.home, "--home", text);
    number(kOffice, o.office, "--office", text);
    number(kMobile, o.mobile, "--mobile", mobile);
    // With only --last "" on the command line, the request has one field and passes this test. An
    // edit accepts that, but an add is stopped by the next test because no field has any content.
    if (request.fields() == 0) throw Failure("give at least one of --last, --first, --home, --office, --mobile", 2);
    if (add && !content) throw Failure("the entry would have no name and no number: give at least one that is not empty", 2);
}

// Opens the handset's phonebook as a handset does before it edits, and checks the position.
void open_at(const EntryOptions &o) {
    // The count starts at 0, so if the library leaves it untouched, positions from 1 up are
    // refused. The inner block ends the capture before the failure is raised.
    std::uint8_t count = 0;
    {
        LibraryOutput quiet;
        ifdb_liaPBookOpen(o.handset, &count);
    }
    if (o.position > count)
        throw Failure("handset " + std::to_string(o.handset) + " has " + std::to_string(count) +
                      (count == 1 ? " entry" : " entries") + "; there is no position " + std::to_string(o.position));
}

// Each digit names one handset, so "23" means handsets 2 and 3. The text is returned unchanged and
// becomes the value of the request's field.
std::string with_digits(const std::string &digits) {
    if (!handset_digits(digits))
        throw Failure("--with " + digits + ": give the handsets as digits 1 to 8, for example 23", 2);
    return digits;
}

// ---- DECT devices -----------------------------------------------------------------------------

bool device_exists(int id) {
    LibraryOutput quiet;
    // The search needs a record buffer, but its contents are ignored and only the number of hits
    // counts. That number starts at 0, so a search that reports nothing means there is no such
    // device.
    std::uint8_t record[IFDB_INAMES_RECORD_MAX + 1] = {};
    int found = 0;
    ifdb_liaInternalNameslistSearchById(id, 0, record, 0, &found);
    return found > 0;
}

// Called before a rename or a removal, so that an unknown ID gets its own message instead of the
// general one for a failed library call.
void need_device(int id) {
    if (!device_exists(id)) throw Failure("there is no DECT device " + std::to_string(id));
}

// The ID of the device registered with this IPEI (ten hex digits), or 0. Devices are read
// through their binary record, whose IPEI is five bytes.
int device_with_ipei(const std::string &ipei) {
    std::uint8_t wanted[5];
    // Two digits make one byte, so i = 1 reads from digit 2 and i = 4 from digit 8. The text must
    // already have been checked to be ten hex digits, as device_add does before it calls this.
    for (int i = 0; i < 5; ++i) wanted[i] = _if_db_atoh(ipei.c_str() + 2 * i);
    LibraryOutput quiet;
    for (int id = 1; id <= 255; ++id) {
        std::uint8_t record[34];
        // The record is cleared for each ID, so bytes left from the previous device can't match
        // when a read fills nothing in.
        std::memset(record, 0, sizeof record);
        ifdb_liaDectDevEntityGet(id, record);
        // A record that starts with 0xFF is skipped. In the others the IPEI takes bytes 6 to 10,
        // and the first ID that matches is returned.
        if (record[0] != 0xFF && std::memcmp(record + 6, wanted, sizeof wanted) == 0) return id;
    }
    return 0;
}

// The phonebook's ids are shared by all handsets: an add fails once every id is in use.
void need_free_id() {
    std::uint8_t total = 0;
    {
        LibraryOutput quiet;
        ifdb_liaPBookEntryTotalNumGet(&total);
    }
    // The connection is checked before the total is used, because a count that failed could leave
    // the 0 from above, which would look like an empty phonebook.
    check_connection();
    if (total >= LIA_PBOOK_MAX_ENTRY_ID) throw Failure(phonebook_full(total));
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
    // The type, time, number and device are all checked before the database is opened, so a wrong
    // argument ends the command without touching it.
    const std::time_t when = call_time(o.at);
    const bool door = type->second == CLIST_TYPE_MISSED_DOOR;
    if (door) {
        // A door extension may hold letters, so it gets its own test for letters and digits.
        // Numbers of the other types go through number_argument.
        if (o.number.empty() || o.number.size() > IFDB_CLIST_NUMBER_MAX ||
            !std::all_of(o.number.begin(), o.number.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            throw Failure("--number " + o.number + ": a door call's number is the door's extension, letters and digits (f40)", 2);
    } else {
        // Called only for its check: the result is dropped and the number is stored as it was
        // typed.
        number_argument("--number", o.number, IFDB_CLIST_NUMBER_MAX);
    }
    if (o.device && utf8_error(*o.device)) throw Failure("--device: not valid UTF-8", 2);
    // A --device value is used for every type, even when it is empty. The defaults apply only when
    // the option is absent: "dontcare" for door calls and an empty text for the rest.
    const std::string device = o.device.value_or(type->second == CLIST_TYPE_MISSED_DOOR ? "dontcare" : "");

    st_liaCallerListEntry entry{};
    // The entry starts out zeroed and a text that fills the whole array is refused, so at least
    // one zero byte always follows the copied name.
    if (device.size() >= sizeof entry.sz_Device)
        throw Failure("--device: at most " + std::to_string(sizeof entry.sz_Device - 1) + " bytes", 2);
    std::memcpy(entry.sz_Device, device.data(), device.size());
    // The flag is the character '0' or '1', not the number. '0' means new, as decode_call reads it
    // when the list is shown.
    entry.u8_Validity = o.read ? '1' : '0';
    entry.u32_Type = static_cast<std::uint32_t>(type->second);
    // The entry only borrows this pointer, so o.number must stay unchanged until the library call
    // has returned.
    entry.psz_CallerId = o.number.c_str();
    entry.u32_Date = static_cast<std::uint32_t>(when);

    Database db(o.file, {"tbl_clist"}, true);
    library_call("the call could not be stored", [&] { return ifdb_liaAddCallerListEntry(&entry) == 1; });
    say("liactl: stored " + std::string(o.read ? "a read " : "a new ") + o.type + " call, number " + o.number + ", at " +
        local_text(when));
    return 0;
}

int calls_delete(const std::string &file, const std::string &list_name, int position, bool all) {
    const CallList &list = call_list(list_name);
    Database db(file, {"tbl_clist"}, true);
    if (all) {
        // Deleting the whole list needs neither a count nor a position, so this path returns
        // before the position is looked at.
        library_call("the " + list_name + " calls could not be deleted",
                     [&] { return ifdb_liaDeleteCallerListAll(list.type) == 1; });
        say("liactl: deleted the " + list_name + " calls");
        return 0;
    }
    int count = 0;
    {
        LibraryOutput quiet;
        // The count takes the list id and the delete below takes the type. Mixing them up would
        // matter for "all", where the two constants differ.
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
    // The fields are checked before the database is opened, and the free id is looked for
    // afterwards because that needs the connection.
    entry_fields(request, o, true);
    Database db(o.file, {"tbl_pbook"}, true);
    need_free_id();
    ListAccessParam param{};
    // The parameter block only points to the request's bytes, so the request must live until the
    // add has returned.
    param.pu8_Data = request.data();
    library_call("the entry could not be added", [&] {
        ifdb_liaPBookEntryAdd(o.handset, &param);
        // Success is read from u8_Result, which starts at 0, so an add that reports nothing counts
        // as failed. The message below takes the position and the number of entries from the same
        // block.
        return param.u8_Result == 1;
    });
    say("liactl: added the entry on handset " + std::to_string(o.handset) + " at position " +
        std::to_string(param.u8_Position) + " of " + std::to_string(param.u8_EntryNum));
    return 0;
}

namespace {

// The update a handset sends for the entry at a position: new field values, or field 47.
void update_at(const EntryOptions &o, Request &request, const std::string &what) {
    Database db(o.file, {"tbl_pbook"}, true);
    // The open comes before the update, as on a handset, and the position check it makes is also
    // needed for the cast below.
    open_at(o);
    ListAccessParam param{};
    // The position was compared with a count held in one byte, so a value above 255 has already
    // been refused and the cast can't cut it.
    param.u8_Position = static_cast<std::uint8_t>(o.position);
    param.pu8_Data = request.data();
    library_call("the entry could not be " + what, [&] { return ifdb_liaPBookEntryUpdate(o.handset, &param) == 1; });
}

}  // namespace

int pbook_edit(const EntryOptions &o) {
    Request request;
    entry_fields(request, o, false);
    update_at(o, request, "changed");
    say("liactl: changed position " + std::to_string(o.position) + " on handset " + std::to_string(o.handset));
    return 0;
}

int pbook_share(const EntryOptions &o) {
    Request request;
    // The request holds this single field and no texts, so it doesn't go through entry_fields. Bad
    // digits are refused here, before update_at opens the database.
    request.field(kShareWith, with_digits(o.with));
    update_at(o, request, "shared");
    say("liactl: shared position " + std::to_string(o.position) + " of handset " + std::to_string(o.handset) +
        " with handset" + (o.with.size() > 1 ? "s " : " ") + o.with);
    return 0;
}

int pbook_delete(const EntryOptions &o) {
    Database db(o.file, {"tbl_pbook"}, true);
    open_at(o);
    library_call("the entry could not be deleted", [&] { return ifdb_liaPBookEntryDelete(o.handset, o.position) == 1; });
    say("liactl: deleted position " + std::to_string(o.position) + " on handset " + std::to_string(o.handset));
    return 0;
}

int device_add(const DeviceOptions &o) {
    if (o.ipei.size() != 10 || !std::all_of(o.ipei.begin(), o.ipei.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        throw Failure("--ipei " + o.ipei + ": give the IPEI as ten hexadecimal digits", 2);
    // The name is checked before anything is stored, so a bad one can't leave a device behind that
    // was added but not named. npos means that no length limit is asked for here.
    const std::string name = o.name ? text_argument("--name", *o.name, std::string::npos, false) : "";
    Database db(o.file, {"tbl_dectdev"}, true);
    if (device_exists(o.id)) throw Failure("DECT device " + std::to_string(o.id) + " exists already");
    // The ID and the IPEI must both be unused. The search over all IDs runs only after the cheaper
    // test of the ID has passed.
    if (const int other = device_with_ipei(o.ipei))
        throw Failure("--ipei " + o.ipei + ": DECT device " + std::to_string(other) + " is registered with it already");
    library_call("the device could not be added",
                 [&] { return ifdb_liaAddDectDevEntry(o.id, o.ipei.c_str(), o.type, o.model) == 0; });
    // Naming is a second step with the same field number, 32, that device_rename uses. If it
    // fails, the command ends with an error but the device has already been added.
    if (o.name) {
        library_call("the device could not be named", [&] { return ifdb_liaUpdateDectDevEntry(o.id, 32, name.c_str()) == 0; });
    }
    say("liactl: added DECT device " + std::to_string(o.id));
    return 0;
}

int device_rename(const DeviceOptions &o) {
    const std::string name = text_argument("NAME", o.name.value_or(""), std::string::npos, false);
    Database db(o.file, {"tbl_dectdev"}, true);
    need_device(o.id);
    library_call("the device could not be renamed", [&] { return ifdb_liaUpdateDectDevEntry(o.id, 32, name.c_str()) == 0; });
    say("liactl: renamed DECT device " + std::to_string(o.id));
    return 0;
}

int device_remove(const DeviceOptions &o) {
    Database db(o.file, {"tbl_dectdev"}, true);
    need_device(o.id);
    // Success is 1 here, while the add and update functions for devices return 0.
    library_call("the device could not be removed", [&] { return ifdb_liaDeleteDectDevEntry(o.id) == 1; });
    say("liactl: removed DECT device " + std::to_string(o.id));
    return 0;
}

}  // namespace liactl
