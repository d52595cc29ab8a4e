// diag.hpp - the library's diagnostic lines, written in one place.
//
// Core, caller-list and phonebook code report on standard error as "module: message (line)"
// and its variants; row visitors trace on standard output. No line carries a secret.
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <source_location>

namespace dectlia::diag {

// A source module as it names itself in diagnostics, for example "dectlia/ifdb_lia".
class Module {
public:
    explicit constexpr Module(const char *name) : name_(name) {}
    constexpr const char *name() const { return name_; }

    // "%s: %s (%d)\n" on standard error.
    void say(const char *message, std::source_location at = std::source_location::current()) const;
    // "%s: %s, %d (%d)\n" on standard error.
    void say(const char *message, int value, std::source_location at = std::source_location::current()) const;
    // "%s: %s, %s (%d)\n" on standard error: a message with a text value.
    void say_text(const char *message, const char *text,
                  std::source_location at = std::source_location::current()) const;
    // The same with the text in pieces, written one after another (a text of any length, built
    // without a buffer that holds it whole).
    void say_text(const char *message, std::initializer_list<const char *> pieces,
                  std::source_location at = std::source_location::current()) const;
    // "%s: %s = %s (%d)\n" on standard error: a named buffer and its text, such as sz_Info.
    void show(const char *label, const char *text, std::source_location at = std::source_location::current()) const;

private:
    const char *name_;
};

// A trace line on standard output (printf form).
[[gnu::format(printf, 1, 2)]] void trace(const char *format, ...);

// A plain line on standard error (printf form), for messages without a module prefix.
[[gnu::format(printf, 1, 2)]] void error(const char *format, ...);

}  // namespace dectlia::diag
