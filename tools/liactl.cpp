// liactl - a host of the library for integrators and testers: creates and checks management
// databases, shows every list as a handset gets it, acts as a handset or the DECT stack would,
// brings phonebooks in and out as vCard or CSV, runs the library's self-test and sets up a demo
// installation.
//
// Uses the library through its public header, as the DECT stack does (and SQLite's own calls on
// the exported connection for its error state and version). Every failure ends in one line
// "liactl: ..." on standard error and a non-zero exit; the exit codes are kExitCodes (cli.hpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli.hpp"
#include "report.hpp"

int main(int argc, char **argv) {
    try {
        liactl::CommandLine command_line(argc > 0 ? argv[0] : "liactl");
        const int code = command_line.run(argc, argv);
        // What was said is only said once it reached standard output.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw liactl::Failure(std::string("cannot write the output: ") + std::strerror(errno));
        return code;
    } catch (const liactl::Failure &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "liactl: %s\n", e.what());
        return e.code();
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "liactl: %s\n", e.what());
        return 1;
    }
}
