// sql_wait.cpp - the wait for another connection's lock (short sleeps on the monotonic clock)
// and the turn file with its one locked byte.
//
// Only the turn file is opened here, never the database file or its journal: SQLite's locks of
// the process would go with the first descriptor of the database file closed.
#include "sql_wait.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "dectlia.h"

namespace dectlia::sql {
namespace {

// Opens `path` for the side: never through a symbolic link, never waiting (a FIFO in its place
// would block an open for reading), and only a plain file.
int open_plain(const char *path, int flags, mode_t mode = 0) noexcept {
    const int fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

std::int64_t monotonic_ns() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Wait::begin() noexcept { deadline_ns_ = monotonic_ns() + std::int64_t{IFDB_BUSY_TIMEOUT_MS} * 1000000; }

bool Wait::pause() noexcept {
    if (monotonic_ns() >= deadline_ns_) return false;
    const timespec interval{0, kWaitIntervalUs * 1000};
    nanosleep(&interval, nullptr);  // a signal that cuts it short only makes the next try sooner
    return true;
}

bool Turn::open(sqlite3 *db, Side side) noexcept {
    if (fd_ >= 0) return true;
    const char *main = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    if (main == nullptr || *main == '\0') return false;
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s%s", main, kTurnSuffix);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return false;

    int fd = open_plain(path, O_RDWR);
    struct stat db_file {};
    if (fd < 0 && errno == ENOENT && sqlite3_db_readonly(db, "main") == 0 && ::stat(main, &db_file) == 0) {
        // Made as SQLite makes a journal: the database file's permission bits whatever the
        // umask, and its owner when root makes it, so that the other side can open it too.
        const mode_t mode = db_file.st_mode & 0777;
        fd = open_plain(path, O_RDWR | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            // Either failing leaves the umask's bits or root as the owner; the file still serves.
            [[maybe_unused]] const bool bits = fchmod(fd, mode) == 0;
            [[maybe_unused]] const bool owner = geteuid() != 0 || fchown(fd, db_file.st_uid, db_file.st_gid) == 0;
        } else if (errno == EEXIST) {
            fd = open_plain(path, O_RDWR);  // the other side made it just now
        }
    }
    // A read lock is all the management side takes.
    if (fd < 0 && side == Side::Management) fd = open_plain(path, O_RDONLY);
    if (fd < 0) return false;
    fd_ = fd;
    held_ = false;
    return true;
}

void Turn::close() noexcept {
    if (fd_ < 0) return;
    give_back();
    ::close(fd_);  // also drops a lock left behind
    fd_ = -1;
    held_ = false;
}

int Turn::lock(int cmd, short type) noexcept {
    struct flock region {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = kTurnByte;
    region.l_len = 1;
    if (ofd_) {
        const int ofd_cmd = cmd == F_GETLK ? F_OFD_GETLK : F_OFD_SETLK;
        region.l_pid = 0;
        if (fcntl(fd_, ofd_cmd, &region) == 0) return cmd == F_GETLK && region.l_type != F_UNLCK ? EAGAIN : 0;
        if (errno != EINVAL) return errno;
        ofd_ = false;  // a kernel before open-file-description locks
        region.l_type = type;
    }
    if (fcntl(fd_, cmd, &region) == 0) return cmd == F_GETLK && region.l_type != F_UNLCK ? EAGAIN : 0;
    return errno;
}

bool Turn::take() noexcept {
    if (held_) return true;
    if (fd_ < 0) return false;
    held_ = lock(F_SETLK, F_WRLCK) == 0;
    return held_;
}

void Turn::give_back() noexcept {
    if (!held_) return;
    lock(F_SETLK, F_UNLCK);
    held_ = false;
}

bool Turn::write_locked_elsewhere() noexcept { return lock(F_GETLK, F_RDLCK) == EAGAIN; }

void Turn::yield() noexcept {
    if (fd_ < 0 || !write_locked_elsewhere()) return;
    Wait wait;
    wait.begin();
    while (wait.pause())
        if (!write_locked_elsewhere()) return;
}

}  // namespace dectlia::sql
