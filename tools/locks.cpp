// locks.cpp - the byte-range locks SQLite takes on a database, on the file itself in
// rollback-journal mode and on its -shm in WAL mode, probed with F_GETLK.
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

// True when the database file's header says WAL (file format versions 2).
bool in_wal_mode(int fd) {
    unsigned char header[20];
    return pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) && header[18] == 2 &&
           header[19] == 2;
}

// In WAL mode every open connection holds a shared lock on the database file, whatever it does:
// what it does is told by the locks in the -shm file. A writer holds the write lock, a
// checkpoint the checkpoint lock, a reader one of the read locks.
constexpr off_t kWalWriteLock = 120;
constexpr off_t kWalCheckpointLock = 121;
constexpr off_t kWalReadLocks = 123;
constexpr off_t kWalReadLockCount = 5;

std::string wal_lock_holder(const std::string &path) {
    const int fd = open((path + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    const struct flock write = probe(fd, kWalWriteLock, 1);
    const struct flock checkpoint = probe(fd, kWalCheckpointLock, 1);
    const struct flock read = probe(fd, kWalReadLocks, kWalReadLockCount);
    if (write.l_type != F_UNLCK)
        text = holder(write) + " holds the WAL write lock: it is writing, reading goes on";
    else if (checkpoint.l_type != F_UNLCK)
        text = holder(checkpoint) + " holds the WAL checkpoint lock: it copies the WAL into the file, reading goes on";
    else if (read.l_type != F_UNLCK)
        text = holder(read) + " holds a WAL read lock: it is reading, writing goes on";
    close(fd);
    return text;
}

}  // namespace

std::string lock_holder(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    if (in_wal_mode(fd)) {
        close(fd);
        return wal_lock_holder(path);
    }
    std::string text;
    const struct flock shared = probe(fd, kSharedFirst, kSharedSize);
    const struct flock pending = probe(fd, kPendingByte, 1);
    const struct flock reserved = probe(fd, kReservedByte, 1);
    if (shared.l_type == F_WRLCK)
        text = holder(shared) + " holds an exclusive lock: it is writing, no one may read";
    else if (pending.l_type == F_WRLCK)
        text = holder(pending) + " holds a pending lock: it waits to write, no new reader may start";
    else if (reserved.l_type == F_WRLCK)
        text = holder(reserved) + " holds a reserved lock: its write transaction is open, reading goes on";
    else if (shared.l_type == F_RDLCK)
        text = holder(shared) + " holds a shared lock: it is reading, no one may write";
    close(fd);
    return text;
}

}  // namespace liactl
