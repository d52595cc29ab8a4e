// ifdb_lia_clist.cpp - the caller lists in tbl_clist: storing a call, counting a list, deleting
// one entry or a whole list with the renumbering that follows, and the five window reads that
// name each caller (phonebook or door) and mark what they deliver as read, in one write.
//
// Caller numbers and device texts are bound, never put into SQL. The renumbering runs in one
// transaction and drops the old table only once its complete copy exists. Call times are
// unsigned 32-bit Unix times, stored as their decimal text and read back with 64 bits.
#include "ifdb_lia_clist.hpp"

#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "call_lock.hpp"
#include "inhome_device.hpp"
#include "list_read.hpp"
#include "ifdb_lia.hpp"
#include "sql.hpp"
#include "text.hpp"

namespace dectlia::clist {
namespace {

// A statement formatted from integers the library chose.
using StatementText = std::array<char, 512>;

// Places of a call's columns in a row of a list read (DEVICE only in the lists of door calls).
constexpr const auto &kRead = tables::clist::kDoorCall;
constexpr int kId = kRead.at("ID"), kDate = kRead.at("TDATE"), kCallerId = kRead.at("CALLERID"),
              kValidity = kRead.at("VALIDITY"), kType = kRead.at("TYPE"), kDevice = kRead.at("DEVICE");

// The device text of a door call whose name is looked up by the door's extension.
constexpr std::string_view kDontCare = "dontcare";

namespace stmt {
constexpr const char *kInsert = "INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES(?1,?2,?3,?4,?5)";
constexpr const char *kCountNewMissed =
    "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE in (1,4,5) and VALIDITY='0'";
constexpr const char *kCountAll = "SELECT COUNT(ID) FROM tbl_clist";
// The call is marked by its ID only while that ID still names the call that was packed (its
// time and number as the walk read them): another writer may have renumbered the list since.
constexpr const char *kMarkRead =
    "update tbl_clist set VALIDITY=1 where ID=?1 AND CAST(ifnull(TDATE,'') AS TEXT)=?2 AND "
    "CAST(ifnull(CALLERID,'') AS TEXT)=?3";
constexpr const char *kTables =
    "SELECT lower(name) FROM sqlite_master WHERE type='table' AND lower(name) IN "
    "('tbl_clist','tmp_tbl_clist','tbl_test')";

// The six statements of the renumbering, in the order they run.
constexpr const char *kReorganize[] = {
    "CREATE TABLE tmp_tbl_clist AS SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM tbl_clist",
    "CREATE TABLE tbl_test (ID integer primary key, TDATE text, CALLERID text, DEVICE text,VALIDITY integer, TYPE "
    "integer)",
    "INSERT INTO tbl_test(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM "
    "tmp_tbl_clist",
    "DROP TABLE tbl_clist",
    "DROP TABLE tmp_tbl_clist",
    "ALTER TABLE tbl_test RENAME TO tbl_clist",
};
// The step that drops the old table: the copy must be complete before it runs.
constexpr std::size_t kDropOld = 3;
static_assert(std::string_view(kReorganize[kDropOld]) == "DROP TABLE tbl_clist");
}  // namespace stmt

// Which of the caller list and its two work tables exist.
struct Tables {
    bool clist = false;
    bool copy = false;  // tmp_tbl_clist
    bool work = false;  // tbl_test
};

int note_table(void *arg, int n, char **values, char **) {
    auto &tables = *static_cast<Tables *>(arg);
    const std::string_view name = sql::column_text(n, values, 0);
    if (name == "tbl_clist") tables.clist = true;
    if (name == "tmp_tbl_clist") tables.copy = true;
    if (name == "tbl_test") tables.work = true;
    return 0;
}

// Which of the three tables exist; false (with the executor's "Error: " line) when the
// database could not say.
bool tables_present(Tables &tables) {
    tables = Tables{};
    return core::command_exec(stmt::kTables, {}, note_table, &tables) == 1;
}

// Rows of one of the library's tables; -1 when they cannot be counted (no such table).
int rows_of(const char *table) {
    StatementText statement{};
    std::snprintf(statement.data(), statement.size(), "SELECT COUNT(*) FROM %s", table);
    bool ok = false;
    const int rows = core::query_int(statement.data(), ok);
    return ok ? rows : -1;
}

// Work tables left behind by a renumbering that was cut off before it ran in a transaction.
// While tbl_clist exists they are stale copies and go. Without tbl_clist a tbl_test holds the
// caller list (the steps fill it before they drop tbl_clist) and takes its place; a lone
// tmp_tbl_clist stays, since the six steps rebuild the list from it.
bool clear_leftovers(Tables &tables) {
    if (!tables.clist && tables.work) {
        if (core::command_exec("ALTER TABLE tbl_test RENAME TO tbl_clist") != 1) return false;
        tables.clist = true;
        tables.work = false;
    }
    if (tables.clist && tables.copy && core::command_exec("DROP TABLE tmp_tbl_clist") != 1) return false;
    if (tables.clist && tables.work && core::command_exec("DROP TABLE tbl_test") != 1) return false;
    return true;
}

// Result of the renumbering for the delete that joined it: `abandoned` when it stopped with
// changes that must not be kept, so that the transaction it joined is rolled back.
struct Renumbering {
    int result = 0;
    bool abandoned = false;
};

Renumbering renumber() {
    if (pdb_mgnt == nullptr) return {};
    sql::Transaction tx(pdb_mgnt);
    if (!core::began(tx)) return {0, false};  // nothing ran, nothing changed
    constexpr Renumbering kAbandoned{0, true};

    Tables tables;
    if (!tables_present(tables) || !clear_leftovers(tables)) return kAbandoned;
    const char *source = tables.clist ? "tbl_clist" : (tables.copy ? "tmp_tbl_clist" : nullptr);
    const int expected = source != nullptr ? rows_of(source) : 0;
    if (expected < 0) return kAbandoned;

    // Each step runs whatever the one before gave, as long as the transaction holds; the old
    // table is dropped only once tbl_test holds every one of its rows.
    int result = 0;
    for (std::size_t step = 0; step < std::size(stmt::kReorganize); ++step) {
        if (step == stmt::kDropOld && rows_of("tbl_test") != expected) return kAbandoned;
        result = core::command_exec(stmt::kReorganize[step]);
        if (!tx.held()) return kAbandoned;
    }
    // Done only when tbl_clist stands alone again with every row.
    Tables after;
    if (!tables_present(after) || !after.clist || after.copy || after.work || rows_of("tbl_clist") != expected)
        return kAbandoned;
    if (tx.commit() != SQLITE_OK) return {core::transaction_failed(tx), true};
    return {result, false};
}

// Runs a delete (nothing for a null statement) and the renumbering as one transaction; the
// result is the delete's. Nothing is kept, and the result is 0, when the transaction cannot
// begin, when the database itself fails under the delete (a statement that is refused, such
// as one on a missing table, still leaves the renumbering to run), or when the renumbering
// cannot keep the rows.
int delete_and_renumber(const char *statement) {
    if (pdb_mgnt == nullptr) return 0;
    sql::Transaction tx(pdb_mgnt);
    if (!core::began(tx)) return 0;
    const int result = statement != nullptr ? core::command_exec(statement) : 0;
    if (!tx.held()) return 0;
    if (renumber().abandoned) return 0;
    if (tx.commit() != SQLITE_OK) return core::transaction_failed(tx);
    return result;
}

// The insert with its values, for the diagnostic line only.
std::string shown_insert(const char *date, const char *caller, std::string_view device, int validity,
                         std::uint32_t type) {
    std::string shown = "INSERT INTO tbl_clist(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) VALUES('";
    shown.append(date).append("','").append(caller != nullptr ? caller : "").append("','");
    shown.append(device).append("',").append(std::to_string(validity)).append(",");
    shown.append(std::to_string(type)).append(")");
    return shown;
}

// Two decimal digits of a value 0..99 at `at`.
void two_digits(char *at, int value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

// The Unix time of a TDATE text, read with 64 bits: a call stored as an unsigned 32-bit time
// (2038-01-19 03:14:08 UTC and later) keeps its own date. The reading is that of to_int
// (leading blanks, a sign, the digits; no digits give 0) without its cap at the int range for
// times after the epoch; negative texts, which only the management side writes, are read as
// to_int reads them, down to its lowest value.
std::int64_t call_time(const char *text) {
    if (text == nullptr) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (*text == '-') return core::to_int(text);
    if (*text == '+') ++text;
    constexpr std::int64_t kMax = INT64_MAX / 10 - 9;  // room for one more digit
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9' && value <= kMax; ++text) value = value * 10 + (*text - '0');
    return value;
}

// Day, month, two-digit year, hour, minute and "00" of a Unix time, in local time. Values of
// two digits are written directly; a year before 0 (a negative remainder) is formatted.
void format_date(std::int64_t seconds, std::span<char> out) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        core::copy_bounded(out, "000000000000");
        return;
    }
    const int parts[] = {local.tm_mday, local.tm_mon + 1, (local.tm_year + 1900) % 100, local.tm_hour, local.tm_min};
    bool two = out.size() > 12;
    for (const int v : parts) two = two && v >= 0 && v <= 99;
    if (!two) {
        std::snprintf(out.data(), out.size(), "%02d%02d%02d%02d%02d00", parts[0], parts[1], parts[2], parts[3],
                      parts[4]);
        return;
    }
    for (std::size_t i = 0; i < std::size(parts); ++i) two_digits(&out[2 * i], parts[i]);
    two_digits(&out[10], 0);
    out[12] = '\0';
}

// VALIDITY followed by TYPE, as "%d%d" writes them (one digit each written directly).
void format_state(int validity, int type, std::span<char> out) {
    if (validity >= 0 && validity <= 9 && type >= 0 && type <= 9 && out.size() > 2) {
        out[0] = static_cast<char>('0' + validity);
        out[1] = static_cast<char>('0' + type);
        out[2] = '\0';
        return;
    }
    std::snprintf(out.data(), out.size(), "%d%d", validity, type);
}

// A door call is named by its device text, or through its extension when that is "dontcare";
// the name goes to the handset in Latin-9, fitted to 19 characters.
void door_name(const char *device, const char *ext, std::span<char> name) {
    if (kDontCare != device)
        core::copy_bounded(name, device);
    else
        inhome_device::search_door_name(ext, name.data());
    text::fit_name(name, static_cast<int>(record::kNameWidth));
}

// The columns of a row of a list read that a packed entry takes, NULL as "".
struct CallRow {
    const char *id, *date, *caller, *device, *validity;
    int type;
};

// Reads the columns of the row at hand (DEVICE only for a door call, which is named by it, in a
// list that holds door calls); false when SQLite could not give one of them (out of memory), so
// that no entry is packed from a part of its row.
bool call_row(sql::Query &row, bool with_device, CallRow &call) {
    call.type = core::to_int(row.text(kType));
    call.id = row.text(kId);
    call.date = row.text(kDate);
    call.caller = row.text(kCallerId);
    call.validity = row.text(kValidity);
    call.device = with_device && call.type == CLIST_TYPE_MISSED_DOOR ? row.text(kDevice) : "";
    return row.ok();
}

// The packed calls of one read that are not read yet, marked as read (VALIDITY 1) in one write
// transaction once the walk has ended: one commit for the whole window, and none when every
// packed call was read already. The transaction begins only after the walk's statement is
// reset, so that it holds no read of the file then and waits for another writer's lock like
// any write (up to IFDB_BUSY_TIMEOUT_MS; SQLite never waits to turn a held read into a write).
// Each call is marked by its ID, its time and its number, so that a renumbering by another
// writer in between marks no other call. A marking that fails (the database locked past the
// timeout, or failing under it) is printed as the executor prints a failure and changes
// nothing; the read still gives its records.
class Marking {
public:
    void note(const CallRow &call) {
        if (std::strcmp(call.validity, "1") == 0) return;
        calls_.push_back({std::strtoll(call.id, nullptr, 10), call.date, call.caller});
    }

