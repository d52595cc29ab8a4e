// files.cpp - reading and writing the user's files, checking write access, the scratch folder.
#include "files.hpp"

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

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void need_writable(const std::string &path) {
    if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) throw Failure("cannot write " + path + ": read-only");
    // The journal of a write is made beside the file.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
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

void write_file(const std::string &path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw Failure("cannot write " + path + ": " + std::strerror(errno));
}

void write_stdout(std::string_view text, const std::string &what) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) throw Failure("cannot write " + what + ": " + std::strerror(errno));
}

void copy_file(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) throw Failure("cannot copy " + from + " to " + to);
    out << in.rdbuf();
    out.flush();
    if (!out) throw Failure("cannot copy " + from + " to " + to);
}

ScratchDir::ScratchDir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/liactl-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw Failure("cannot create a temporary folder in " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    for (const std::string &file : files_) std::remove(file.c_str());
    rmdir(path_.c_str());
}

std::string ScratchDir::file(const std::string &name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
}

}  // namespace liactl
