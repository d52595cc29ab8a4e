// capture.hpp - keeping what the library prints (its row visitors' trace lines, its
// diagnostics, the executor's "Error: ..." lines) out of the tool's own output while the tool
// calls it, and finding the executor's error line in what was kept.
#pragma once

#include <string>
#include <vector>

namespace liactl {

// Keeps what the library prints on standard output and standard error while it lives. Guards
// nest: only the outermost one captures, and only it forwards what was kept to standard error
// when told to trace (--trace).
class LibraryOutput {
public:
    explicit LibraryOutput(bool trace);
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput &) = delete;
    LibraryOutput &operator=(const LibraryOutput &) = delete;

    // Stops capturing and returns what the library printed since this guard began (both
    // streams, in order). Later calls return "".
    std::string stop();

private:
    bool trace_;
    bool outer_ = false;
    bool active_ = false;
    long start_ = 0;  // where this guard's text begins in the capture
    int saved_out_ = -1, saved_err_ = -1;
};

// The text of the last "Error: ..." line the library's command executor printed, or "".
std::string last_error_line(const std::string &printed);
// The texts of every "Error: ..." line the executor printed, in order.
std::vector<std::string> error_lines(const std::string &printed);

}  // namespace liactl