    void finish() {
        if (calls_.empty()) return;
        sql::Transaction transaction(pdb_mgnt);
        if (!core::began(transaction)) return;
        for (const Call &call : calls_) {
            core::command_exec(stmt::kMarkRead, {call.id, std::string_view(call.date), std::string_view(call.caller)});
            if (!transaction.held()) return;  // nothing is kept: the guard rolls back
        }
        if (transaction.commit() != SQLITE_OK) core::transaction_failed(transaction);
    }

private:
    struct Call {
        std::int64_t id;
        std::string date, caller;  // as the walk read them
    };
    std::vector<Call> calls_;
};

// Packs one entry of the window; `marking` takes it when it is still to be marked as read.
void pack(ifdb_ReadCursor &cursor, const CallRow &call, Marking &marking) {
    const int type = call.type;

    std::array<char, 46> date{};
    format_date(call_time(call.date), date);
    list_read::add(cursor, date.data(), record::kFieldDate);

    std::array<char, 24> state{};  // two ints of any value
    format_state(core::to_int(call.validity), type, state);
    list_read::add(cursor, state.data(), record::kFieldCallState);
    list_read::add(cursor, "0", record::kFieldZero);

    std::array<char, kNameBuffer> name{};
    int field_id = 0;
    if (type == CLIST_TYPE_MISSED_DOOR) {
        door_name(call.device, call.caller, name);
    } else {
        search_last_name(call.caller, name.data(), &field_id);
        text::truncate(name.data(), static_cast<int>(record::kNameWidth));  // no code conversion on this path
    }
    if (field_id == 0) field_id = record::kFieldUnknownNumber;
    list_read::add(cursor, name.data(), record::kFieldLastName);
    list_read::add_bounded(cursor, call.caller, static_cast<std::uint8_t>(field_id));

    marking.note(call);
    list_read::end_record(cursor);
}

}  // namespace

