// files.cpp - reading and writing the user's files, checking write access, the scratch folder.
#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "report.hpp"

namespace liactl {

// Reads, writes and copies files with plain system calls, turning failures into a Failure that
// names the path. write_file sends regular and new files through ReplacingFile, which fills a
// temporary file and renames it over the target in commit, while devices and pipes are written
// directly. write_all is the shared loop under these writes and the copy, and leaves the reason in
// errno for its callers. ScratchDir keeps a list of paths to remove with its folder.
bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string folder_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    // "a/b.db" gives "a", "/b.db" gives "/" and "b.db" gives ".".
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void need_writable(const std::string &path) {
    // A file that does not exist yet passes here; the folder check below then decides.
    if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) throw Failure("cannot write " + path + ": read-only");
    // The journal of a write is made beside the file.
    const std::string folder = folder_of(path);
    if (access(folder.c_str(), W_OK) != 0)
        throw Failure("cannot write " + path + ": its folder " + folder +
                      " is read-only (a write needs its journal there)");
}

std::string read_input(const std::string &path) {
    std::ostringstream text;
    if (path == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw Failure("cannot read " + path + ": " + std::strerror(errno));
        text << in.rdbuf();
    }
    return text.str();
}

namespace {

// Writes all of `text` to `fd`; false with errno set when a write fails.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        // A write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string &path, mode_t mode) : path_(path), target_(path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The link stays; the file it points to is the one replaced.
        if (char *real = realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    // st now describes the file being replaced, and its permission bits are used again below.
    const bool replaces = stat(target_.c_str(), &st) == 0;
    temp_ = target_ + ".liactl-XXXXXX";
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        errno = error;
        fail("");
    }
    // The umask can be read only by setting it, hence the second call to put it back. With a umask
    // of 022, a new file of mode 0666 gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, replaces ? (st.st_mode & 07777) : (mode & ~mask)) != 0) fail("");
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) close(fd_);
    if (done_ || temp_.empty()) return;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) unlink((temp_ + suffix).c_str());
}

void ReplacingFile::fail(const char *what) const {
    throw Failure("cannot write " + path_ + ": " + what + std::strerror(errno));
}

void ReplacingFile::write(std::string_view text) {
    // Seeking to the end first matters because temp_path lets others write the same file by name,
    // which does not move this descriptor's offset.
    if (lseek(fd_, 0, SEEK_END) < 0 || !write_all(fd_, text)) fail("");
}

void ReplacingFile::commit() {
    // Syncing comes before the rename, so the target's name is not given to content that has yet
    // to reach the disk.
    if (fsync(fd_) != 0) fail("");
    const int fd = fd_;
    // Cleared before close, so the destructor does not close the same descriptor again if close
    // fails.
    fd_ = -1;
    if (close(fd) != 0) fail("");
    if (rename(temp_.c_str(), target_.c_str()) != 0) fail("");
    // From here the temporary name is gone; a failed folder sync below still throws, but the new
    // file is in place and the destructor removes nothing.
    done_ = true;
    // The rename is durable once the folder is synced; the new file is whole either way.
    const int folder = open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const bool synced = fsync(folder) == 0;
    close(folder);
    if (!synced) fail("the folder was not synced: ");
}

void write_file(const std::string &path, std::string_view text) {
    struct stat st;
    // A rename would put a regular file in place of a device or pipe, so these are opened and
    // written directly.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && write_all(fd, text);
        // Saved because the close below may change errno.
        const int error = errno;
        if (fd >= 0 && close(fd) != 0 && written) throw Failure("cannot write " + path + ": " + std::strerror(errno));
        if (!written) throw Failure("cannot write " + path + ": " + std::strerror(error));
        return;
    }
    ReplacingFile file(path);
    file.write(text);
    file.commit();
}

void write_stdout(std::string_view text, const std::string &what) {
    // Every byte is checked: stdio keeps a failed write to itself until the flush, and reports a
    // failed large write only through its error flag.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands first in the condition so that it runs even after a short write.
    if (std::fflush(stdout) != 0 || !written || std::ferror(stdout))
        throw Failure("cannot write " + what + ": " + std::strerror(errno));
}

void copy_file(const std::string &from, const std::string &to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // The mode applies only when the file is created; an existing one is truncated and keeps its
    // permissions.
    const int out = in < 0 ? -1 : open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool copied = in >= 0 && out >= 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the input, a negative count a read error.
            copied = n == 0;
            break;
        }
        copied = write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    // A failing close can be the first sign of a lost write, so it counts as a failed copy.
    if (out >= 0 && close(out) != 0) copied = false;
    if (in >= 0) close(in);
    if (!copied) throw Failure("cannot copy " + from + " to " + to + ": " + std::strerror(errno));
}

ScratchDir::ScratchDir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/liactl-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw Failure("cannot create a temporary folder in " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    for (const std::string &file : files_) std::remove(file.c_str());
    // rmdir removes only an empty folder, so the listed files have to go first.
    rmdir(path_.c_str());
}

std::string ScratchDir::file(const std::string &name) {
    // Only the path is recorded here; creating the file is left to the caller.
    files_.push_back(path_ + "/" + name);
    return files_.back();
}

}  // namespace liactl
