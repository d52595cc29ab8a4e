// locks.cpp - the byte-range locks SQLite takes on a database in rollback-journal mode, probed
// with F_GETLK.
#include "locks.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace liactl {

namespace {

constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// The lock of another process that a write lock of the range would meet, or F_UNLCK.
struct flock probe(int fd, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (fcntl(fd, F_GETLK, &lock) != 0) lock.l_type = F_UNLCK;
    return lock;
}

std::string holder(const struct flock &lock) { return "process " + std::to_string(lock.l_pid); }

}  // namespace

std::string lock_holder(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    const struct flock shared = probe(fd, kSharedFirst, kSharedSize);
    const struct flock pending = probe(fd, kPendingByte, 1);
    const struct flock reserved = probe(fd, kReservedByte, 1);
    if (shared.l_type == F_WRLCK) text = holder(shared) + " holds an exclusive lock: it is writing, no one may read";
    else if (pending.l_type == F_WRLCK)
        text = holder(pending) + " holds a pending lock: it waits to write, no new reader may start";
    else if (reserved.l_type == F_WRLCK)
        text = holder(reserved) + " holds a reserved lock: its write transaction is open, reading goes on";
    else if (shared.l_type == F_RDLCK) text = holder(shared) + " holds a shared lock: it is reading, no one may write";
    close(fd);
    return text;
}

}  // namespace liactl
