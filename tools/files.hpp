// files.hpp - the files of a user that liactl touches besides the database: the contacts file
// it reads, the export it writes, the copy the self-test works on, and what it checks of a
// database file before it opens it. Every command reads and writes them here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace liactl {

// True when `path` names an existing file system entry.
bool exists(const std::string &path);

// Fails with "cannot write FILE: read-only" when the file or the folder of its journal cannot be
// written.
void need_writable(const std::string &path);

// The whole content of the file `path`, or of standard input for "-"; fails with "cannot read
// PATH: <reason>".
std::string read_input(const std::string &path);

// Writes `text` into the file `path`, replacing what it held; fails with "cannot write PATH:
// <reason>".
void write_file(const std::string &path, std::string_view text);
// Writes `text` on standard output; fails with "cannot write <what>: <reason>".
void write_stdout(std::string_view text, const std::string &what);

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
