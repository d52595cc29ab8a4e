// mgnt_connection.cpp - the set-up of the management side's own connection to the management
// database: the library's wait for a lock, a yield before each of its write transactions while
// a library operation waits for the lock, and the sync level that keeps what the library
// reported written through a power cut.
//
// It never touches the library's connection or state: the callbacks it installs serve the
// management side's connection alone and keep their state in one record that lives as long as
// that connection.
#include <new>

#include "sql.hpp"
#include "sql_wait.hpp"

namespace dectlia::sql {
namespace {

namespace stmt {
constexpr const char *kJournalMode = "PRAGMA journal_mode";
constexpr const char *kSyncLevel = "PRAGMA synchronous";
// The sync level the library's writes need from another writer (raise_sync()).
constexpr const char *kSyncForWal = "PRAGMA synchronous = NORMAL";
constexpr const char *kSyncForJournal = "PRAGMA synchronous = FULL";
}  // namespace stmt

// The SQL function that carries the record: SQLite frees the record through the function's
// destructor when the connection closes (or when a later set-up replaces it). Called, it gives
// 1 while the connection takes turns through the turn file, 0 while it only waits.
constexpr const char *kTurnsFunction = "dectlia_takes_turns";

// How often a connection without its turn file tries to open it again (the library may make it
// where the management side could not).
constexpr std::int64_t kReopenNs = std::int64_t{IFDB_BUSY_TIMEOUT_MS} * 1000000;

struct ManagementSide {
    explicit ManagementSide(sqlite3 *connection) : db(connection) {}
    sqlite3 *db;
    Wait wait;
    Turn turn;
    std::int64_t reopen_at = 0;
};

int on_busy(void *side, int count) noexcept {
    Wait &wait = static_cast<ManagementSide *>(side)->wait;
    if (count == 0) wait.begin();
    return wait.pause() ? 1 : 0;
}

// True while `statement` is the only statement of `db` under way.
bool runs_alone(sqlite3 *db, sqlite3_stmt *statement) noexcept {
    for (sqlite3_stmt *other = sqlite3_next_stmt(db, nullptr); other != nullptr; other = sqlite3_next_stmt(db, other))
        if (other != statement && sqlite3_stmt_busy(other)) return false;
    return true;
}

// At the start of every statement. The yield comes only where the connection holds no lock of
// the database and so can keep no one waiting: a statement of its own (a trigger's sub-program
// is announced with a text of its own), in autocommit (BEGIN, or a statement that is its own
// transaction; nothing inside a transaction), with no other statement under way.
int on_statement(unsigned type, void *record, void *stmt, void *text) noexcept {
    if (type != SQLITE_TRACE_STMT) return 0;
    auto &side = *static_cast<ManagementSide *>(record);
    auto *statement = static_cast<sqlite3_stmt *>(stmt);
    if (static_cast<const char *>(text) != sqlite3_sql(statement)) return 0;
    if (sqlite3_get_autocommit(side.db) == 0 || !runs_alone(side.db, statement)) return 0;
    if (!side.turn.is_open()) {
        const std::int64_t now = monotonic_ns();
        if (now < side.reopen_at) return 0;
        side.reopen_at = now + kReopenNs;
        if (!side.turn.open(side.db, Turn::Side::Management)) return 0;
    }
    side.turn.yield();
    return 0;
}

void takes_turns(sqlite3_context *context, int, sqlite3_value **) {
    const auto *side = static_cast<const ManagementSide *>(sqlite3_user_data(context));
    sqlite3_result_int(context, side->turn.is_open() ? 1 : 0);
}

void release(void *side) { delete static_cast<ManagementSide *>(side); }

// The sync level the library's acknowledged writes need from another writer of the file: in WAL
// mode its checkpoints must sync the database before the WAL is reused (NORMAL), with a rollback
// journal its journal must be synced before the database is overwritten (FULL). A higher level
// stays.
int raise_sync(sqlite3 *db) noexcept {
    bool wal = false;
    {
        Query mode(db, stmt::kJournalMode);
        if (!mode.next()) return mode.ok() ? SQLITE_ERROR : mode.rc();
        wal = sqlite3_stricmp(mode.text(0), "wal") == 0;
    }
    int level = 0;
    {
        Query sync(db, stmt::kSyncLevel);
        if (!sync.next()) return sync.ok() ? SQLITE_ERROR : sync.rc();
        level = sync.int_value(0);
    }
    if (level >= (wal ? 1 : 2)) return SQLITE_OK;
    return run(db, wal ? stmt::kSyncForWal : stmt::kSyncForJournal).rc;
}

}  // namespace

int setup_management_connection(sqlite3 *db) noexcept {
    if (db == nullptr) return SQLITE_MISUSE;
    auto *side = new (std::nothrow) ManagementSide(db);
    if (side == nullptr) return SQLITE_NOMEM;
    // The record's owner goes in first: when SQLite refuses it (and frees the record), nothing
    // of the connection has changed. A set-up before is replaced, and its record freed, here;
    // its handlers are replaced right after.
    const int rc = sqlite3_create_function_v2(db, kTurnsFunction, 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, side, takes_turns,
                                              nullptr, nullptr, release);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_handler(db, on_busy, side);
    side->turn.open(db, Turn::Side::Management);
    side->reopen_at = monotonic_ns() + kReopenNs;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_statement, side);
    return raise_sync(db);
}

}  // namespace dectlia::sql

extern "C" {

DECTLIA_API int ifdb_liaMgntConnectionSetup(struct sqlite3 *pdb_Conn) {
    return dectlia::sql::setup_management_connection(pdb_Conn);
}

}  // extern "C"
