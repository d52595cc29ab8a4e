// write_cost.cpp - prints what every operation of the library costs the flash: the commits and
// syncs of one call, each on a fresh management database in a temporary folder.
//
//   write_cost [PREFIX]    only the operations whose text begins with PREFIX
//
// The exit status is 1 when an operation costs more than the least it can (one commit when it
// changes rows, none otherwise) or could not be measured; those are named on standard error.
#include <cstdio>
#include <string>

#include "write_cost.hpp"

int main(int argc, char **argv) {
    using namespace dectlia::write_cost;
    const std::vector<Cost> costs = measure_all(argc > 1 ? argv[1] : "");
    print_table(stdout, costs);
    int above = 0;
    for (const Cost &c : costs) {
        if (at_minimum(c)) continue;
        std::fprintf(stderr, "write_cost: %s: %s\n", c.operation.c_str(),
                     c.error.empty() ? "more than the least it can cost" : c.error.c_str());
        ++above;
    }
    return above == 0 ? 0 : 1;
}
