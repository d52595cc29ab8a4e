// ifdb_lia_clist.cpp - the caller lists in tbl_clist: storing a call, counting a list, deleting
// one entry or a whole list with the renumbering that follows, and the five window reads that
// name each caller (phonebook or door) and mark what they deliver as read, in one write.
//
// Every statement is a fixed text of the block below; caller numbers, device texts, list types
// and positions are bound, never put into SQL. A delete and its renumbering are one transaction
// that moves IDs in place: the table keeps the shape the management side gave it. Call times
// are unsigned 32-bit Unix times, stored as their decimal text and read back with 64 bits.
#include "ifdb_lia_clist.hpp"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "call_lock.hpp"
#include "inhome_device.hpp"
#include "list_read.hpp"
#include "ifdb_lia.hpp"
#include "sql.hpp"
#include "storage.hpp"
#include "text.hpp"

namespace dectlia::clist {
namespace {

// ---- statements ----------------------------------------------------------------------------
// Every statement of the caller lists, as it runs: fixed texts, with the values that vary bound.
// A list type is bound as the text that the printed statements compare TYPE with ('1'), so that
// one kept statement serves every type and compares as the printed one would. (The phonebook
// lookups of a caller's last name are kNameLookups, in ifdb_lia_clist.hpp.)
namespace stmt {
using tables::clist::kCall;
using tables::clist::kDoorCall;
using tables::clist::kStored;

// Storing a call.
constexpr std::string_view kInsert = tables::insert<kStored, "VALUES(?1,?2,?3,?4,?5)">();

// The counts by list id: a list of one type (?1), the new missed calls, every call.
constexpr const char *kCountOfType = "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE=?1";
constexpr const char *kCountNewMissed = "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE in (1,4,5) and VALIDITY='0'";
constexpr const char *kCountAll = "SELECT COUNT(ID) FROM tbl_clist";

// The five list reads, newest first. The lists that hold door calls name DEVICE, which names
// them; the others do without it. TYPE is an INTEGER column: it is compared with an integer,
// which selects the same rows as the text "1" without converting that text at every row.
constexpr auto kReadAll = tables::select<kDoorCall, "from tbl_clist ORDER BY TDATE DESC">();
constexpr auto kReadMissed = tables::select<kCall, "from tbl_clist where TYPE=1 ORDER BY TDATE DESC">();
constexpr auto kReadOutgoing = tables::select<kCall, "from tbl_clist where TYPE=2 ORDER BY TDATE DESC">();
constexpr auto kReadAccepted = tables::select<kCall, "from tbl_clist where TYPE=3 ORDER BY TDATE DESC">();
constexpr auto kReadMissedDoor = tables::select<kDoorCall, "from tbl_clist where TYPE=4 ORDER BY TDATE DESC">();

// The call is marked by its ID only while that ID still names the call that was packed (its
// time and number as the walk read them): another writer may have renumbered the list since.
constexpr const char *kMarkRead =
    "update tbl_clist set VALIDITY=1 where ID=?1 AND CAST(ifnull(TDATE,'') AS TEXT)=?2 AND "
    "CAST(ifnull(CALLERID,'') AS TEXT)=?3";

// The deletes: the call at a position is picked in the list's order (?1 the offset, ?2 the type)
// and deleted by its ID.
constexpr const char *kPickOfType = "SELECT ID FROM tbl_clist WHERE TYPE=?2 ORDER BY TDATE DESC LIMIT 1 OFFSET ?1";
constexpr const char *kPickOfAll = "SELECT ID FROM tbl_clist ORDER BY TDATE DESC LIMIT 1 OFFSET ?1";
constexpr const char *kDeleteId = "DELETE FROM tbl_clist WHERE ID=?1";
constexpr const char *kDeleteType = "DELETE FROM tbl_clist WHERE TYPE=?1";
constexpr const char *kDeleteEvery = "delete from tbl_clist";

// The renumbering moves IDs in place and touches only the rows whose ID changes; the table, its
// columns, indexes and triggers stay as the management side made them. OR ABORT whatever
// conflict clause the table declares: an update that meets another row's ID fails whole.
constexpr const char *kIds =
    "SELECT (SELECT count(*) FROM tbl_clist), (SELECT min(ID) FROM tbl_clist), (SELECT max(ID) FROM tbl_clist)";
// The IDs above the one a delete freed move down by one.
constexpr const char *kCloseGap = "UPDATE OR ABORT tbl_clist SET ID=ID-1 WHERE ID>?1";
// Each call takes its place in the ID order.
constexpr const char *kNumber =
    "UPDATE OR ABORT tbl_clist SET ID=r.n FROM (SELECT ID AS old, row_number() OVER (ORDER BY ID) AS n FROM "
    "tbl_clist) AS r WHERE tbl_clist.ID=r.old AND r.n<>r.old";
// The same in two steps that never meet an ID in use: each call that moves is parked at ?1 minus
// its place (below every ID), then takes its place.
constexpr const char *kPark =
    "UPDATE OR ABORT tbl_clist SET ID=?1-r.n FROM (SELECT ID AS old, row_number() OVER (ORDER BY ID) AS n FROM "
    "tbl_clist) AS r WHERE tbl_clist.ID=r.old AND r.n<>r.old";
constexpr const char *kUnpark = "UPDATE OR ABORT tbl_clist SET ID=?1-ID WHERE ID<?1";
constexpr const char *kHold = "SAVEPOINT clist_renumber";
constexpr const char *kUndo = "ROLLBACK TO clist_renumber";
constexpr const char *kRelease = "RELEASE clist_renumber";

// The work tables an earlier version's renumbering (a rebuild) may have left. (Equalities, not
// IN, whose list is built as a temporary table at every run; names compared without case as
// SQLite compares them, and without lower(), which allocates for every row.)
constexpr const char *kTables =
    "SELECT lower(name) FROM sqlite_master WHERE type='table' AND (name='tbl_clist' COLLATE NOCASE OR "
    "name='tmp_tbl_clist' COLLATE NOCASE OR name='tbl_test' COLLATE NOCASE)";
constexpr const char *kTakeOverWork = "ALTER TABLE tbl_test RENAME TO tbl_clist";
constexpr const char *kDropCopy = "DROP TABLE tmp_tbl_clist";
constexpr const char *kDropWork = "DROP TABLE tbl_test";
// The caller list as schema/mgnt.sql declares it (as earlier versions rebuilt it), for the rows
// of their work table.
constexpr std::string_view kCreateList = tables::create<schema::kClist>();
constexpr std::string_view kFillFromCopy = tables::copy_from<kStored, "tmp_tbl_clist">();
}  // namespace stmt

// ---- the statements as the diagnostic lines show them ----------------------------------------
// The statements the lines have always shown, with their values written in. They are printed,
// never run: the bound statements above run in their place.
namespace shown {

// One statement as its line shows it, built piece by piece in the statement buffer of 512 bytes
// (far longer than the longest line of these; a longer one would be cut).
class Line {
public:
    Line &operator<<(std::string_view text) noexcept {
        const std::size_t room = text_.size() - 1 - length_;
        const std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(text_.data() + length_, text.data(), n);
        length_ += n;
        text_[length_] = '\0';
        return *this;
    }
    // As "%d" writes it.
    Line &operator<<(int value) noexcept {
        const auto written = std::to_chars(text_.data() + length_, text_.data() + text_.size() - 1, value);
        if (written.ec == std::errc()) length_ = static_cast<std::size_t>(written.ptr - text_.data());
        text_[length_] = '\0';
        return *this;
    }
    // As "%u" writes it.
    Line &operator<<(std::uint32_t value) noexcept {
        const auto written = std::to_chars(text_.data() + length_, text_.data() + text_.size() - 1, value);
        if (written.ec == std::errc()) length_ = static_cast<std::size_t>(written.ptr - text_.data());
        text_[length_] = '\0';
        return *this;
    }
    // The line so far; "" for none.
    const char *c_str() const noexcept { return text_.data(); }

private:
    core::StatementText text_{};
    std::size_t length_ = 0;
};

// The insert with its values, as its line shows it: the statement up to the caller's number,
// the number (whole, however long: it is the caller's), and the rest.
struct Insert {
    Line head;
    const char *caller;
    Line tail;
};

Insert insert(const char *date, const char *caller, std::string_view device, int validity, std::uint32_t type) {
    Insert shown{{}, caller != nullptr ? caller : "", {}};
    shown.head << tables::insert<tables::clist::kStored, "VALUES('">() << date << "','";
    shown.tail << "','" << device << "'," << validity << "," << type << ")";
    return shown;
}

// The count of a list id (1..4, 6 or 7).
Line count(int list_id) {
    Line line;
    if (list_id == CLIST_LIST_NEW_MISSED)
        line << stmt::kCountNewMissed;
    else if (list_id == CLIST_LIST_ALL)
        line << stmt::kCountAll;
    else
        line << "SELECT COUNT(ID) FROM tbl_clist WHERE TYPE='" << list_id << "'";
    return line;
}

// The delete of the entry at `position` of list `type` (1..4 or 255).
Line delete_entry(int position, int type) {
    Line line;
    if (type == CLIST_DELETE_ALL)
        line << "DELETE FROM tbl_clist WHERE ID in ( SELECT ID FROM tbl_clist ORDER BY TDATE DESC limit 1 offset "
             << position - 1 << ")";
    else
        line << "delete from tbl_clist  where ID in (select ID from tbl_clist WHERE type=\"" << type
             << "\" ORDER BY TDATE DESC limit 1 offset " << position - 1 << ");";
    return line;
}

// The delete of list `type` (1..4 or 255).
Line delete_all(int type) {
    Line line;
    if (type == CLIST_DELETE_ALL)
        line << stmt::kDeleteEvery;
    else
        line << "delete from tbl_clist WHERE TYPE=\"" << type << "\"";
    return line;
}

}  // namespace shown

// Places of a call's columns in a row of a list read (DEVICE only in the lists of door calls).
constexpr const auto &kRead = tables::clist::kDoorCall;
constexpr int kId = kRead.at("ID"), kDate = kRead.at("TDATE"), kCallerId = kRead.at("CALLERID"),
              kValidity = kRead.at("VALIDITY"), kType = kRead.at("TYPE"), kDevice = kRead.at("DEVICE");

// The device text of a door call whose name is looked up by the door's extension.
constexpr std::string_view kDontCare = "dontcare";

// A list type of one TYPE (1..4) as the text the statements compare TYPE with.
std::string_view type_text(int type) {
    static constexpr std::string_view kTexts[] = {"1", "2", "3", "4"};
    static_assert(std::size(kTexts) == CLIST_TYPE_MISSED_DOOR && CLIST_TYPE_MISSED == 1);
    return kTexts[type - CLIST_TYPE_MISSED];
}

// Which of the caller list and the two work tables of earlier versions exist.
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

// Earlier versions renumbered by a rebuild: the list copied into tmp_tbl_clist (without ID),
// then into a new table tbl_test, the old table dropped and tbl_test renamed, at first without a
// transaction. A rebuild cut off in between left its work tables. Without tbl_clist, tbl_test
// holds the whole list (it was filled before the old table was dropped) and takes its place, or
// a lone tmp_tbl_clist fills a new tbl_clist; beside tbl_clist they are stale copies and go.
// The value tells whether the schema changed. A failure (with the executor's line) ends it.
sql::Result<bool> recover_leftovers() {
    Tables tables;
    sql::Outcome step = core::command_exec(stmt::kTables, {}, note_table, &tables);
    if (!step.sound() || (!tables.copy && !tables.work)) return {false, std::move(step)};
    auto run = [&step](std::string_view text) {
        step = core::command_exec(text);
        return step.sound();
    };
    if (!tables.clist && tables.work) {
        if (!run(stmt::kTakeOverWork)) return {false, std::move(step)};
        tables.work = false;
    } else if (!tables.clist) {
        if (!run(stmt::kCreateList) || !run(stmt::kFillFromCopy)) return {false, std::move(step)};
    }
    if (tables.copy && !run(stmt::kDropCopy)) return {false, std::move(step)};
    if (tables.work && !run(stmt::kDropWork)) return {false, std::move(step)};
    return {true, std::move(step)};
}

// How many calls tbl_clist holds, and its lowest and highest ID.
struct Ids {
    std::int64_t rows = 0, lowest = 0, highest = 0;
    bool numbered() const { return rows == 0 || (lowest == 1 && highest == rows); }  // 1..N
};

sql::Outcome read_ids(Ids &ids) {
    sql::Query query(stmt::kIds);
    if (query.next()) ids = Ids{query.int64_value(0), query.int64_value(1), query.int64_value(2)};
    return query.outcome();
}

// The list before a change: its IDs and whether the schema changed on the way to them.
struct Before {
    Ids ids;
    bool schema_changed = false;
};

// The IDs before a change, read inside its transaction. Without tbl_clist, the list of an
// earlier version's cut-off rebuild comes back from its work table first (the schema then
// changed); `clean` also removes stale work tables beside tbl_clist. A failure, with the
// executor's line for the statement that failed, when they cannot be read: no list, nothing to
// change.
sql::Result<Before> ids_before(bool clean) {
    Before before;
    if (clean) {
        sql::Result<bool> recovered = recover_leftovers();
        if (!recovered.outcome.sound()) return {{}, sql::as_failure(std::move(recovered.outcome))};
        before.schema_changed = recovered.value;
    }
    sql::Outcome read = read_ids(before.ids);
    if (!read.ok() && !clean && read.refused()) {
        sql::Result<bool> recovered = recover_leftovers();
        if (!recovered.outcome.sound()) return {{}, sql::as_failure(std::move(recovered.outcome))};
        before.schema_changed = recovered.value;
        if (before.schema_changed) read = read_ids(before.ids);
    }
    if (read.ok()) return {before, {}};
    core::exec_result(read);
    return {{}, std::move(read)};
}

// A renumbering update that met an ID in use: SQLite undid it whole.
bool collided(const sql::Outcome &step) { return (step.rc & 0xFF) == SQLITE_CONSTRAINT; }

// Runs one renumbering update. A collision (collided()) is left unprinted where `may_collide`,
// so that a safer form can follow; any other failure is printed as the executor prints it.
sql::Outcome renumber_step(const char *text, std::initializer_list<sql::Param> params, bool may_collide) {
    sql::Outcome step = sql::run(text, params);
    if (!step.ok() && !(may_collide && collided(step))) core::exec_result(step);
    return step;
}

// Each call takes its place in the ID order, whatever the IDs were. With every ID 1 or more a
// call's place is at most its ID, so every call moves down, and in one pass in ID order none
// meets another; should one meet an ID in use all the same, or were IDs below 1 (a place can
// exceed them), the calls that move are parked below the lowest ID first, each at its own
// place, and then take their places: no two rows ever meet on one ID, whatever the order SQLite
// updates them in. A savepoint keeps the two steps one change inside a host's transaction too.
// A failure when the calls could not be numbered; every ID is then as it was.
sql::Outcome number_all(const Ids &before) {
    if (before.lowest >= 1) {
        sql::Outcome step = renumber_step(stmt::kNumber, {}, true);
        if (!collided(step)) return step;
    }
    const std::int64_t floor = before.lowest < 0 ? before.lowest : 0;
    sql::Outcome hold = core::command_exec(stmt::kHold);
    if (!hold.sound()) return sql::as_failure(std::move(hold));
    sql::Outcome done = renumber_step(stmt::kPark, {floor}, false);
    if (done.ok()) done = renumber_step(stmt::kUnpark, {floor}, false);
    if (!done.ok()) {
        sql::run(stmt::kUndo);
        sql::run(stmt::kRelease);
        return done;
    }
    // A release the database failed under takes the numbering with it; a refused one changes
    // nothing.
    sql::Outcome released = sql::run(stmt::kRelease);
    return released.database_failed() ? released : done;
}

// What a delete removes: the call at a position of a list, every call of a list, or nothing
// (an unsupported type, which is done as the empty statement succeeds, or a position below 1,
// which is refused).
struct Deletion {
    enum Kind : std::uint8_t { Nothing, Position, List } kind = Nothing;
    int type = 0;      // 1..4, or CLIST_DELETE_ALL for all calls
    int position = 0;  // from 1
    bool nothing_is_done = true;
};

// Runs the delete, as the executor runs it; the value is the ID of the one call removed.
sql::Result<std::optional<std::int64_t>> run_delete(const Deletion &deletion) {
    const bool all = deletion.type == CLIST_DELETE_ALL;  // else a type of 1..4
    switch (deletion.kind) {
        case Deletion::Nothing:
            return {std::nullopt, deletion.nothing_is_done ? sql::Outcome{} : sql::Outcome::refusal()};
        case Deletion::List:
            return {std::nullopt, all ? core::command_exec(stmt::kDeleteEvery)
                                      : core::command_exec(stmt::kDeleteType, {type_text(deletion.type)})};
        case Deletion::Position: break;
    }
    std::int64_t id = 0;
    {
        const std::string_view type = all ? std::string_view() : type_text(deletion.type);  // all calls: no ?2
        sql::Query pick(all ? stmt::kPickOfAll : stmt::kPickOfType, {std::int64_t{deletion.position} - 1, type});
        const bool found = pick.next();
        if (!pick.ok()) return {std::nullopt, core::exec_result(pick.outcome())};
        if (!found) return {std::nullopt, {}};  // past the end of the list: nothing to delete
        id = pick.int64_value(0);
    }
    sql::Outcome deleted = core::command_exec(stmt::kDeleteId, {id});
    std::optional<std::int64_t> freed;
    if (deleted.ok() && sql::changes() == 1) freed = id;
    return {freed, std::move(deleted)};
}

// Numbers the calls 1..N again after `deletion`, in place, from the IDs `before` it. The common
// case: the IDs were 1..N and one call went; those above it move down by one (none for the
// newest call, which holds the highest ID when the calls came in order). After a whole list,
// or when the management side left gaps, each call takes its place. A failure when the calls
// could not be numbered (printed as the executor prints it).
sql::Outcome renumber(const Ids &before, const Deletion &deletion, std::optional<std::int64_t> freed) {
    if (before.numbered()) {
        if (deletion.kind == Deletion::Nothing || (deletion.kind == Deletion::Position && !freed)) return {};
        if (deletion.kind == Deletion::List && deletion.type == CLIST_DELETE_ALL) return {};  // nothing is left
        if (freed) {
            if (*freed == before.highest) return {};
            sql::Outcome step = renumber_step(stmt::kCloseGap, {*freed}, true);
            // Every ID above the freed one moved, unless something else changed the list too.
            if (step.ok() && sql::changes() == before.highest - *freed) return step;
            if (!step.ok() && !collided(step)) return step;
        }
    }
    return number_all(before);
}

// Runs a delete and the renumbering as one transaction; the outcome is the delete's. Nothing is
// kept, and the outcome is a failure, when the transaction cannot begin or commit, when the
// database itself fails under a statement, or when the calls cannot be numbered 1..N; a delete
// that is refused fails and the renumbering still runs. Without tbl_clist nothing runs but the
// read that fails. `clean` removes stale work tables of earlier versions too. A call that
// changes nothing commits nothing.
sql::Outcome delete_and_renumber(const Deletion &deletion, bool clean = false) {
    if (!sql::connected()) return sql::Outcome::code(SQLITE_MISUSE);
    if (deletion.kind == Deletion::List && deletion.type == CLIST_DELETE_ALL && !clean) {
        // Every call goes: nothing is left to number, and the one statement is its own
        // transaction. Refused (no tbl_clist after an earlier version's cut-off rebuild, or a
        // trigger's veto), it is done the whole way, which recovers the list first.
        sql::Outcome deleted = sql::run(stmt::kDeleteEvery);
        if (!deleted.refused()) return core::exec_result(std::move(deleted));
    }
    sql::Transaction tx;
    if (!core::began(tx)) return tx.failure();
    const int changes = sql::total_changes();
    sql::Result<Before> before = ids_before(clean);
    if (!before.ok() || !tx.held_after(before.outcome)) return sql::as_failure(std::move(before.outcome));
    sql::Result<std::optional<std::int64_t>> deleted = run_delete(deletion);
    if (!tx.held_after(deleted.outcome)) return sql::as_failure(std::move(deleted.outcome));
    sql::Outcome renumbered = renumber(before.value.ids, deletion, deleted.value);
    if (!renumbered.ok() || !tx.held_after(renumbered)) return sql::as_failure(std::move(renumbered));
    if (!before.value.schema_changed && sql::total_changes() == changes) return deleted.outcome;  // the guard ends it
    sql::Outcome committed = core::commit(tx);
    return committed.ok() ? deleted.outcome : committed;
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

// A door call is named by its device text, or through its extension when that is "dontcare",
// either read into the name buffer as it stands.
void door_name(const char *device, const char *ext, std::span<char, record::kNameBuffer> name) {
    if (kDontCare != device)
        core::copy_bounded(name, device);
    else
        inhome_device::search_door_name(ext, name.data());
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
    call.type = text::to_int(row.text(kType));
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
// The calls and their texts are kept in the library's own storage: a window of a few calls
// inside, a longer one on the heap; a marking that finds no memory for a call fails as a
// statement that ran out of SQLite's memory fails, and marks none.
class Marking {
public:
    void note(const CallRow &call) {
        if (no_memory_ || std::strcmp(call.validity, "1") == 0) return;
        const Call kept{text::to_int64(call.id), keep(call.date), keep(call.caller)};
        if (no_memory_ || !calls_.push_back(kept)) no_memory_ = true;
    }

    void finish() {
        if (no_memory_) {
            core::exec_result(sql::Outcome::code(SQLITE_NOMEM));
            return;
        }
        if (calls_.empty()) return;
        sql::Transaction transaction;
        if (!core::began(transaction)) return;
        for (const Call &call : calls_) {
            const sql::Param params[] = {call.id, text(call.date), text(call.caller)};
            if (!transaction.held_after(core::command_exec(stmt::kMarkRead, params, nullptr, nullptr)))
                return;  // nothing is kept: the guard rolls back
        }
        core::commit(transaction);
    }

private:
    // A text as the walk read it: where it stands in texts_, and its length.
    struct Kept {
        std::size_t at, size;
    };
    struct Call {
        std::int64_t id;
        Kept date, caller;
    };

    Kept keep(const char *text) noexcept {
        const Kept kept{texts_.size(), std::strlen(text)};
        if (!texts_.append(text, kept.size)) no_memory_ = true;
        return kept;
    }
    std::string_view text(const Kept &kept) const noexcept { return {texts_.begin() + kept.at, kept.size}; }

    storage::List<Call, 16> calls_;
    storage::List<char, 512> texts_;
    bool no_memory_ = false;
};

// Packs one entry of the window; `marking` takes it when it is still to be marked as read.
void pack(ifdb_ReadCursor &cursor, const CallRow &call, Marking &marking) {
    const int type = call.type;

    // A time without a local date gives zeros.
    std::array<char, list_read::kDateText> date{};
    if (!list_read::format_date(text::call_time(call.date), list_read::Seconds::Zero, date))
        core::copy_bounded(date, "000000000000");
    list_read::add(cursor, date.data(), record::kFieldDate);

    std::array<char, 24> state{};  // two ints of any value
    format_state(text::to_int(call.validity), type, state);
    list_read::add(cursor, state.data(), record::kFieldCallState);
    list_read::add(cursor, "0", record::kFieldZero);

    // A door's name goes to the handset in Latin-9; a phonebook entry's name as the handset stored
    // it, only cut.
    std::array<char, record::kNameBuffer> name{};
    int field_id = 0;
    text::Conversion conversion = text::Conversion::Latin9;
    if (type == CLIST_TYPE_MISSED_DOOR) {
        door_name(call.device, call.caller, name);
    } else {
        search_last_name(call.caller, name.data(), &field_id);
        conversion = text::Conversion::None;
    }
    if (field_id == 0) field_id = record::kFieldUnknownNumber;
    list_read::add_name(cursor, name.data(), record::kFieldLastName, conversion);
    list_read::add_bounded(cursor, call.caller, static_cast<std::uint8_t>(field_id));

    marking.note(call);
    list_read::end_record(cursor);
}

}  // namespace

sql::Outcome add(const st_liaCallerListEntry &entry) {
    const auto digit = static_cast<unsigned char>(entry.u8_Validity);
    if (digit < '0' || digit > '9') return sql::Outcome::refusal();
    const int validity = digit - '0';
    const std::string_view device(entry.sz_Device, strnlen(entry.sz_Device, sizeof entry.sz_Device));
    // The time as the unsigned number it is: calls from 2038-01-19 03:14:08 UTC on are stored
    // with ten digits like those before, and sort after them.
    std::array<char, 16> date{};
    std::snprintf(date.data(), date.size(), "%" PRIu32, entry.u32_Date);

    const shown::Insert insert = shown::insert(date.data(), entry.psz_CallerId, device, validity, entry.u32_Type);
    kModule.say_text("Add Caller List: ", {insert.head.c_str(), insert.caller, insert.tail.c_str()});
    return core::command_exec(stmt::kInsert, {std::string_view(date.data()), sql::text(entry.psz_CallerId), device,
                                              std::int64_t{validity}, std::int64_t{entry.u32_Type}});
}

sql::Result<int> entry_count(int list_id) {
    const bool of_type = list_id >= CLIST_TYPE_MISSED && list_id <= CLIST_TYPE_MISSED_DOOR;
    if (!of_type && list_id != CLIST_LIST_NEW_MISSED && list_id != CLIST_LIST_ALL) return {0, sql::Outcome::refusal()};
    // The lines name the statement and the count as the buffers of the host's own trace do.
    kModule.show("sz_SqlCom", shown::count(list_id).c_str());
    sql::Result<int> count = of_type
                                 ? core::query_int(stmt::kCountOfType, {type_text(list_id)})
                                 : core::query_int(list_id == CLIST_LIST_ALL ? stmt::kCountAll : stmt::kCountNewMissed);
    if (count.ok()) kModule.show("sz_Num", (shown::Line() << count.value).c_str());
    return count;
}

sql::Outcome delete_entry(int position, int type) {
    shown::Line shown;
    Deletion deletion{Deletion::Position, type, position};
    if (position < 1)  // OFFSET of a position below 1 would name the first entry
        deletion = Deletion{Deletion::Nothing, type, position, false};
    else if ((type >= CLIST_TYPE_MISSED && type <= CLIST_TYPE_MISSED_DOOR) || type == CLIST_DELETE_ALL)
        shown = shown::delete_entry(position, type);
    else
        deletion.kind = Deletion::Nothing;  // the empty statement, which succeeds
    diag::trace("Delete caller List command = %s\n", shown.c_str());
    return delete_and_renumber(deletion);
}

sql::Outcome delete_all(int type) {
    shown::Line shown;
    Deletion deletion{Deletion::List, type};
    if ((type >= CLIST_TYPE_MISSED && type <= CLIST_TYPE_MISSED_DOOR) || type == CLIST_DELETE_ALL)
        shown = shown::delete_all(type);
    else
        deletion.kind = Deletion::Nothing;
    diag::trace("Delete caller List all command = %s\n", shown.c_str());
    return delete_and_renumber(deletion);
}

sql::Outcome reorganize() { return delete_and_renumber(Deletion{}, true); }

namespace {

int read_calls(std::string_view query, bool with_device, int first, int last, std::uint8_t *buffer, int *count) {
    tzset();  // the process's current time zone, as localtime would take it
    ifdb_ReadCursor cursor{0, buffer, 0, first, last, 1};
    Marking marking;
    {
        // The walk always runs to the end, counting every row; only the rows of the window
        // are read and packed. Its failure is reported as the executor reports it.
        sql::Query rows(query);
        CallRow call{};
        while (rows.next()) {
            if (list_read::in_window(cursor)) {
                if (!call_row(rows, with_device, call)) break;  // the query failed: reported below
                pack(cursor, call, marking);
            }
            ++cursor.n_Index;
        }
        if (sql::connected()) core::exec_result(rows.outcome());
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

sql::Outcome search_last_name(const char *number, char *name, int *field_id) {
    // Entries store missing numbers as empty texts: a call without a number is nobody's.
    if (number == nullptr || number[0] == '\0') return {};
    core::TextSlot slot{name, record::kNameBuffer};
    sql::Outcome result;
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

extern "C" {

DECTLIA_API int ifdb_liaAddCallerListEntry(const st_liaCallerListEntry *pst_Entry) {
    const CallLock lock;
    return pst_Entry != nullptr ? sql::one_or_zero(clist::add(*pst_Entry)) : 0;
}

DECTLIA_API int ifdb_liaCallerListEntryNumGet(int n_ListId) {
    const CallLock lock;
    return clist::entry_count(n_ListId).value;
}

DECTLIA_API int ifdb_liaDeleteCallerListEntry(int n_Position, int n_ListType) {
    const CallLock lock;
    return sql::one_or_zero(clist::delete_entry(n_Position, n_ListType));
}

DECTLIA_API int ifdb_liaDeleteCallerListAll(int n_ListType) {
    const CallLock lock;
    return sql::one_or_zero(clist::delete_all(n_ListType));
}

DECTLIA_API int _ifdb_liaCallerlistReorganize(void) {
    const CallLock lock;
    return sql::one_or_zero(clist::reorganize());
}

DECTLIA_API int ifdb_liaAllCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int, int *pn_Count) {
    const CallLock lock;
    return clist::read(clist::stmt::kReadAll, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaMissedCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                   int *pn_Count) {
    const CallLock lock;
    return clist::read(clist::stmt::kReadMissed, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaOutgoingCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                     int *pn_Count) {
    const CallLock lock;
    return clist::read(clist::stmt::kReadOutgoing, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaAcceptedCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                     int *pn_Count) {
    const CallLock lock;
    return clist::read(clist::stmt::kReadAccepted, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaMissedDoorCallslistReadByIndex(int, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                       int *pn_Count) {
    const CallLock lock;
    return clist::read(clist::stmt::kReadMissedDoor, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaSearchLastname(const char *psz_Number, char *psz_Name, int *pn_FieldId) {
    const CallLock lock;
    return sql::one_or_zero(clist::search_last_name(psz_Number, psz_Name, pn_FieldId));
}

}  // extern "C"
