// capture.cpp - the library's output kept in a temporary file: file descriptors 1 and 2 point
// to it while the outermost guard lives, so that also what the library writes past stdio's
// buffers is kept. The file is the process's one capture, as the descriptors are the process's.
#include "capture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace liactl {

namespace {

// The file that fds 1 and 2 point to while the outermost guard lives.
std::FILE *g_capture = nullptr;

off_t capture_size() {
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st;
    return fstat(fileno(g_capture), &st) == 0 ? st.st_size : 0;
}

}  // namespace

LibraryOutput::LibraryOutput(bool trace) : trace_(trace) {
    if (g_capture != nullptr) {
        start_ = capture_size();
        active_ = true;
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    g_capture = std::tmpfile();
    if (g_capture == nullptr) return;  // nothing to capture into: the library prints as it would
    outer_ = true;
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    dup2(fileno(g_capture), STDOUT_FILENO);
    dup2(fileno(g_capture), STDERR_FILENO);
    active_ = true;
}

LibraryOutput::~LibraryOutput() { stop(); }

std::string LibraryOutput::stop() {
    if (!active_) return "";
    active_ = false;
    const off_t end = capture_size();
    std::string printed(static_cast<std::size_t>(end > start_ ? end - start_ : 0), '\0');
    const ssize_t n = pread(fileno(g_capture), printed.data(), printed.size(), start_);
    printed.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (!outer_) return printed;
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    std::fclose(g_capture);
    g_capture = nullptr;
    if (trace_ && !printed.empty()) {
        std::fwrite(printed.data(), 1, printed.size(), stderr);
        std::fflush(stderr);
    }
    return printed;
}

std::vector<std::string> error_lines(const std::string &printed) {
    static constexpr std::string_view kPrefix = "Error: ";
    std::vector<std::string> found;
    for (std::size_t start = 0; start < printed.size();) {
        std::size_t end = printed.find('\n', start);
        if (end == std::string::npos) end = printed.size();
        const std::string_view line(printed.data() + start, end - start);
        if (line.substr(0, kPrefix.size()) == kPrefix) found.emplace_back(line.substr(kPrefix.size()));
        start = end + 1;
    }
    return found;
}

std::string last_error_line(const std::string &printed) {
    const std::vector<std::string> found = error_lines(printed);
    return found.empty() ? std::string() : found.back();
}

}  // namespace liactl