int add(const st_liaCallerListEntry &entry) {
    const auto digit = static_cast<unsigned char>(entry.u8_Validity);
    if (digit < '0' || digit > '9') return 0;
    const int validity = digit - '0';
    const std::string_view device(entry.sz_Device, strnlen(entry.sz_Device, sizeof entry.sz_Device));
    // The time as the unsigned number it is: calls from 2038-01-19 03:14:08 UTC on are stored
    // with ten digits like those before, and sort after them.
    std::array<char, 16> date{};
    std::snprintf(date.data(), date.size(), "%" PRIu32, entry.u32_Date);

    kModule.say_text("Add Caller List: ",
                     shown_insert(date.data(), entry.psz_CallerId, device, validity, entry.u32_Type).c_str());
    return core::command_exec(stmt::kInsert, {std::string_view(date.data()), sql::text(entry.psz_CallerId), device,
                                              std::int64_t{validity}, std::int64_t{entry.u32_Type}});
}

int entry_count(int list_id) {
    StatementText statement{};
    if (list_id >= CLIST_TYPE_MISSED && list_id <= CLIST_TYPE_MISSED_DOOR)
        std::snprintf(statement.data(), statement.size(), "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE='%d'", list_id);
    else if (list_id == CLIST_LIST_NEW_MISSED)
        core::copy_bounded(statement, stmt::kCountNewMissed);
    else if (list_id == CLIST_LIST_ALL)
        core::copy_bounded(statement, stmt::kCountAll);
    else
        return 0;
    // The lines name the statement and the count as the buffers of the host's own trace do.
    kModule.show("sz_SqlCom", statement.data());
    bool ok = false;
    const int count = core::query_int(statement.data(), ok);
    if (!ok) return 0;
    kModule.show("sz_Num", std::to_string(count).c_str());
    return count;
}

