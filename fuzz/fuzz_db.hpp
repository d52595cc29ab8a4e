// fuzz_db.hpp - the management database of the fuzz targets that call the library: made once
// from the schema and a few rows, in a temporary folder of its own that goes when the run ends
// (the library's connection is closed first).
#pragma once

#include <cstdlib>
#include <string>

#include "dectlia.h"
#include "fuzz_util.hpp"
#include "temp_db.hpp"

namespace fuzz {

namespace detail {
inline dectlia::test::TempDir *g_database_dir = nullptr;
inline void remove_database() {
    ifdb_liaDestroy();
    delete g_database_dir;
}
}  // namespace detail

// Makes mgnt.db from the schema and `rows` (statements) in a new folder under TMPDIR (or /tmp)
// and returns its path. Once per process.
inline std::string make_database(const char *rows) {
    detail::g_database_dir = new dectlia::test::TempDir("dectlia-fuzz");
    const std::string path = detail::g_database_dir->file("mgnt.db");
    FUZZ_CHECK(dectlia::test::make_database(path, rows).empty());
    std::atexit(detail::remove_database);
    return path;
}

}  // namespace fuzz
