// faults.hpp - SQLite made to fail on purpose: an allocator that refuses memory and a VFS over
// the system's one that fails reads, writes, syncs or locks, both at the Nth call, once or from
// then on. The library is not told: it sees SQLite's own failures on its own connection.
// Besides, the library's own allocations fail the same way: operator new, in every form, made
// inside a call of the library (LibraryCall).
#pragma once

#include <string>

namespace dectlia::fault {

enum class Kind { None, Malloc, Read, Write, Sync, Lock, Full, New };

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

// Marks a call of the library, from construction to destruction: operator new counts as the
// library's own allocation (Kind::New) only while one is alive. A failing operator new of the
// nothrow forms returns a null pointer; one of the throwing forms throws std::bad_alloc, which a
// host's process would not survive (the library is built without exceptions, and terminates by
// abort).
class LibraryCall {
public:
    LibraryCall() noexcept;
    ~LibraryCall();
    LibraryCall(const LibraryCall &) = delete;
    LibraryCall &operator=(const LibraryCall &) = delete;
};

// A failed allocation of a throwing form that left a LibraryCall: noted, and taken (true once)
// by the sweep.
void note_escaped_allocation() noexcept;
bool take_escaped_allocation() noexcept;

}  // namespace dectlia::fault