int delete_entry(int position, int type) {
    StatementText statement{};
    const bool addressed = position >= 1;  // OFFSET of a position below 1 would name the first entry
    if (addressed && type >= CLIST_TYPE_MISSED && type <= CLIST_TYPE_MISSED_DOOR)
        std::snprintf(statement.data(), statement.size(),
                      "delete from tbl_clist  where ID in (select ID from tbl_clist WHERE type=\"%d\" ORDER BY TDATE "
                      "DESC limit 1 offset %d);",
                      type, position - 1);
    else if (addressed && type == CLIST_DELETE_ALL)
        std::snprintf(statement.data(), statement.size(),
                      "DELETE FROM tbl_clist WHERE ID in ( SELECT ID FROM tbl_clist ORDER BY TDATE DESC limit 1 offset "
                      "%d)",
                      position - 1);
    diag::trace("Delete caller List command = %s\n", statement.data());
    return delete_and_renumber(addressed ? statement.data() : nullptr);
}

int delete_all(int type) {
    StatementText statement{};
    if (type >= CLIST_TYPE_MISSED && type <= CLIST_TYPE_MISSED_DOOR)
        std::snprintf(statement.data(), statement.size(), "delete from tbl_clist WHERE TYPE=\"%d\"", type);
    else if (type == CLIST_DELETE_ALL)
        core::copy_bounded(statement, "delete from tbl_clist");
    diag::trace("Delete caller List all command = %s\n", statement.data());
    return delete_and_renumber(statement.data());
}

int reorganize() { return renumber().result; }

