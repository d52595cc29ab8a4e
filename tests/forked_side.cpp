// forked_side.cpp - a side in a forked process: three channels between the
// parent and the child (ready, release, result), each end closed where it is not used, so that
// either side sees the other's end. The release is a socket pair: the parent's byte to a child
// that has ended already must not end the parent with SIGPIPE.
#include "forked_side.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace dectlia::test {

namespace {

void close_fd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

bool ForkedSide::Child::ready() {
    const char byte = 1;
    const bool sent = write(ready_, &byte, 1) == 1;
    close_fd(ready_);
    return sent;
}

bool ForkedSide::Child::released() {
    pollfd release{release_, POLLIN, 0};
    return ::poll(&release, 1, 0) != 0;  // a byte, or the parent's end closed
}

bool ForkedSide::Child::wait_release() {
    char byte = 0;
    return read(release_, &byte, 1) == 1;
}

bool ForkedSide::Child::report(long value) {
    return write(result_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

ForkedSide::ForkedSide(const Body &body) {
    int ready[2], release[2], result[2];
    if (pipe(ready) != 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, release) != 0) {
        close(ready[0]), close(ready[1]);
        return;
    }
    if (pipe(result) != 0) {
        close(ready[0]), close(ready[1]), close(release[0]), close(release[1]);
        return;
    }
    // What the parent printed so far must not be printed again by the child's stdio.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        close(result[0]);
        Child child;
        child.ready_ = ready[1];
        child.release_ = release[0];
        child.result_ = result[1];
        _exit(body(child));
    }
    close(ready[1]);
    close(release[0]);
    close(result[1]);
    ready_ = ready[0];
    release_ = release[1];
    result_pipe_ = result[0];
    if (pid_ < 0) {
        close_fd(ready_);
        close_fd(release_);
        close_fd(result_pipe_);
    }
}

ForkedSide::~ForkedSide() { finish(); }

bool ForkedSide::started() {
    if (started_ < 0) {
        char byte = 0;
        started_ = ready_ >= 0 && read(ready_, &byte, 1) == 1 ? 1 : 0;
        close_fd(ready_);
    }
    return started_ == 1;
}

void ForkedSide::release() {
    if (release_ < 0) return;
    const char byte = 1;
    (void)send(release_, &byte, 1, MSG_NOSIGNAL);  // fails only when the child is gone
    close_fd(release_);
}

int ForkedSide::finish() {
    if (finished_) return status_;
    finished_ = true;
    release();
    if (pid_ > 0) {
        int status = -1;
        if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
        long value = -1;
        if (result_pipe_ >= 0 && read(result_pipe_, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            result_ = value;
    }
    close_fd(ready_);
    close_fd(result_pipe_);
    return status_;
}

}  // namespace dectlia::test
