// lists.cpp - the window lists: caller lists, phonebook, internal names and handsets, in-home
// devices, pictures. Each record is decoded field by field by its field ids (dectlia.h).
#include "lists.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "dectlia.h"

namespace liactl {

namespace {

// Text for people goes through shown() into the table cells and the handset screen lines; exact()
// serves the JSON output. Both convert from Latin-9 and differ only in the second argument to
// to_utf8, so a new field needs the one that fits its destination.
std::string shown(const std::string &latin9) { return to_utf8(latin9); }
std::string exact(const std::string &latin9) { return to_utf8(latin9, false); }

// ---- dates: "ddmmyyhhmmss" as the lists send them ---------------------------------------------

struct Date {
    std::string table;  // dd.mm.yy hh:mm
    std::string iso;    // RFC 3339: 20yy-mm-ddThh:mm:ss+hh:mm, the local time with its offset
};

// The offset from UTC of a local time, as RFC 3339 writes it ("+01:00").
std::string utc_offset(const st_DectTimeDate &td, int second) {
    // tm_year counts from 1900 and tm_mon from 0, so year 24, month 3 becomes 124 and 2. The
    // fields are read as local time in the time zone of the process running this.
    std::tm tm{};
    tm.tm_year = 100 + td.u8_Year;
    tm.tm_mon = td.u8_Month - 1;
    tm.tm_mday = td.u8_Day;
    tm.tm_hour = td.u8_Hour;
    tm.tm_min = td.u8_Minute;
    tm.tm_sec = second;
    // A negative tm_isdst makes mktime work out for itself whether summer time applies on that
    // date. A fixed 0 or 1 would shift the offset by an hour for part of the year.
    tm.tm_isdst = -1;
    // Where mktime cannot represent the time there is no offset to read, and the ISO text ends in
    // "Z".
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) return "Z";
    // mktime has filled in tm_gmtoff, in seconds east of UTC. The magnitude is split here and the
    // sign is printed separately, since dividing a negative offset would put minus signs into both
    // parts. For example, -12600 gives 12600, then 3 hours and 1800 / 60 = 30 minutes, so
    // "-03:30". The modulo keeps the hours at two digits.
    const int offset = static_cast<int>(std::labs(tm.tm_gmtoff) % 86400);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", tm.tm_gmtoff < 0 ? '-' : '+', offset / 3600, offset % 3600 / 60);
    return text;
}

// Turns a date field into its table and ISO forms. "150324101000" becomes "15.03.24 10:10" and,
// where local time is an hour ahead of UTC, "2024-03-15T10:10:00+01:00".
Date decode_date(const std::string &text) {
    // The digits are compared by hand because isdigit is undefined for negative char values, which
    // Latin-9 bytes from 0x80 up can be.
    const bool digits =
        text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Text that is not exactly twelve digits is passed through unparsed, so an odd date stays
    // visible in the output. An empty field gives two empty strings.
    if (!digits) return {shown(text), exact(text)};
    st_DectTimeDate td{};
    dectlia_parse_timedate_from_text(&td, text.c_str(), 0);
    char table[32], iso[32];
    std::snprintf(table, sizeof table, "%02u.%02u.%02u %02u:%02u", td.u8_Day, td.u8_Month, td.u8_Year, td.u8_Hour,
                  td.u8_Minute);
    // The century is fixed as 20, matching the 100 added to the year in utc_offset. The seconds
    // come straight from the last two digits of the text, here and in the call below.
    std::snprintf(iso, sizeof iso, "20%02u-%02u-%02uT%02u:%02u:%s", td.u8_Year, td.u8_Month, td.u8_Day, td.u8_Hour,
                  td.u8_Minute, text.substr(10, 2).c_str());
    return {table, iso + utc_offset(td, std::atoi(text.substr(10, 2).c_str()))};
}

// ---- caller lists -----------------------------------------------------------------------------

const char *call_type(int type) {
    // An unlisted code gives nullptr, which decode_call turns into "type N" in the table and null
    // in the JSON.
    switch (type) {
        case CLIST_TYPE_MISSED: return "missed";
        case CLIST_TYPE_OUTGOING: return "outgoing";
        case CLIST_TYPE_ACCEPTED: return "accepted";
        case CLIST_TYPE_MISSED_DOOR: return "door";
        case CLIST_TYPE_MISSED_OTHER: return "missed (5)";
        default: return nullptr;
    }
}

const char *call_mark(int type) {
    // The short mark follows the date on the second screen line. Unlike call_type this has no
    // unknown case: both missed types, unlisted codes and the 0 of an unreadable state all give
    // "miss".
    switch (type) {
        case CLIST_TYPE_OUTGOING: return "out";
        case CLIST_TYPE_ACCEPTED: return "in";
        case CLIST_TYPE_MISSED_DOOR: return "door";
        default: return "miss";
    }
}

// The phonebook column a caller's number matched, by the field id it comes in; nullptr for a
// number no entry holds, and for any other field.
const char *number_match(std::uint8_t id) {
    switch (id) {
        case IFDB_FIELD_HOME: return "home";
        case IFDB_FIELD_OFFICE: return "office";
        case IFDB_FIELD_MOBILE: return "mobile";
        default: return nullptr;
    }
}

// A call's number arrives under one of four field ids: the unknown-number id when no phonebook
// entry holds it, or the id of the column that matched.
bool is_call_number(std::uint8_t id) { return id == IFDB_FIELD_UNKNOWN_NUMBER || number_match(id) != nullptr; }

// The call state of field 28: VALIDITY then TYPE, each a decimal number.
struct CallState {
    bool known = false;  // the field reads as such
    // Stays false for a state that cannot be read, so false alone does not prove the call was
    // read; check known as well.
    bool is_new = false;
    int type = 0;
};

// The first character is the validity, where '0' means new and '1' read; the rest is the type.
// "03" is a new call of type 3, "112" a read call of type 12. An empty field, a lone "0" or
// another first character leaves known false and the type 0.
CallState call_state(const std::string &flags) {
    CallState state;
    state.known = flags.size() >= 2 && (flags[0] == '0' || flags[0] == '1');
    state.is_new = state.known && flags[0] == '0';
    state.type = state.known ? std::atoi(flags.c_str() + 1) : 0;
    return state;
}

Shown decode_call(const Record &record, int position, const Context &) {
    const Date date = decode_date(record.text(IFDB_FIELD_DATE));
    const std::string flags = record.text(IFDB_FIELD_CALL_STATE);
    const CallState state = call_state(flags);
    const char *type_text = call_type(state.type);
    // For a readable state the validity digit is cut off, so "012" shows as "type 12" if 12 has no
    // name. Otherwise the whole field is shown, as no part of it can be told apart. known
    // guarantees two characters, so the substr start is in range.
    const std::string type_shown = type_text ? type_text : "type " + shown(flags.substr(state.known ? 1 : 0));

    // Points into the record's own fields, so it is valid only while the record is. If several
    // number fields came in, the last would win; with none, the number is empty, number_field is 0
    // and the match is "-".
    const Field *number = nullptr;
    for (const Field &field : record.fields)
        if (is_call_number(field.id)) number = &field;
    const char *match = number ? number_match(number->id) : nullptr;
    const std::string name = record.text(IFDB_FIELD_LAST_NAME);
    const std::string number_text = number ? number->text : "";

    Shown entry;
    // The cells must stay in the order of kColumns in call_list. A state that cannot be read shows
    // its raw text in the status column.
    entry.cells = {std::to_string(position),
                   date.table,
                   state.known ? (state.is_new ? "new" : "read") : shown(flags),
                   type_shown,
                   shown(name),
                   shown(number_text),
                   match ? match : "-"};
    // date_text carries the field as it was sent beside the parsed date, and type_code keeps the
    // number even where type is null.
    entry.json = {{"position", position},
                  {"date", date.iso},
                  {"date_text", exact(record.text(IFDB_FIELD_DATE))},
                  {"new", state.is_new},
                  {"type", type_text ? Json(type_text) : Json(nullptr)},
                  {"type_code", state.type},
                  {"name", exact(name)},
                  {"number", exact(number_text)},
                  {"number_field", number ? number->id : 0},
                  {"match", match ? Json(match) : Json(nullptr)}};
    // The first line marks a new call with a bullet and falls back to the number when the call has
    // no name.
    entry.screen = {{state.is_new ? "\u2022" : "", shown(name.empty() ? number_text : name)},
                    {"", date.table + " " + call_mark(state.type)}};
    return entry;
}

using CallRead = int (*)(int, int, int, std::uint8_t *, int, int *);

// Builds one caller list from the two things that vary: the id to count by and the function to
// read with. They must belong to the same list, or the count will not fit the rows. Both are
// captured by value because the lambdas outlive this call.
ListDef call_list(const char *name, const char *title, const char *help, unsigned list_id, CallRead read) {
    static const std::vector<TableColumn> kColumns = {{"#", true},        {"Date"},   {"Status"}, {"Type"},
                                                      {"Name", false, 8}, {"Number"}, {"Match"}};
    return {name,
            title,
            help,
            {&schema::kClist, &schema::kPbook, &schema::kInhomedev},
            kColumns,
            [list_id](Context &) { return ifdb_liaCListNumGet(list_id); },
            [read](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                return read(c.handset, first, last, buffer, 0, &rows);
            },
            decode_call,
            IFDB_CLIST_RECORD_MAX,
            true};
}

// Each list pairs a count id with its reader; the single-type lists use the call type itself as
// the id. CLIST_TYPE_MISSED_OTHER gets no list of its own here.
void add_call_lists(std::vector<ListDef> &all) {
    all.push_back(
        call_list("all", "All calls", "every call, newest first", CLIST_LIST_ALL, ifdb_liaAllCallslistReadByIndex));
    all.push_back(
        call_list("missed", "Missed calls", "missed calls", CLIST_TYPE_MISSED, ifdb_liaMissedCallslistReadByIndex));
    all.push_back(call_list("outgoing", "Outgoing calls", "outgoing calls", CLIST_TYPE_OUTGOING,
                            ifdb_liaOutgoingCallslistReadByIndex));
    all.push_back(call_list("accepted", "Accepted calls", "accepted calls", CLIST_TYPE_ACCEPTED,
                            ifdb_liaAcceptedCallslistReadByIndex));
    all.push_back(call_list("door", "Door calls", "missed door calls", CLIST_TYPE_MISSED_DOOR,
                            ifdb_liaMissedDoorCallslistReadByIndex));
}

// ---- phonebook --------------------------------------------------------------------------------

Shown decode_entry(const Record &record, int position, const Context &) {
    const std::string last = record.text(IFDB_FIELD_LAST_NAME), first = record.text(IFDB_FIELD_FIRST_NAME);
    const std::string home = record.text(IFDB_FIELD_HOME), office = record.text(IFDB_FIELD_OFFICE),
                      mobile = record.text(IFDB_FIELD_MOBILE);
    const bool new_letter = record.text(IFDB_FIELD_NEW_LETTER) == "1";
    std::string initial;
    // An entry with an empty last name has no first byte to take, so it gets no initial even when
    // flagged.
    if (new_letter && !last.empty()) {
        const auto c = static_cast<unsigned char>(last[0]);
        // Latin-9 uses one byte per letter, so the first byte is the whole letter and is converted
        // to UTF-8 only afterwards. Only ASCII is upper-cased, as toupper on higher bytes depends
        // on the locale: "de Vries" gives "D", while the byte 0xD6 of "Özdemir" stays as it is.
        initial = shown(std::string(1, static_cast<char>(c < 0x80 ? std::toupper(c) : c)));
    }
    Shown entry;
    entry.cells = {
        std::to_string(position), initial, shown(last), shown(first), shown(home), shown(office), shown(mobile)};
    entry.json = {{"position", position},       {"new_letter", new_letter}, {"last_name", exact(last)},
                  {"first_name", exact(first)}, {"home", exact(home)},      {"office", exact(office)},
                  {"mobile", exact(mobile)}};
    // Last name first, as in "Müller Hans"; without a first name the joining space is left out
    // too.
    entry.screen = {{initial, shown(first.empty() ? last : last + " " + first)}};
    return entry;
}

int pbook_count(Context &c) {
    // The library reports the count in a byte, so it cannot exceed 255. Starting from 0 makes the
    // phonebook read as empty if the call leaves the count untouched.
    std::uint8_t count = 0;
    ifdb_liaPBookOpen(c.handset, &count);
    return count;
}

// The phonebook window travels in bytes (u8_StartIndex, u8_EndIndex): a list is read up to
// position 255.
constexpr int kPbookWindowMax = UINT8_MAX;

int pbook_read(Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
    // This call does not report a row total as the other readers do, so the count already in the
    // context is used. It must be set before the first read.
    rows = c.count;
    // A window past 255 or an empty one returns no bytes without asking the library. Unchecked, a
    // start of 256 would wrap to 0 in the byte below.
    if (first > kPbookWindowMax || last < first) return 0;
    ListAccessParam param{};
    param.u8_StartIndex = static_cast<std::uint8_t>(first);
    // The end is clamped before it is narrowed: 300 becomes 255, where a bare cast would give 44.
    param.u8_EndIndex = static_cast<std::uint8_t>(std::min(last, kPbookWindowMax));
    param.pu8_Data = buffer;
    // The returned length cannot tell a failed read from an empty one, so failure is passed on
    // through the context.
    if (ifdb_liaPBookEntryGet(c.handset, &param) == 0) c.failed = true;
    return param.u16_DataLen;
}

ListDef phonebook_list() {
    return {"phonebook",
            "Phonebook",
            "the handset's phonebook",
            {&schema::kPbook},
            {{"#", true}, {"New"}, {"Last name", false, 8}, {"First name", false, 6}, {"Home"}, {"Office"}, {"Mobile"}},
            pbook_count,
            pbook_read,
            decode_entry,
            IFDB_PBOOK_RECORD_MAX};
}

// ---- internal names and in-home devices ------------------------------------------------------

// A new DECT device is named "$1 N" by the library: the handset shows its placeholder.
std::string device_name(const std::string &stored, bool raw) {
    // rfind with position 0 tests for a prefix only. "$1 2" becomes "Handset 2"; other names, and
    // every name in raw mode, are returned as stored.
    if (raw || stored.rfind("$1", 0) != 0) return stored;
    return "Handset" + stored.substr(2);
}

// The type text of an intercom phone in the internal names list.
constexpr const char *kIntercomType = "9";

Shown decode_name(const Record &record, int position, const Context &c) {
    const bool own = record.text(IFDB_FIELD_OWN_ENTRY) == "1";
    const std::string stored_type = record.text(IFDB_FIELD_TYPE), number = record.text(IFDB_FIELD_IDENTIFIER);
    // DECT handsets come first in the list, so with 3 of them position 3 is a handset and 4 an
    // intercom phone. When the DECT count is 0 the position says nothing, and the type text
    // decides.
    const bool intercom = c.dect_count > 0 ? position > c.dect_count : stored_type == kIntercomType;
    // The placeholder is replaced only in handset names; an intercom phone's name is kept as
    // stored. The JSON gets the replaced name as well, unless raw is set.
    const std::string name = intercom ? record.text(IFDB_FIELD_NAME) : device_name(record.text(IFDB_FIELD_NAME), c.raw);
    const std::string type = shown(stored_type);
    Shown entry;
    entry.cells = {std::to_string(position),
                   shown(name),
                   shown(number),
                   intercom ? "intercom (" + type + ")" : "DECT type " + type,
                   intercom ? "intercom" : "handset",
                   own ? "yes" : ""};
    entry.json = {{"position", position},
                  {"name", exact(name)},
                  {"number", exact(number)},
                  {"type", exact(stored_type)},
                  {"kind", intercom ? "intercom" : "handset"},
                  {"own", own}};
    entry.screen = {{own ? "*" : "", shown(name)}};
    return entry;
}

void add_name_lists(std::vector<ListDef> &all) {
    // Both lists decode with decode_name, so they share one set of columns, in the order of its
    // cells.
    const std::vector<TableColumn> columns = {{"#", true}, {"Name", false, 8}, {"Number"}, {"Type"}, {"Kind"}, {"Own"}};
    all.push_back({"names",
                   "Internal names",
                   "DECT handsets and the intercom phones",
                   {&schema::kDectdev, &schema::kInhomedev},
                   columns,
                   [](Context &c) {
                       // Argument 0 counts the DECT handsets alone, 1 adds the intercom phones.
                       // The first count is kept in the context because decode_name needs it to
                       // tell the two kinds apart, so counting has to come before decoding.
                       c.dect_count = ifdb_liaInternalNameslistNumOf(0);
                       return ifdb_liaInternalNameslistNumOf(1);
                   },
                   [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                       // The final 1 includes the intercom phones and must agree with the flag
                       // used for the total above.
                       return ifdb_liaInternalNameslistReadByIndex(c.handset, first, last, buffer, 0, &rows, 1);
                   },
                   decode_name,
                   IFDB_INAMES_RECORD_MAX});
    // Here the DECT count is also the total, so with any handset present no position lies beyond
    // it and decode_name labels each row a handset.
    all.push_back({"handsets",
                   "DECT handsets",
                   "the internal names without the intercom phones",
                   {&schema::kDectdev},
                   columns,
                   [](Context &c) { return c.dect_count = ifdb_liaInternalNameslistNumOf(0); },
                   [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                       return ifdb_liaInternalNameslistReadByIndex(c.handset, first, last, buffer, 0, &rows, 0);
                   },
                   decode_name,
                   IFDB_INAMES_RECORD_MAX});
}

Shown decode_device(const Record &record, int position, const Context &) {
    const std::string name = record.text(IFDB_FIELD_NAME), code = record.text(IFDB_FIELD_IDENTIFIER);
    Shown entry;
    entry.cells = {std::to_string(position), shown(name), shown(code)};
    entry.json = {{"position", position}, {"name", exact(name)}, {"call_code", exact(code)}};
    entry.screen = {{"", shown(name)}};
    return entry;
}

using InhomeRead = int (*)(int, int, int, std::uint8_t *, int, int *);

// The in-home lists differ only in how they count and read; the columns and decode_device are
// common to them. The two callables are taken by value and moved into the definition, which then
// owns them.
ListDef inhome_list(const char *name, const char *title, const char *help, std::function<int(Context &)> count,
                    Reader read) {
    return {name,
            title,
            help,
            {&schema::kInhomedev},
            {{"#", true}, {"Name", false, 8}, {"Call code"}},
            std::move(count),
            std::move(read),
            decode_device,
            IFDB_INHOME_RECORD_MAX};
}

// Adapts a library reader that takes no selector to the Reader form. Doors and switches have an
// extra selector argument and therefore bring their own lambdas.
Reader plain_inhome(InhomeRead read) {
    return [read](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
        return read(c.handset, first, last, buffer, 0, &rows);
    };
}

void add_inhome_lists(std::vector<ListDef> &all) {
    all.push_back(inhome_list(
        "inhome", "In-home devices", "the installation's devices shown on handsets",
        [](Context &) { return ifdb_liaInhomelistNumOf(); }, plain_inhome(ifdb_liaInhomelistReadByIndex)));
    // The selector goes to both the count and the read. If only one of them got it, the total
    // would not match the rows delivered.
    all.push_back(inhome_list(
        "doors", "Doors", "door stations (selector 1 adds the last door)",
        [](Context &c) { return ifdb_liaInhomeDoorlistNumOf(c.selector); },
        [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
            return ifdb_liaInhomeDoorlistReadByIndex(c.handset, first, last, buffer, 0, &rows, c.selector);
        }));
    all.push_back(inhome_list(
        "cameras", "Cameras", "doors with a camera", [](Context &) { return ifdb_liaInhomeCameralistNumOf(); },
        plain_inhome(ifdb_liaInhomeCameralistReadByIndex)));
    all.push_back(inhome_list(
        "switches", "Switches", "switches (selector 1 adds the lights)",
        [](Context &c) { return ifdb_liaInhomeSwitchlistNumOf(c.selector); },
        [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
            // As with the doors, this must pass the same selector as the count, or the added
            // lights would be counted but not read, or the reverse.
            return ifdb_liaInhomeSwitchlistReadByIndex(c.handset, first, last, buffer, 0, &rows, c.selector);
        }));
}

// ---- pictures ---------------------------------------------------------------------------------

Shown decode_picture(const Record &record, int position, const Context &) {
    const Date date = decode_date(record.text(IFDB_FIELD_DATE));
    const std::string name = record.text(IFDB_FIELD_NAME), id = record.text(IFDB_FIELD_IDENTIFIER);
    Shown entry;
    entry.cells = {std::to_string(position), date.table, shown(name), shown(id)};
    entry.json = {{"position", position},
                  {"date", date.iso},
                  {"date_text", exact(record.text(IFDB_FIELD_DATE))},
                  {"name", exact(name)},
                  {"id", exact(id)}};
    // The name comes first and the date on a second line, the reverse emphasis of the table, where
    // the date leads.
    entry.screen = {{"", shown(name)}, {"", date.table}};
    return entry;
}

// The table list is empty because pictures are files, not database rows; the demo supplies them
// through the folder named in DECTLIA_PIC_STORAGE.
ListDef picture_list() {
    return {"pictures",
            "Pictures",
            "door-camera pictures, newest first",
            {},
            {{"#", true}, {"Date"}, {"Name", false, 8}, {"Id"}},
            [](Context &) { return ifdb_liaImagelistNumOf(); },
            [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                return ifdb_liaImagelistReadByIndex(c.handset, first, last, buffer, 0, &rows);
            },
            decode_picture,
            IFDB_PICTURE_RECORD_MAX};
}

}  // namespace

const std::vector<ListDef> &lists() {
    // Built once, on the first call, and never changed after that, so references to it and
    // pointers from find_list stay valid while the program runs. The order of the calls below is
    // the order of the lists.
    static const std::vector<ListDef> all = [] {
        std::vector<ListDef> made;
        add_call_lists(made);
        made.push_back(phonebook_list());
        add_name_lists(made);
        add_inhome_lists(made);
        made.push_back(picture_list());
        return made;
    }();
    return all;
}

// The name must match exactly, including case. An unknown name gives nullptr, which the caller has
// to check; the result belongs to the static table and must not be freed.
const ListDef *find_list(const std::string &name) {
    for (const ListDef &def : lists())
        if (name == def.name) return &def;
    return nullptr;
}

}  // namespace liactl
