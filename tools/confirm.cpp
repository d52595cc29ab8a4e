// confirm.cpp - asking before a change that cannot be undone.
#include "confirm.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "report.hpp"

namespace liactl {

void confirm(const std::string &what, bool yes) {
    if (yes) return;
    if (isatty(STDIN_FILENO) == 0) throw Failure(what + "; give --yes to go on (there is no terminal to ask)", 2);
    std::fflush(stdout);
    std::fprintf(stderr, "liactl: %s; go on? [y/N] ", what.c_str());
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") throw Failure("nothing was changed");
}

}  // namespace liactl
