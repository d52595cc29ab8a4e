// main.cpp - the fault tests' own start: the failing allocator must be SQLite's before SQLite
// starts, so it is installed before GoogleTest (or anything else) touches SQLite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

#include "faults.hpp"

int main(int argc, char **argv) {
    if (dectlia::fault::install_allocator() != SQLITE_OK || sqlite3_initialize() != SQLITE_OK ||
        dectlia::fault::install_vfs() != SQLITE_OK) {
        std::fprintf(stderr, "cannot install the failing allocator and VFS\n");
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
