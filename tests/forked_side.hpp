// forked_side.hpp - one side of the database file in a second process, as the tests run the
// management side beside the library (and the soak test the DECT stack too): a forked child that
// opens a connection of its own to the file, tells the parent when it holds what the parent waits
// for (its lock, its set-up), may be let go by the parent, and reports how it ended. Plain C++
// without GoogleTest (the soak test is a program of its own); the child leaves with _exit,
// running nothing of the parent's.
#pragma once

#include <sys/types.h>

#include <functional>

namespace dectlia::test {

class ForkedSide {
public:
    // What the child's body may do.
    class Child {
    public:
        // Tells the parent that the side holds what it waits for; false when the parent is gone.
        bool ready();
        // True once the parent has let the side go (release(), finish()) or has ended; never waits.
        bool released();
        // Waits until the parent lets the side go; false when the parent ended without.
        bool wait_release();
        // Hands one number to the parent (result()); false when it could not.
        bool report(long value);

    private:
        friend class ForkedSide;
        int ready_ = -1, release_ = -1, result_ = -1;
    };
    // The child's body; its result is the child's exit status.
    using Body = std::function<int(Child &child)>;

    // Forks and runs `body` in the child.
    explicit ForkedSide(const Body &body);
    // Lets the side go and waits for it, unless finish() did.
    ~ForkedSide();
    ForkedSide(const ForkedSide &) = delete;
    ForkedSide &operator=(const ForkedSide &) = delete;

    // Waits until the child called ready() (true) or ended without (false).
    bool started();
    // Lets the child go on past wait_release() and makes its released() true.
    void release();
    // Lets the child go, waits for it and gives its exit status; -1 when it did not exit (it was
    // killed) or could not be started. Called again, gives the same.
    int finish();
    // The number the child reported, or -1 when it reported none; after finish().
    long result() const { return result_; }

private:
    pid_t pid_ = -1;
    int ready_ = -1, release_ = -1, result_pipe_ = -1;
    int started_ = -1;  // -1 not asked yet, else 0 or 1
    int status_ = -1;
    bool finished_ = false;
    long result_ = -1;
};

}  // namespace dectlia::test
