// sql_wait.hpp - how a connection waits for another connection's lock on the management
// database, and the turn file through which the library and the management side take turns.
//
// The wait is the one policy of both sides: short sleeps on the monotonic clock, retried until
// the lock is free or IFDB_BUSY_TIMEOUT_MS have passed, so that a statement takes the first gap
// between two transactions of a side that commits one after another. The turn is one byte of
// the side file "<database>-turn": the library write-locks it while one of its operations
// waits, and a management side that takes turns waits at its next transaction boundary while
// the byte is locked. Nothing here opens, locks or closes the database file itself (closing any
// descriptor of it would drop SQLite's own locks of the whole process).
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace dectlia::sql {

// Between two tries for a lock (or, on the management side, for the turn). A management side
// that pauses 2 ms between its transactions leaves at least three tries in each gap.
inline constexpr long kWaitIntervalUs = 500;

// The suffix of the turn file, after the database file's own name.
inline constexpr const char *kTurnSuffix = "-turn";
// The byte of the turn file that is locked.
inline constexpr long kTurnByte = 0;

// Nanoseconds on the monotonic clock (never set back, blind to changes of the time of day).
std::int64_t monotonic_ns() noexcept;

// One wait for a lock. begin() starts it when SQLite meets the lock (its busy handler's count
// 0); pause() sleeps one interval and says whether to try again.
class Wait {
public:
    void begin() noexcept;
    // False once IFDB_BUSY_TIMEOUT_MS have passed since begin(); else sleeps kWaitIntervalUs
    // and gives true.
    bool pause() noexcept;

private:
    std::int64_t deadline_ns_ = 0;
};

// The turn file of one connection's main database, opened on first need and closed with the
// connection. Open-file-description locks: they conflict between any two opens of the file,
// in one process too, and with a peer's classic fcntl locks; a kernel without them gets
// classic locks.
class Turn {
public:
    enum class Side : std::uint8_t { Library, Management };

    Turn() = default;
    ~Turn() { close(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    // Opens "<main database file>-turn" of `db`, creating it with the database file's
    // permission bits (and, for root, its owner) unless `db` is read-only. The library's side
    // needs it open for writing; the management side for reading at least. False, with no file,
    // for a database without a file (in memory, temporary) and a folder where the file cannot be
    // opened or made: there is then no turn to take.
    bool open(sqlite3 *db, Side side) noexcept;
    bool is_open() const noexcept { return fd_ >= 0; }
    // Gives the turn back and closes the file.
    void close() noexcept;

    // The library's side. take(): the write lock on the turn byte without waiting; true when it
    // is held (a management side checking the byte at that moment makes it fail: the next try
    // takes it). give_back() releases it; nothing when it is not held.
    bool take() noexcept;
    void give_back() noexcept;
    bool held() const noexcept { return held_; }

    // The management side: returns at once while no other open holds the write lock, else
    // waits until it is released or IFDB_BUSY_TIMEOUT_MS have passed.
    void yield() noexcept;

private:
    int lock(int cmd, short type) noexcept;  // fcntl on the turn byte; 0 or errno
    bool write_locked_elsewhere() noexcept;

    int fd_ = -1;
    bool held_ = false;
    bool ofd_ = true;  // open-file-description locks; classic ones once the kernel refused them
};

// Sets up a management side's connection to take turns with the library: the wait, the yield
// before each write transaction, and the sync level that keeps the library's acknowledged
// writes through a power cut. SQLite's result code (SQLITE_OK when everything is set).
int setup_management_connection(sqlite3 *db) noexcept;

}  // namespace dectlia::sql
