// The forked side of the tests: what its child reports reaches the parent, and a child that has
// ended before the parent lets it go is reported by its exit status, never by the parent dying
// of SIGPIPE.
#include <string>

#include "fixture.hpp"
#include "forked_side.hpp"

namespace dectlia::test {
namespace {

TEST(ForkedSide, ReportsHowItsChildEndedAlsoWhenItEndedFirst) {
    {
        ForkedSide side([](ForkedSide::Child &child) {
            if (!child.ready() || !child.wait_release()) return 3;
            return child.report(42) ? 0 : 4;
        });
        EXPECT_TRUE(side.started());
        side.release();
        EXPECT_EQ(side.finish(), 0);
        EXPECT_EQ(side.result(), 42);
        EXPECT_EQ(side.finish(), 0);  // again: the same
    }
    {
        ForkedSide side([](ForkedSide::Child &) { return 7; });
        EXPECT_FALSE(side.started());  // it ended without being ready
        side.release();                // to a child that is gone
        EXPECT_EQ(side.finish(), 7);
        EXPECT_EQ(side.result(), -1);
    }
}

}  // namespace
}  // namespace dectlia::test
