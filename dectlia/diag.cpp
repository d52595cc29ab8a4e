// diag.cpp - formatting of the diagnostic lines declared in diag.hpp.
#include "diag.hpp"

#include <cstdio>

namespace dectlia::diag {

// A default `at` is evaluated where the call is written, so the number in brackets is the caller's
// line; a wrapper must pass its own `at` on, or its own line is printed.
void Module::say(const char *message, std::source_location at) const {
    std::fprintf(stderr, "%s: %s (%d)\n", name_, message, static_cast<int>(at.line()));
}

void Module::say(const char *message, int value, std::source_location at) const {
    std::fprintf(stderr, "%s: %s, %d (%d)\n", name_, message, value, static_cast<int>(at.line()));
}

// `text` goes straight to a %s conversion, so a caller holding a nullable value substitutes a text
// first.
void Module::say_text(const char *message, const char *text, std::source_location at) const {
    std::fprintf(stderr, "%s: %s, %s (%d)\n", name_, message, text, static_cast<int>(at.line()));
}

void Module::say_text(const char *message, std::initializer_list<const char *> pieces, std::source_location at) const {
    flockfile(stderr);  // one line, whatever another thread writes
    std::fprintf(stderr, "%s: %s, ", name_, message);
    for (const char *piece : pieces) std::fputs(piece, stderr);
    std::fprintf(stderr, " (%d)\n", static_cast<int>(at.line()));
    funlockfile(stderr);
}

void Module::show(const char *label, const char *text, std::source_location at) const {
    std::fprintf(stderr, "%s: %s = %s (%d)\n", name_, label, text, static_cast<int>(at.line()));
}

// Standard output and standard error are buffered separately, so trace lines can appear out of
// order with error lines.
void trace(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

void error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace dectlia::diag