namespace {

int read_calls(std::string_view query, bool with_device, int first, int last, std::uint8_t *buffer, int *count) {
    tzset();  // the process's current time zone, as localtime would take it
    ifdb_ReadCursor cursor{0, buffer, 0, first, last, 1};
    Marking marking;
    {
        // The walk always runs to the end, counting every row; only the rows of the window
        // are read and packed. Its failure is reported as the executor reports it.
        sql::Query rows(pdb_mgnt, query);
        CallRow call{};
        while (rows.next()) {
            if (list_read::in_window(cursor)) {
                if (!call_row(rows, with_device, call)) break;  // the query failed: reported below
                pack(cursor, call, marking);
            }
            ++cursor.n_Index;
        }
        if (pdb_mgnt != nullptr) core::exec_result(rows.outcome());
    }
    marking.finish();
    *count = cursor.n_Index - 1;
    return cursor.n_Pos;
}

}  // namespace

int read(tables::Select<tables::clist::kCall> query, int first, int last, std::uint8_t *buffer, int *count) {
    return read_calls(query.text, false, first, last, buffer, count);
}

int read(tables::Select<tables::clist::kDoorCall> query, int first, int last, std::uint8_t *buffer, int *count) {
    return read_calls(query.text, true, first, last, buffer, count);
}

int search_last_name(const char *number, char *name, int *field_id) {
    // Entries store missing numbers as empty texts: a call without a number is nobody's.
    if (number == nullptr || number[0] == '\0') return 1;
    core::TextSlot slot{name, kNameBuffer};
    int result = 0;
    for (const NameLookup &lookup : kNameLookups) {
        result = core::command_exec(lookup.statement, {sql::text(number)}, core::copy_first_column, &slot);
        if (name[0] != '\0') {
            *field_id = lookup.field_id;
            return result;
        }
    }
    return result;
}

}  // namespace dectlia::clist

using namespace dectlia;

namespace {

// The lists that hold door calls name DEVICE, which names them; the others do without it.
using tables::clist::kCall;
using tables::clist::kDoorCall;
constexpr auto kReadAll = tables::select<kDoorCall, "from tbl_clist ORDER BY TDATE DESC">();
constexpr auto kReadMissed = tables::select<kCall, "from tbl_clist where TYPE=\"1\" ORDER BY TDATE DESC">();
constexpr auto kReadOutgoing = tables::select<kCall, "from tbl_clist where TYPE=\"2\" ORDER BY TDATE DESC">();
constexpr auto kReadAccepted = tables::select<kCall, "from tbl_clist where TYPE=\"3\" ORDER BY TDATE DESC">();
constexpr auto kReadMissedDoor = tables::select<kDoorCall, "from tbl_clist where TYPE=\"4\" ORDER BY TDATE DESC">();

}  // namespace

extern "C" {

DECTLIA_API int ifdb_liaAddCallerListEntry(const st_liaCallerListEntry *pst_Entry) {
    const CallLock lock;
    return pst_Entry != nullptr ? clist::add(*pst_Entry) : 0;
}

DECTLIA_API int ifdb_liaCallerListEntryNumGet(int n_ListId) {
    const CallLock lock;
    return clist::entry_count(n_ListId);
}

DECTLIA_API int ifdb_liaDeleteCallerListEntry(int n_Position, int n_ListType) {
    const CallLock lock;
    return clist::delete_entry(n_Position, n_ListType);
}

DECTLIA_API int ifdb_liaDeleteCallerListAll(int n_ListType) {
    const CallLock lock;
    return clist::delete_all(n_ListType);
}

DECTLIA_API int _ifdb_liaCallerlistReorganize(void) {
    const CallLock lock;
    return clist::reorganize();
}

DECTLIA_API int ifdb_liaAllCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                int *pn_Count) {
    const CallLock lock;
    return clist::read(kReadAll, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaMissedCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                   int *pn_Count) {
    const CallLock lock;
    return clist::read(kReadMissed, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaOutgoingCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                     int *pn_Count) {
    const CallLock lock;
    return clist::read(kReadOutgoing, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaAcceptedCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                     int *pn_Count) {
    const CallLock lock;
    return clist::read(kReadAccepted, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaMissedDoorCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                       int *pn_Count) {
    const CallLock lock;
    return clist::read(kReadMissedDoor, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaSearchLastname(const char *psz_Number, char *psz_Name, int *pn_FieldId) {
    const CallLock lock;
    return clist::search_last_name(psz_Number, psz_Name, pn_FieldId);
}

}  // extern "C"
