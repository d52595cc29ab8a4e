// report.cpp - the tool's own lines.
#include "report.hpp"

#include <cstdio>

namespace liactl {

void say(const std::string &line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void warn(const std::string &line) {
    std::fflush(stdout);
    std::fprintf(stderr, "liactl: warning: %s\n", line.c_str());
}

}  // namespace liactl
