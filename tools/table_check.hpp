// table_check.hpp - whether the tables of a management database are in the shape the library
// reads: for liactl check, and before every command for the tables it needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.hpp"

namespace liactl {

// One table as liactl check sees it: "ok" or what is wrong with it.
struct TableVerdict {
    std::string table;
    std::vector<std::string> problems;  // empty: the library can use the table
    std::optional<std::string> error;   // the table could not be read: why, for one line
};

// Checks the given tables on the open connection, in the order of the descriptions; stops after
// a table that cannot be read at all (the file is locked or no database), which is said once.
std::vector<TableVerdict> check_tables(const Database &db, const Tables &tables);

}  // namespace liactl
