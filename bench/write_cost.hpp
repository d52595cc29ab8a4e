// write_cost.hpp - what each operation of the library costs the flash: the commits on the
// library's connection (a commit hook on pdb_mgnt), the syncs of its files and the pages written
// to the database (a VFS that counts them, the default one while an operation runs), each
// operation on a fresh database.
//
// Shared by the table program write_cost and by the tests that hold every operation to one
// commit when it changes rows and none otherwise. The library itself carries no hook for this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dectlia::write_cost {

// One measured call.
struct Cost {
    std::string operation;  // the exported function and the case, as the table shows it
    bool changes_rows;      // what the operation is for: it inserts, updates or deletes rows
    int commits = 0;        // write transactions committed on the library's connection
    int syncs = 0;          // xSync calls on the database and its journal
    int pages = 0;          // pages written to the database file (its journal not counted)
    std::int64_t rows = 0;  // rows the connection inserted, updated or deleted
    std::string error;      // why the call could not be measured; empty when it was
};

// Measures every operation that writes and every read and count, in table order. `only`
// (when not empty) measures the operations whose text begins with it.
std::vector<Cost> measure_all(const std::string &only = {});

// True when the call cost the least it can: one commit when it changed rows, none otherwise,
// and syncs only with a commit.
bool at_minimum(const Cost &cost);

// The table as the README shows it: a title line, a header and one line per operation.
void print_table(std::FILE *out, const std::vector<Cost> &costs);

}  // namespace dectlia::write_cost
