// files.hpp - the files of a user that liactl touches besides the database: the contacts file
// it reads, the export it writes, the copy the self-test works on, and what it checks of a
// database file before it opens it. Every command reads and writes them here.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace liactl {

// True when `path` names an existing file system entry.
bool exists(const std::string &path);
// The folder that holds `path`: "." for a bare name.
std::string folder_of(const std::string &path);

// Fails with "cannot write FILE: read-only" when the file or the folder of its journal cannot be
// written.
void need_writable(const std::string &path);

// The whole content of the file `path`, or of standard input for "-"; fails with "cannot read
// PATH: <reason>".
std::string read_input(const std::string &path);

// Writes `text` into the file `path`, replacing what it held: whole, or (failing with "cannot
// write PATH: <reason>") not at all, the old file as it was. A path that names no regular file
// (a device, a pipe) is written as it stands.
void write_file(const std::string &path, std::string_view text);
// Writes `text` on standard output, all of it; fails with "cannot write <what>: <reason>".
void write_stdout(std::string_view text, const std::string &what);

// A file replaced whole or not at all: what is written goes into a temporary file beside it
// (the same folder, so the same file system), which commit() syncs and renames over it, then
// syncs the folder. Until then the old file stays as it was; a scope left without commit()
// removes the temporary file with any journal SQLite left beside it. A new file gets the
// permissions `mode` leaves under the umask; a file replaced keeps its own.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string &path, mode_t mode = 0666);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // The temporary file, empty at first.
    const std::string &temp_path() const { return temp_; }
    // Writes all of `text` at the temporary file's end.
    void write(std::string_view text);
    // Syncs the temporary file and puts it in the place of the file.
    void commit();

private:
    [[noreturn]] void fail(const char *what) const;

    std::string path_;    // as the user named it, for messages
    std::string target_;  // the file replaced: a symbolic link's target
    std::string temp_;
    int fd_ = -1;
    bool done_ = false;
};

// Copies the file `from` to `to`, replacing `to`; fails with "cannot copy FROM to TO".
void copy_file(const std::string &from, const std::string &to);

// A temporary folder, removed with the files put into it at the end of the scope.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    // The path of `name` in the folder, removed with it.
    std::string file(const std::string &name);

private:
    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace liactl
