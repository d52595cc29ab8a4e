// full_disk.cpp - a preloaded shim that makes a disk look full for the liactl tests: every write
// into a regular file below the folder LIACTL_FULL_DIR fails with ENOSPC once LIACTL_FULL_AFTER
// bytes (default 0) have gone into such files; a write that crosses the limit is cut there, as
// on a file system that has just filled up. Everything else is written as usual.
// Both pwrite and pwrite64 are replaced, so the build's large-file setting, which would make
// one the other's alias, is not taken here.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long g_left = -1;  // bytes the disk still takes; -1: not yet read from the environment

bool on_full_disk(int fd) {
    const char *folder = std::getenv("LIACTL_FULL_DIR");
    if (folder == nullptr || *folder == '\0') return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const std::size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

// How many of `size` bytes the disk takes for fd: all of them off the full disk, else what is
// left; 0 with errno ENOSPC when nothing is.
std::size_t room(int fd, std::size_t size) {
    if (size == 0 || !on_full_disk(fd)) return size;
    if (g_left < 0) {
        const char *after = std::getenv("LIACTL_FULL_AFTER");
        g_left = after ? std::atoll(after) : 0;
    }
    const std::size_t taken = static_cast<std::size_t>(g_left) < size ? static_cast<std::size_t>(g_left) : size;
    g_left -= static_cast<long long>(taken);
    if (taken == 0) errno = ENOSPC;
    return taken;
}

template <typename F>
F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    const std::size_t n = room(fd, size);
    return n == 0 && size > 0 ? -1 : real(fd, data, n);
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    const std::size_t n = room(fd, size);
    return n == 0 && size > 0 ? -1 : real(fd, data, n, offset);
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    const std::size_t n = room(fd, size);
    return n == 0 && size > 0 ? -1 : real(fd, data, n, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count) {
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    std::size_t size = 0;
    for (int i = 0; i < count; ++i) size += parts[i].iov_len;
    if (size == 0 || !on_full_disk(fd)) return real(fd, parts, count);
    // Written part by part, so that the cut falls where the disk filled up.
    ssize_t total = 0;
    for (int i = 0; i < count; ++i) {
        const ssize_t n = write(fd, parts[i].iov_base, parts[i].iov_len);
        if (n < 0) return total > 0 ? total : -1;
        total += n;
        if (static_cast<std::size_t>(n) < parts[i].iov_len) break;
    }
    return total;
}

}  // extern "C"
