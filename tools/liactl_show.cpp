// liactl_show.cpp - liactl show: reads one list through the library's own read function, as the
// DECT stack does for a handset, and decodes the packed records field by field into a table,
// JSON or the framed block of a handset's display. Secrets of the app devices are never read.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "dectlia.h"
#include "fields.hpp"
#include "liactl.hpp"
#include "records.hpp"
#include "render.hpp"

namespace liactl {

namespace {

using Json = nlohmann::ordered_json;

// What one read needs and what it tells besides its records.
struct Context {
    int handset = 1;
    // Handed to the library only by the doors and switches lists, for both the count and the read.
    int selector = 1;
    int count = 0;       // what the list's count function says
    // Filled in by the count functions of the names and handsets lists, so the count has to run
    // before decode_name uses it.
    int dect_count = 0;  // internal names: the DECT devices, before the intercom phones
    // Set by pbook_read, whose return value is a byte count and leaves no room for an error.
    bool failed = false; // the read reported a failure
    bool raw = false;    // stored texts as they are
};

// One entry as shown: table cells, its JSON object and its lines on a handset's display.
struct Shown {
    // The cells must come in the same order and number as the columns of the list, because nothing
    // else ties the two together.
    std::vector<std::string> cells;
    Json json;
    std::vector<ScreenLine> screen;
};

using Reader = std::function<int(Context &, int first, int last, std::uint8_t *buffer, int &rows)>;
using Decoder = std::function<Shown(const Record &, int position, const Context &)>;

// Describes one list, so that read_list and show_list can treat them all alike: count runs first
// and may leave values in the Context, read fills the buffer, and decode turns each record into a
// Shown. A new list needs only another entry in lists().
struct ListDef {
    const char *name;
    const char *title;
    const char *help;
    std::vector<std::string> tables;  // what the read works on
    std::vector<TableColumn> columns;
    std::function<int(Context &)> count;
    Reader read;
    Decoder decode;
    // read_list multiplies this by the number of entries in the window to size the buffer. Too
    // small a value would let the library write past its end.
    std::size_t record_max;   // room the read needs per entry of the window
    bool marks_read = false;  // the read marks its entries as read in the database
};

// Table cells and display lines are converted with this one and JSON values with exact, so the
// same field can look different in the two outputs.
std::string shown(const std::string &latin9) { return to_utf8(latin9); }
std::string exact(const std::string &latin9) { return to_utf8(latin9, false); }

// ---- dates: "ddmmyyhhmmss" as the lists send them ---------------------------------------------

struct Date {
    std::string table;  // dd.mm.yy hh:mm
    std::string iso;    // RFC 3339: 20yy-mm-ddThh:mm:ss+hh:mm, the local time with its offset
};

// The offset from UTC of a local time, as RFC 3339 writes it ("+01:00").
std::string utc_offset(const st_DectTimeDate &td, int second) {
    std::tm tm{};
    // tm_year counts from 1900 and the lists send two digits of a year after 2000, so 24 becomes
    // 124. The month is shifted too, since tm_mon starts at 0.
    tm.tm_year = 100 + td.u8_Year;
    tm.tm_mon = td.u8_Month - 1;
    tm.tm_mday = td.u8_Day;
    tm.tm_hour = td.u8_Hour;
    tm.tm_min = td.u8_Minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // A time that can't be converted has no known offset and gets "Z".
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) return "Z";
    // The sign is written separately, so the division works on a positive number. For -12600
    // seconds, 12600 / 3600 gives 3 and the remaining 1800 / 60 gives 30, which makes "-03:30".
    const int offset = static_cast<int>(std::labs(tm.tm_gmtoff) % 86400);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", tm.tm_gmtoff < 0 ? '-' : '+', offset / 3600, offset % 3600 / 60);
    return text;
}

Date decode_date(const std::string &text) {
    const bool digits = text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // A text that isn't exactly twelve digits is not guessed at. Both forms then carry the text as
    // it came, so a JSON reader can't rely on "date" being a valid timestamp.
    if (!digits) return {shown(text), exact(text)};
    st_DectTimeDate td{};
    dectlia_parse_timedate_from_text(&td, text.c_str(), 0);
    char table[32], iso[32];
    std::snprintf(table, sizeof table, "%02u.%02u.%02u %02u:%02u", td.u8_Day, td.u8_Month, td.u8_Year, td.u8_Hour,
                  td.u8_Minute);
    // The seconds are copied from the last two digits of the text. "010524123045" becomes
    // "01.05.24 12:30" for the table and "2024-05-01T12:30:45" plus the offset for JSON.
    std::snprintf(iso, sizeof iso, "20%02u-%02u-%02uT%02u:%02u:%s", td.u8_Year, td.u8_Month, td.u8_Day, td.u8_Hour,
                  td.u8_Minute, text.substr(10, 2).c_str());
    return {table, iso + utc_offset(td, std::atoi(text.substr(10, 2).c_str()))};
}

// ---- caller lists -----------------------------------------------------------------------------

const char *call_type(int type) {
    switch (type) {
        case CLIST_TYPE_MISSED: return "missed";
        case CLIST_TYPE_OUTGOING: return "outgoing";
        case CLIST_TYPE_ACCEPTED: return "accepted";
        case CLIST_TYPE_MISSED_DOOR: return "door";
        case CLIST_TYPE_MISSED_OTHER: return "missed (5)";
        // No name for an unknown type; decode_call then shows the number and writes null in JSON.
        default: return nullptr;
    }
}

const char *call_mark(int type) {
    switch (type) {
        case CLIST_TYPE_OUTGOING: return "out";
        case CLIST_TYPE_ACCEPTED: return "in";
        case CLIST_TYPE_MISSED_DOOR: return "door";
        // Everything else is marked as missed, including type 5 and types without a name, so this
        // function always returns a text, unlike call_type.
        default: return "miss";
    }
}

const char *number_match(std::uint8_t id) {
    switch (id) {
        case kHome: return "home";
        case kOffice: return "office";
        case kMobile: return "mobile";
        // Also the answer for kNoMatch: the call has a number, but no phonebook field goes with
        // it.
        default: return nullptr;
    }
}

Shown decode_call(const Record &record, int position, const Context &) {
    const Date date = decode_date(record.text(kDate));
    // Field 28: VALIDITY then TYPE, each a decimal number.
    const std::string flags = record.text(kFlags);
    // The first character is VALIDITY and the rest is the type, so at least two characters are
    // needed. "12" is a read call of type 2, and "02" the same call while still new.
    const bool known = flags.size() >= 2 && (flags[0] == '0' || flags[0] == '1');
    const bool is_new = known && flags[0] == '0';
    const int type = known ? std::atoi(flags.c_str() + 1) : 0;
    const char *type_text = call_type(type);
    // For an unknown type the text after the VALIDITY digit is shown, so nothing is lost. When the
    // field doesn't have the expected form, all of it is shown.
    const std::string type_shown = type_text ? type_text : "type " + shown(flags.substr(known ? 1 : 0));

    // The number arrives in one of several fields, and the id of that field tells which phonebook
    // entry it matched. If more than one is present, the last one is used.
    const Field *number = nullptr;
    for (const Field &field : record.fields)
        if (field.id >= kNoMatch && field.id <= kMobile) number = &field;
    const char *match = number ? number_match(number->id) : nullptr;
    const std::string name = record.text(kLastName);
    const std::string number_text = number ? number->text : "";

    Shown entry;
    entry.cells = {std::to_string(position), date.table,         known ? (is_new ? "new" : "read") : shown(flags),
                   type_shown,               shown(name),        shown(number_text),
                   match ? match : "-"};
    // JSON carries both the decoded value and its source: date_text beside date, type_code beside
    // type, and number_field beside match. A script can still tell unknown values apart when the
    // readable one is null.
    entry.json = {{"position", position},
                  {"date", date.iso},
                  {"date_text", exact(record.text(kDate))},
                  {"new", is_new},
                  {"type", type_text ? Json(type_text) : Json(nullptr)},
                  {"type_code", type},
                  {"name", exact(name)},
                  {"number", exact(number_text)},
                  {"number_field", number ? number->id : 0},
                  {"match", match ? Json(match) : Json(nullptr)}};
    // A caller without a name is shown by number. Each call takes two lines on the display, and
    // the dot marks a new one.
    entry.screen = {{is_new ? "\u2022" : "", shown(name.empty() ? number_text : name)},
                    {"", date.table + " " + call_mark(type)}};
    return entry;
}

const std::vector<TableColumn> kCallColumns = {{"#", true}, {"Date"},         {"Status"}, {"Type"},
                                               {"Name", false, 8}, {"Number"}, {"Match"}};

using CallRead = int (*)(int, int, int, std::uint8_t *, int, int *);

ListDef call_list(const char *name, const char *title, const char *help, unsigned list_id, CallRead read) {
    // The call lists share their columns, decoder and record size, and differ only in texts, list
    // id and read function. The closing true makes read_list hold back the marking as read.
    return {name,
            title,
            help,
            {"tbl_clist", "tbl_pbook", "tbl_inhomedev"},
            kCallColumns,
            [list_id](Context &) { return ifdb_liaCListNumGet(list_id); },
            [read](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                return read(c.handset, first, last, buffer, 0, &rows);
            },
            decode_call,
            IFDB_CLIST_RECORD_MAX,
            true};
}

// ---- phonebook --------------------------------------------------------------------------------

Shown decode_entry(const Record &record, int position, const Context &) {
    const std::string last = record.text(kLastName), first = record.text(kFirstName);
    // The flag comes with the record and is not worked out here, so a window that starts in the
    // middle of a letter shows whatever the library sent.
    const bool new_letter = record.text(kNewLetter) == "1";
    std::string initial;
    if (new_letter && !last.empty()) {
        const auto c = static_cast<unsigned char>(last[0]);
        // Latin-9 uses one byte per character, so the first byte is the whole initial. Only ASCII
        // is turned into upper case, because the result of toupper for higher bytes depends on the
        // locale: "meier" gives "M", while an umlaut stays as stored.
        initial = shown(std::string(1, static_cast<char>(c < 0x80 ? std::toupper(c) : c)));
    }
    Shown entry;
    entry.cells = {std::to_string(position), initial,          shown(last),          shown(first),
                   shown(record.text(kHome)), shown(record.text(kOffice)), shown(record.text(kMobile))};
    entry.json = {{"position", position},
                  {"new_letter", new_letter},
                  {"last_name", exact(last)},
                  {"first_name", exact(first)},
                  {"home", exact(record.text(kHome))},
                  {"office", exact(record.text(kOffice))},
                  {"mobile", exact(record.text(kMobile))}};
    // The last name comes first, as in "Meier Anna". Without a first name no space is added at the
    // end.
    entry.screen = {{initial, shown(first.empty() ? last : last + " " + first)}};
    return entry;
}

int pbook_count(Context &c) {
    // The library reports the count in a single byte. It starts at 0, so an open that sets nothing
    // gives an empty list.
    std::uint8_t count = 0;
    ifdb_liaPBookOpen(c.handset, &count);
    return count;
}

int pbook_read(Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
    // The phonebook read has no count argument of its own, so the earlier count is repeated. The
    // heading therefore never reports a difference between the two for this list.
    rows = c.count;
    // The phonebook window travels in bytes: a list never holds more than 255 entries.
    if (first > 255 || last < first) return 0;
    ListAccessParam param{};
    param.u8_StartIndex = static_cast<std::uint8_t>(first);
    // A window from 1 to 300 is cut to 1 to 255. Without the limit, the cast would turn 300 into
    // 44.
    param.u8_EndIndex = static_cast<std::uint8_t>(std::min(last, 255));
    param.pu8_Data = buffer;
    // Here 0 means failure. It is noted in the Context for read_list, because the length returned
    // below could also be 0 for an empty result.
    if (ifdb_liaPBookEntryGet(c.handset, &param) == 0) c.failed = true;
    return param.u16_DataLen;
}

// ---- internal names and in-home devices ------------------------------------------------------

// A new DECT device is named "$1 N" by the library: the handset shows its placeholder.
std::string device_name(const std::string &stored, bool raw) {
    // The test is whether the name starts with "$1". With --raw the stored text is kept.
    if (raw || stored.rfind("$1", 0) != 0) return stored;
    // Only the two characters "$1" are replaced and the space after them stays, so "$1 3" becomes
    // "Handset 3".
    return "Handset" + stored.substr(2);
}

Shown decode_name(const Record &record, int position, const Context &c) {
    const bool own = record.text(kOwn) == "1";
    // The DECT devices come first in the list, so with five of them position 6 is the first
    // intercom phone. Without a count of DECT devices, type 9 decides instead.
    const bool intercom = c.dect_count > 0 ? position > c.dect_count : record.text(kType) == "9";
    // An intercom phone's name is shown as stored, even if it happens to start with "$1".
    const std::string name = intercom ? record.text(kName) : device_name(record.text(kName), c.raw);
    const std::string type = shown(record.text(kType));
    Shown entry;
    entry.cells = {std::to_string(position), shown(name), shown(record.text(kNumber)),
                   intercom ? "intercom (" + type + ")" : "DECT type " + type, intercom ? "intercom" : "handset",
                   own ? "yes" : ""};
    entry.json = {{"position", position},   {"name", exact(name)},
                  {"number", exact(record.text(kNumber))}, {"type", exact(record.text(kType))},
                  {"kind", intercom ? "intercom" : "handset"}, {"own", own}};
    entry.screen = {{own ? "*" : "", shown(name)}};
    return entry;
}

Shown decode_device(const Record &record, int position, const Context &) {
    const std::string name = record.text(kName);
    Shown entry;
    entry.cells = {std::to_string(position), shown(name), shown(record.text(kNumber))};
    // The field that other lists show as a number holds the call code here, and both the column
    // and the JSON key say so.
    entry.json = {{"position", position}, {"name", exact(name)}, {"call_code", exact(record.text(kNumber))}};
    entry.screen = {{"", shown(name)}};
    return entry;
}

const std::vector<TableColumn> kDeviceColumns = {{"#", true}, {"Name", false, 8}, {"Call code"}};

using InhomeRead = int (*)(int, int, int, std::uint8_t *, int, int *);

ListDef inhome_list(const char *name, const char *title, const char *help, std::function<int(Context &)> count,
                    Reader read) {
    // The in-home lists share their table, columns and decoder. marks_read is left at its default,
    // so reading them takes no special care with writes.
    return {name, title, help, {"tbl_inhomedev"}, kDeviceColumns, std::move(count), std::move(read),
            decode_device, IFDB_INHOME_RECORD_MAX};
}

// Adapts read functions that take no selector. Doors and switches need one and bring their own
// lambda instead.
Reader plain_inhome(InhomeRead read) {
    return [read](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
        return read(c.handset, first, last, buffer, 0, &rows);
    };
}

// ---- pictures ---------------------------------------------------------------------------------

Shown decode_picture(const Record &record, int position, const Context &) {
    const Date date = decode_date(record.text(kDate));
    const std::string name = record.text(kName);
    Shown entry;
    entry.cells = {std::to_string(position), date.table, shown(name), shown(record.text(kNumber))};
    // The number field of a picture record holds its id, and the JSON key names it that way.
    entry.json = {{"position", position}, {"date", date.iso}, {"date_text", exact(record.text(kDate))},
                  {"name", exact(name)},   {"id", exact(record.text(kNumber))}};
    entry.screen = {{"", shown(name)}, {"", date.table}};
    return entry;
}

// ---- the lists --------------------------------------------------------------------------------

const std::vector<ListDef> &lists() {
    // Built on the first call and kept until the program ends, so the pointers that find_list
    // returns stay valid.
    static const std::vector<ListDef> all = {
        call_list("all", "All calls", "every call, newest first", CLIST_LIST_ALL, ifdb_liaAllCallslistReadByIndex),
        call_list("missed", "Missed calls", "missed calls", CLIST_TYPE_MISSED, ifdb_liaMissedCallslistReadByIndex),
        call_list("outgoing", "Outgoing calls", "outgoing calls", CLIST_TYPE_OUTGOING,
                  ifdb_liaOutgoingCallslistReadByIndex),
        call_list("accepted", "Accepted calls", "accepted calls", CLIST_TYPE_ACCEPTED,
                  ifdb_liaAcceptedCallslistReadByIndex),
        call_list("door", "Door calls", "missed door calls", CLIST_TYPE_MISSED_DOOR,
                  ifdb_liaMissedDoorCallslistReadByIndex),
        {"phonebook",
         "Phonebook",
         "the handset's phonebook",
         {"tbl_pbook"},
         {{"#", true}, {"New"}, {"Last name", false, 8}, {"First name", false, 6}, {"Home"}, {"Office"}, {"Mobile"}},
         pbook_count,
         pbook_read,
         decode_entry,
         IFDB_PBOOK_RECORD_MAX},
        {"names",
         "Internal names",
         "DECT handsets and the intercom phones",
         {"tbl_dectdev", "tbl_inhomedev"},
         {{"#", true}, {"Name", false, 8}, {"Number"}, {"Type"}, {"Kind"}, {"Own"}},
         [](Context &c) {
             // The DECT devices are counted alone first, because decode_name needs that number to
             // tell where the intercom phones begin. The value returned is the count of both
             // together.
             c.dect_count = ifdb_liaInternalNameslistNumOf(0);
             return ifdb_liaInternalNameslistNumOf(1);
         },
         [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
             // The closing 1 includes the intercom phones, matching the count above. The handsets
             // list passes 0 in both places.
             return ifdb_liaInternalNameslistReadByIndex(c.handset, first, last, buffer, 0, &rows, 1);
         },
         decode_name,
         IFDB_INAMES_RECORD_MAX},
        {"handsets",
         "DECT handsets",
         "the internal names without the intercom phones",
         {"tbl_dectdev"},
         {{"#", true}, {"Name", false, 8}, {"Number"}, {"Type"}, {"Kind"}, {"Own"}},
         [](Context &c) { return c.dect_count = ifdb_liaInternalNameslistNumOf(0); },
         [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
             return ifdb_liaInternalNameslistReadByIndex(c.handset, first, last, buffer, 0, &rows, 0);
         },
         decode_name,
         IFDB_INAMES_RECORD_MAX},
        inhome_list("inhome", "In-home devices", "the installation's devices shown on handsets",
                    [](Context &) { return ifdb_liaInhomelistNumOf(); }, plain_inhome(ifdb_liaInhomelistReadByIndex)),
        inhome_list("doors", "Doors", "door stations (selector 1 adds the last door)",
                    [](Context &c) { return ifdb_liaInhomeDoorlistNumOf(c.selector); },
                    [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                        // The selector must be the one the count used, or the window would be cut
                        // to the length of a different list.
                        return ifdb_liaInhomeDoorlistReadByIndex(c.handset, first, last, buffer, 0, &rows, c.selector);
                    }),
        inhome_list("cameras", "Cameras", "doors with a camera",
                    [](Context &) { return ifdb_liaInhomeCameralistNumOf(); },
                    plain_inhome(ifdb_liaInhomeCameralistReadByIndex)),
        inhome_list("switches", "Switches", "switches (selector 1 adds the lights)",
                    [](Context &c) { return ifdb_liaInhomeSwitchlistNumOf(c.selector); },
                    [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
                        return ifdb_liaInhomeSwitchlistReadByIndex(c.handset, first, last, buffer, 0, &rows,
                                                                   c.selector);
                    }),
        {"pictures",
         "Pictures",
         "door-camera pictures, newest first",
         {},
         {{"#", true}, {"Date"}, {"Name", false, 8}, {"Id"}},
         [](Context &) { return ifdb_liaImagelistNumOf(); },
         [](Context &c, int first, int last, std::uint8_t *buffer, int &rows) {
             // Pictures have no tables to name, so their list of tables is empty. They depend on
             // the folder that show() sets and checks before the list is read.
             return ifdb_liaImagelistReadByIndex(c.handset, first, last, buffer, 0, &rows);
         },
         decode_picture,
         IFDB_PICTURE_RECORD_MAX},
    };
    return all;
}

const ListDef *find_list(const std::string &name) {
    for (const ListDef &def : lists())
        if (name == def.name) return &def;
    // Also the result for "apps", which has no ListDef; callers test for that name or accept a
    // null.
    return nullptr;
}

// ---- app devices: login names and SIP links, never their secrets ------------------------------

struct AppSlot {
    int id = 0;
    std::string sip_link;
};

// Called by SQLite once per row, with arg pointing to the vector to fill. An SQL NULL arrives as a
// null pointer and becomes 0 or an empty text. Returning 0 keeps the query going, as any other
// value would abort it.
int collect_slot(void *arg, int n, char **values, char **) {
    AppSlot slot;
    slot.id = n > 0 && values[0] ? std::atoi(values[0]) : 0;
    slot.sip_link = n > 1 && values[1] ? values[1] : "";
    static_cast<std::vector<AppSlot> *>(arg)->push_back(slot);
    return 0;
}

// Texts of the app slots are written by the management side in UTF-8; shown as they are.
std::string printable(const std::string &utf8) {
    std::string text;
    // Control characters would break the layout of the table, so each becomes "?". The cast
    // matters where char is signed: the bytes of a multi-byte UTF-8 character would count as
    // negative and be replaced too.
    for (char c : utf8) text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return text;
}

int show_apps(const ShowOptions &o, const Style &style) {
    // Refused before any query runs, because the app devices have no display form to fall back on.
    if (o.screen) throw Failure("the app devices are no handset list; show them as a table or with --json", 2);
    struct Row {
        int id;
        std::string login, sip, found;
    };
    std::vector<Row> rows;
    {
        LibraryOutput quiet;
        std::vector<AppSlot> slots;
        // Only the key and the SIP link are selected: passwords, nonces and session keys stay put.
        const int ok = _ifdb_liaSQLCommandExec("SELECT id, SIP_LINK FROM tbl_appdev ORDER BY id", collect_slot, &slots);
        // The first capture is stopped before the second one begins. Its text is needed only if
        // the query failed.
        const std::string printed = quiet.stop();
        if (!ok) fail_on_connection_error("the app devices cannot be read", printed);
        LibraryOutput calls;
        for (const AppSlot &slot : slots) {
            // Starts as an empty text, so a slot whose name the lookup doesn't fill is still
            // listed, with a blank login name.
            char login[IFDB_APPDEV_VALUE_SIZE] = "";
            ifdb_liaAppdevNameGet(slot.id, login);
            char found[24] = "";
            // Looks up the login name by SIP link through the library and puts the answer beside
            // the slot's own name, so the two can be compared. A slot without a link is not looked
            // up.
            if (!slot.sip_link.empty()) ifdb_liaGetLnameForApp(slot.sip_link.c_str(), found);
            rows.push_back({slot.id, login, slot.sip_link, found});
        }
        check_connection();
    }
    if (o.json) {
        Json entries = Json::array();
        for (const Row &row : rows)
            entries.push_back({{"id", row.id},
                               {"login_name", row.login},
                               {"sip_link", row.sip.empty() ? Json(nullptr) : Json(row.sip)},
                               {"found_by_sip_link", row.found.empty() ? Json(nullptr) : Json(row.found)}});
        const Json doc = {{"list", "apps"}, {"title", "App devices"}, {"count", rows.size()}, {"entries", entries}};
        // By default, dump throws on text that isn't valid UTF-8. With replace, bad bytes come out
        // as a substitute character and the rest of the document is still printed.
        say(doc.dump(2, ' ', false, Json::error_handler_t::replace));
        return 0;
    }
    if (rows.empty()) {
        say("App devices: none");
        return 0;
    }
    say("App devices: " + std::to_string(rows.size()));
    Table table;
    table.columns = {{"ID", true}, {"Login name", false, 8}, {"SIP link", false, 8}, {"Found by SIP link", false, 8}};
    for (const Row &row : rows)
        table.rows.push_back({std::to_string(row.id), printable(row.login), printable(row.sip),
                              row.sip.empty() ? "" : (row.found.empty() ? "-" : printable(row.found))});
    print_table(table, style);
    return 0;
}

// ---- reading and printing one list ------------------------------------------------------------

struct Outcome {
    std::vector<Record> records;
    Context context;
    // These defaults describe an empty window, since last lies before first.
    int first = 1, last = 0;
    int rows = 0;  // what the read reported through its count argument
};

Outcome read_list(const ListDef &def, const ShowOptions &o) {
    Outcome out;
    Context &c = out.context;
    c.raw = o.raw;
    c.handset = o.handset;
    c.selector = o.selector;
    LibraryOutput quiet;
    // The count comes first: it limits the window, sizes the buffer and may fill in dect_count.
    c.count = def.count(c);
    // Checked at once, because a failed count would otherwise pass for an empty list.
    if (const auto why = connection_error()) throw Failure(*why);
    out.first = o.from;
    // The end is cut to the count, so --from 5 --to 20 on a list of 12 reads positions 5 to 12.
    // Without --to the window runs to the last entry.
    out.last = std::min(o.to.value_or(c.count), c.count);
    // A window that starts past the end still gets room for one entry, as the read is called in
    // that case too.
    const std::size_t entries = out.last >= out.first ? static_cast<std::size_t>(out.last - out.first + 1) : 1;
    std::vector<std::uint8_t> buffer(entries * def.record_max + 1, 0);
    // A read marks its calls as read. Unless asked to, the connection takes no write while it
    // reads, so that showing a list leaves the database as it was (also a read-only or locked
    // one): the marking is refused and the records come all the same.
    const bool unmarked = def.marks_read && !o.mark_read;
    // Switched on only after the count, and only for lists whose read marks entries.
    if (unmarked) _ifdb_liaSQLCommandExec("PRAGMA query_only = ON", nullptr, nullptr);
    const int bytes = def.read(c, out.first, out.last, buffer.data(), out.rows);
    // Taken before the next statement runs, because switching query_only off would replace the
    // connection's last error.
    auto read_error = connection_error();
    // Only the refusal of a write is forgiven. Any other error of the read is kept and reported
    // below.
    if (unmarked && sqlite3_errcode(pdb_mgnt) == SQLITE_READONLY) read_error.reset();  // the refused marking
    // Switched back before any of the failures below can leave the function, so the connection
    // takes writes again in every case.
    if (unmarked) _ifdb_liaSQLCommandExec("PRAGMA query_only = OFF", nullptr, nullptr);
    std::string printed = quiet.stop();
    if (read_error) {
        // Records that arrived together with an error point to the marking, not the reading, so
        // the message says which of the two went wrong.
        if (def.marks_read && o.mark_read && bytes > 0) throw Failure("the calls could not be marked as read: " + *read_error);
        throw Failure(*read_error);
    }
    if (unmarked) printed.clear();  // the executor's line of the refused marking
    if (c.failed) {
        const std::string why = last_error_line(printed);
        throw Failure(std::string("the ") + def.title + " read failed" + (why.empty() ? "" : ": " + why));
    }
    // The length comes from the library and is checked before anything is split. A negative value
    // would turn into a huge size, and one beyond the buffer would be read past its end.
    if (bytes < 0 || static_cast<std::size_t>(bytes) > buffer.size())
        throw Failure(std::string("the ") + def.title + " read reported " + std::to_string(bytes) + " bytes");
    out.records = split_records(buffer.data(), static_cast<std::size_t>(bytes));
    // Only the last record is tested, since that is where data that was cut short would end. It is
    // still shown, with a warning.
    if (!out.records.empty() && !out.records.back().complete)
        warn(std::string("the ") + def.title + " read ended inside a record (no closing 0x00)");
    return out;
}

std::string place_text(const Outcome &out) {
    const int n = static_cast<int>(out.records.size());
    if (n == 0) return "0/" + std::to_string(out.rows);
    // The range follows from the records that arrived, not from the window asked for: eight
    // records from position 5 in a list of 12 give "5-12/12".
    return std::to_string(out.first) + "-" + std::to_string(out.first + n - 1) + "/" + std::to_string(out.rows);
}

std::string heading(const ListDef &def, const ShowOptions &o, const Outcome &out) {
    std::string text = def.title;
    // Pictures are not tied to a handset here, so the heading leaves it out, as the JSON output
    // does.
    if (def.name != std::string("pictures")) text += ", handset " + std::to_string(o.handset);
    const int n = static_cast<int>(out.records.size());
    if (out.rows == 0 && n == 0) text += ": no entries";
    else if (n == 0) text += ": none of " + std::to_string(out.rows) + " in the window";
    else
        text += ": " + std::to_string(out.first) + "-" + std::to_string(out.first + n - 1) + " of " +
                std::to_string(out.rows);
    // The count function and the read report their totals separately. The heading shows both when
    // they disagree, so that the difference doesn't stay hidden.
    if (out.context.count != out.rows) text += " (its count says " + std::to_string(out.context.count) + ")";
    return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> list_names() {
    std::vector<std::pair<std::string, std::string>> names;
    for (const ListDef &def : lists()) names.emplace_back(def.name, def.help);
    // Added by hand, because the app devices are read by show_apps and have no entry in lists().
    names.emplace_back("apps", "app devices: login names and SIP links");
    return names;
}

std::vector<std::string> list_tables(const std::string &list) {
    if (list == "apps") return {"tbl_appdev"};
    const ListDef *def = find_list(list);
    // An unknown name gives no tables and no error here; show_list reports it later.
    return def ? def->tables : std::vector<std::string>{};
}

int show_list(const ShowOptions &o) {
    const Style style = output_style(o.color);
    if (o.list == "apps") return show_apps(o, style);
    const ListDef *def = find_list(o.list);
    if (def == nullptr) throw Failure("there is no list " + o.list, 2);
    const Outcome out = read_list(*def, o);

    std::vector<Shown> entries;
    // Positions count from the start of the window, so in a window from 5 the third record is
    // shown as 7.
    for (std::size_t i = 0; i < out.records.size(); ++i)
        entries.push_back(def->decode(out.records[i], out.first + static_cast<int>(i), out.context));

    if (o.json) {
        Json items = Json::array();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Json item = entries[i].json;
            // JSON gets the bytes as one unbroken hex string, while the table and the display use
            // the default separator of hex().
            if (o.raw) item["raw"] = hex(out.records[i].bytes, "");
            items.push_back(item);
        }
        Json doc = {{"list", def->name}, {"title", def->title}};
        if (def->name != std::string("pictures")) doc["handset"] = o.handset;
        doc["from"] = out.first;
        // Worked out from the records that arrived. With none, it is one less than "from", so an
        // empty list gives from 1 and to 0.
        doc["to"] = out.first + static_cast<int>(entries.size()) - 1;
        doc["count"] = out.context.count;
        doc["rows"] = out.rows;
        doc["entries"] = items;
        say(doc.dump(2, ' ', false, Json::error_handler_t::replace));
        return 0;
    }
    if (o.screen) {
        std::vector<ScreenLine> lines;
        // An entry may bring more than one line, as calls and pictures do, so the lines are joined
        // into one list before the frame is drawn.
        for (const Shown &entry : entries) lines.insert(lines.end(), entry.screen.begin(), entry.screen.end());
        print_screen(def->title, place_text(out), lines);
        if (o.raw)
            for (const Record &record : out.records)
                for (const std::string &line : hex_lines(hex(record.bytes))) say(line);
        return 0;
    }
    say(heading(*def, o, out));
    if (entries.empty()) return 0;
    Table table;
    table.columns = def->columns;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table.rows.push_back(entries[i].cells);
        // Filled only with --raw, and then once per row, so that index i in both lists means the
        // same entry.
        if (o.raw) table.raw.push_back(hex(out.records[i].bytes));
    }
    print_table(table, style);
    // Only call entries have a type_code. marks_read is true for the call lists alone and must be
    // tested first, because reading a missing key of a const JSON object is undefined.
    if (def->marks_read && std::any_of(entries.begin(), entries.end(), [](const Shown &e) {
            return e.json["type_code"] == CLIST_TYPE_MISSED_OTHER;
        }))
        say("missed (5): a further missed-call type; it has no list of its own and is not among the missed calls");
    return 0;
}

int show(const ShowOptions &o) {
    // The 1 makes --pictures win over a value already in the environment. It has to be set before
    // the folder is looked up below and before the list is read.
    if (!o.pictures.empty()) setenv("DECTLIA_PIC_STORAGE", o.pictures.c_str(), 1);
    if (o.list == "pictures") {
        const char *env = std::getenv("DECTLIA_PIC_STORAGE");
        // An empty variable counts as unset and gives the default folder.
        const std::string folder = env && *env ? env : "/data/pic_storage";
        if (!exists(folder)) throw Failure("there is no picture folder " + folder + " (--pictures names another)");
    }
    const ListDef *def = find_list(o.list);
    // The last argument is true only when marking was asked for and the list has marks, so
    // --mark-read on the phonebook changes nothing. The database stays open until show_list has
    // returned.
    Database db(o.file, list_tables(o.list), o.mark_read && def != nullptr && def->marks_read);
    return show_list(o);
}

}  // namespace liactl
