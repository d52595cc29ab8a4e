// What every operation costs the flash, as the table of write_cost shows it: one commit for an
// operation that changes rows, none for a read or a count, and syncs only with a commit.
#include <gtest/gtest.h>

#include "write_cost.hpp"

namespace dectlia::test {
namespace {

TEST(WriteCost, EveryOperationCommitsOnceWhenItChangesRowsAndNeverOtherwise) {
    const std::vector<write_cost::Cost> costs = write_cost::measure_all();
    ASSERT_GT(costs.size(), 70u);  // every write, read and count of the table
    for (const write_cost::Cost &c : costs) {
        SCOPED_TRACE(c.operation);
        ASSERT_EQ(c.error, "");
        EXPECT_EQ(c.rows > 0, c.changes_rows) << "the operation did not do what the table says it does";
        EXPECT_EQ(c.commits, c.changes_rows ? 1 : 0);
        EXPECT_EQ(c.syncs > 0, c.commits > 0) << c.syncs << " syncs";
        EXPECT_TRUE(write_cost::at_minimum(c));
    }
}

}  // namespace
}  // namespace dectlia::test
