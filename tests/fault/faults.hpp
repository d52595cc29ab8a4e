// faults.hpp - SQLite made to fail on purpose: an allocator that refuses memory and a VFS over
// the system's one that fails reads, writes, syncs or locks, both at the Nth call, once or from
// then on. The library is not told: it sees SQLite's own failures on its own connection.
#pragma once

#include <string>

namespace dectlia::fault {

enum class Kind { None, Malloc, Read, Write, Sync, Lock, Full };

// What is to fail: calls of one kind are counted from arm() on; call `at` fails, and with
// `persistent` every later one too.
struct Plan {
    Kind kind = Kind::None;
    long at = 0;
    bool persistent = false;
};

// Installs the failing allocator; must run before SQLite starts (first thing in main).
// Returns SQLite's result code.
int install_allocator();
// Registers the failing VFS as the default one (after install_allocator).
int install_vfs();

void arm(const Plan &plan);
// Stops failing; returns how many calls were made to fail since arm().
long disarm();
// How many calls were made to fail since arm(), while still armed.
long fired();

std::string describe(Kind kind, bool persistent);

}  // namespace dectlia::fault
