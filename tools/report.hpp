// report.hpp - how liactl speaks for itself: its own lines on standard output and standard
// error, and the failure that ends a command with one line and an exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace liactl {

// Ends a command: main() prints "liactl: <what>" on standard error and exits with `code`.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string &what, int code = 1) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Prints the tool's own line on standard output.
void say(const std::string &line);
// Prints "liactl: warning: <line>" on standard error, after what standard output holds.
void warn(const std::string &line);

}  // namespace liactl
