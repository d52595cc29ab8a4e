// Crashes in the middle of a write: a child process runs the operation and ends itself at its
// Nth SQLite VM step, for N across the whole operation; the database opened afterwards passes
// PRAGMA integrity_check and holds every table with the rows of before or those of after,
// never a mix and never fewer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "harness.hpp"
#include "rows.hpp"

namespace dectlia::fault {
namespace {

struct CrashCase {
    std::string name;
    std::function<void()> call;
};

void pbook_request(void (*call)(int, ListAccessParam *), std::string data) {
    ListAccessParam param{};
    param.pu8_Data = reinterpret_cast<uint8_t *>(data.data());
    call(1, &param);
}

const std::vector<CrashCase> &cases() {
    static const std::vector<CrashCase> list = {
        {"InhomeReset", ifdb_liaResetInhomeDevicelist},
        {"AppReset", ifdb_liaResetAppUserlist},
        {"UserReset",
         [] {
             setenv("DECTLIA_ADMIN_PASSWORD", "initial-admin", 1);
             setenv("DECTLIA_USER_PASSWORD", "initial-user", 1);
             ifdb_liaResetUserlist();
         }},
        {"CallerListDelete", [] { ifdb_liaDeleteCallerListEntry(2, CLIST_DELETE_ALL); }},
        {"CallerListDeleteType", [] { ifdb_liaDeleteCallerListAll(CLIST_TYPE_MISSED); }},
        {"CallerListReorganize", [] { _ifdb_liaCallerlistReorganize(); }},
        {"PhonebookAdd",
         [] {
             pbook_request(ifdb_liaPBookEntryAdd, record_of({{23, "Weber"}, {24, "Eva"}}));
         }},
        {"PhonebookDeleteAll", [] { ifdb_liaPBookDelete(1); }},
        {"PhonebookCopy",
         [] {
             pbook_request(ifdb_liaPBookCopy, record_of({{46, "23"}}));
         }},
        {"PhonebookShare",
         [] {
             pbook_request(ifdb_liaPBookUpdate, record_of({{46, "4"}}));
         }},
    };
    return list;
}

// The step at which the child ends itself, and the steps counted so far.
long g_stop_at = 0;
long g_steps = 0;

int count_step(void *) {
    if (++g_steps == g_stop_at) _exit(3);  // the crash: no rollback, no close, no flush
    return 0;
}

constexpr int kCompleted = 0;
constexpr int kKilled = 3;

// Runs the case in a child on `path` with the database's own connection, ending it at step
// `stop_at` (0: never); returns the child's exit status and, through `steps`, how many steps
// it took when it completed.
int run_child(const CrashCase &c, const std::string &path, long stop_at, long &steps) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        // What the library prints is not the test's concern here.
        const int null_fd = ::open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        if (ifdb_liaInitialize(path.c_str()) != 0) _exit(2);
        g_stop_at = stop_at;
        g_steps = 0;
        sqlite3_progress_handler(pdb_mgnt, 1, count_step, nullptr);
        c.call();
        ifdb_liaDestroy();
        const ssize_t written = write(pipe_fds[1], &g_steps, sizeof g_steps);
        _exit(written == static_cast<ssize_t>(sizeof g_steps) ? kCompleted : 4);
    }
    close(pipe_fds[1]);
    int status = -1;
    waitpid(pid, &status, 0);
    steps = 0;
    if (read(pipe_fds[0], &steps, sizeof steps) != static_cast<ssize_t>(sizeof steps)) steps = 0;
    close(pipe_fds[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr long kMaxPoints = 1500;

class Crash : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Crash, LeavesTheRowsOfBeforeOrOfAfter) {
    const CrashCase &c = cases()[GetParam()];
    test::TempDir dir;
    const std::string base = dir.file("base.db"), work = dir.file("work.db");
    make_base(base, arrange_rows);
    const std::string old_rows = examine(base, c.name + " (before)");

    auto fresh = [&] {
        std::error_code ec;
        std::filesystem::remove(work + "-journal", ec);
        std::filesystem::copy_file(base, work, std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
    };
    fresh();
    long total = 0;
    ASSERT_EQ(run_child(c, work, 0, total), kCompleted);
    ASSERT_GT(total, 0);
    const std::string new_rows = examine(work, c.name + " (completed)");
    ASSERT_NE(new_rows, old_rows) << "the operation changes nothing here";

    // Every step when there are few, else evenly spread ones and the first and last few.
    const long stride = total <= kMaxPoints ? 1 : total / kMaxPoints + 1;
    long points = 0, killed = 0;
    for (long n = 1; n <= total + 1; n = n < 16 || total - n < 16 ? n + 1 : n + stride) {
        fresh();
        long steps = 0;
        const int status = run_child(c, work, n, steps);
        ++points;
        if (status == kKilled) ++killed;
        ASSERT_TRUE(status == kKilled || status == kCompleted) << c.name << " at step " << n << ": status " << status;
        const std::string rows = examine(work, c.name + " at step " + std::to_string(n));
        ASSERT_TRUE(rows == old_rows || rows == new_rows) << c.name << ", killed at step " << n << " of " << total
                                                          << ": the rows are neither those of before nor of after";
    }
    EXPECT_GT(killed, 0);
    std::printf("crash figures: %s: %ld steps, %ld kill points, %ld killed\n", c.name.c_str(), total, points, killed);
}

INSTANTIATE_TEST_SUITE_P(Writes, Crash, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const auto &info) { return cases()[info.param].name; });

}  // namespace
}  // namespace dectlia::fault
