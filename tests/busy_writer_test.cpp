// A second writer on the same file: the management side holds a write transaction of its own for
// a while, and the library's reads and edits started meanwhile wait for it and succeed instead
// of failing at once with "database is locked".
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

using Clock = std::chrono::steady_clock;

// How long the other process keeps its transaction: well within the second the library
// waits at most for a writer.
constexpr auto kHold = std::chrono::milliseconds(600);

class BusyWriter : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(
            "INSERT INTO tbl_dectdev VALUES(1,'11','0011223344',1,'Mobilteil 1',1,1);"
            "INSERT INTO tbl_dectdev VALUES(2,'12','00AABBCCDD',2,'Flur',1,1);"
            "INSERT INTO tbl_inhomedev VALUES(NULL,'f5','DOOR','Hoftor','d5','yes','yes','yes');"
            "INSERT INTO tbl_pbook VALUES(NULL,'Meyer','Eva','0301234','','','12',NULL);"
            "INSERT INTO tbl_pbook VALUES(NULL,'Adler','Jan','0401234','','','1',NULL);");
    }

    // Runs `call` while a second process holds an exclusive write transaction on the file,
    // which it began before the call and commits kHold later; returns how long the call took.
    Clock::duration while_locked(const std::function<void()> &call) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid == 0) {
            // The management side: a connection of its own, never the library's.
            sqlite3 *db = nullptr;
            char done = 0;
            if (sqlite3_open(db_path_.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE tbl_inhomedev SET CAMERA='no'", nullptr, nullptr, nullptr) !=
                    SQLITE_OK)
                _exit(2);
            done = 1;
            if (write(ready[1], &done, 1) != 1) _exit(3);
            usleep(static_cast<useconds_t>(std::chrono::microseconds(kHold).count()));
            _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 4);
        }
        close(ready[1]);
        char done = 0;
        EXPECT_EQ(read(ready[0], &done, 1), 1) << "the second writer could not take its lock";
        close(ready[0]);

        const auto start = Clock::now();
        call();
        const auto took = Clock::now() - start;
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second writer failed";
        return took;
    }
};

TEST_F(BusyWriter, ReadsAndEditsWaitForTheOtherWriterAndSucceed) {
    const struct {
        const char *what;
        std::function<bool()> call;  // true when the call succeeded
    } cases[] = {
        {"internal names read",
         [] {
             uint8_t buf[4 * IFDB_INAMES_RECORD_MAX];
             int count = 0;
             ifdb_liaInternalNameslistReadByIndex(1, 1, 4, buf, 0, &count, 0);
             return count == 2;
         }},
        {"in-home door read",
         [] {
             uint8_t buf[2 * IFDB_DOORDEV_RECORD_MAX];
             int count = 0;
             ifdb_liaInhomeDoorDevRead(buf, 0, &count);
             return count == 1;
         }},
        {"phonebook count",
         [] {
             uint8_t count = 0;
             return ifdb_liaPBookOpen(1, &count) == 1 && count == 2;
         }},
        {"phonebook read",
         [] {
             uint8_t data[256];
             ListAccessParam param{};
             param.u8_StartIndex = 1;
             param.u8_EndIndex = 2;
             param.pu8_Data = data;
             return ifdb_liaPBookEntryGet(2, &param) == 1 && param.u8_EntryNum == 1;
         }},
        {"DECT device edit", [] { return ifdb_liaUpdateDectDevEntry(2, 32, "Diele") == 0; }},
        {"phonebook add",
         [] {
             uint8_t data[] =
                 "\x17Weber\0\x18"
                 "Eva\0";  // the literal's zero closes the record
             ListAccessParam param{};
             param.pu8_Data = data;
             ifdb_liaPBookEntryAdd(3, &param);
             return param.u8_Result == 1;
         }},
        {"in-home reset",
         [] {
             ifdb_liaResetInhomeDevicelist();
             return true;
         }},
    };
    for (const auto &c : cases) {
        bool ok = false;
        Capture quiet;
        const auto took = while_locked([&] { ok = c.call(); });
        quiet.stop();
        EXPECT_TRUE(ok) << c.what << " failed while the other process wrote: " << quiet.out() << quiet.err();
        EXPECT_GE(took, kHold / 2) << c.what << " did not wait for the other writer";
    }
    // The edits are there, after the other writer's change.
    EXPECT_EQ(value("SELECT NAME FROM tbl_dectdev WHERE ID=2"), "Diele");
    EXPECT_EQ(value("SELECT ACCRIGHTS FROM tbl_pbook WHERE LNAME='Weber'"), "3");
    EXPECT_EQ(value("SELECT count(*) FROM tbl_inhomedev"), "8");
}

}  // namespace
}  // namespace dectlia::test
