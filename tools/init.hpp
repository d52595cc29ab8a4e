// init.hpp - making a management database: the tables of the schema in a new file, and the
// default installation written through the library's own resets (liactl init, liactl demo).
#pragma once

#include <string>

namespace liactl {

// Creates the tables of the schema in a new file, all or none; never overwrites. Fails when it
// cannot.
void create_database(const std::string &path, bool trace);

// Writes the default installation through the library's own resets (init --defaults): the
// in-home devices, the four app slots and the two user accounts.
void write_defaults(const std::string &path, bool trace);

}  // namespace liactl
