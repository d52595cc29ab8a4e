// Calls from several threads at once, as a DECT stack with one task per handset link or app
// session makes them: phonebook reads, phonebook edits, caller-list writes and reads, and device
// calls, each thread on data of its own. Every call must give what it gives when its thread
// runs alone: the calls take turns, and nothing one of them leaves behind (views, counters,
// kept statements, the callback byte) leaks into another's result.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.hpp"

namespace dectlia::test {
namespace {

constexpr int kRounds = 60;
constexpr std::size_t kBuffer = 2048;

// What one thread saw: every result, count and record, in order.
class Log {
public:
    void add(int value) { text_ += std::to_string(value) + ' '; }
    void add(const std::uint8_t *data, std::size_t n) {
        char hex[3];
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", data[i]);
            text_ += hex;
        }
        text_ += ' ';
    }
    void add(const ListAccessParam &p) {
        add(p.u8_Result);
        add(p.u8_EntryNum);
        add(p.u8_EntryId);
        add(p.u8_Position);
        add(p.pu8_Data, p.u16_DataLen);
    }
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

ListAccessParam window(std::uint8_t *buffer, int start, int end) {
    ListAccessParam p{};
    p.u8_StartIndex = static_cast<std::uint8_t>(start);
    p.u8_EndIndex = static_cast<std::uint8_t>(end);
    p.pu8_Data = buffer;
    return p;
}

// Handset 1 reads its phonebook, which no one changes: windows at both ends and a letter search.
void read_phonebook(int, Log &log) {
    std::uint8_t buffer[kBuffer];
    std::uint8_t count = 0;
    log.add(ifdb_liaPBookOpen(1, &count));
    log.add(count);
    for (const auto &[start, end] : {std::pair{1, 7}, std::pair{8, 14}, std::pair{15, 21}, std::pair{2, 2}}) {
        ListAccessParam p = window(buffer, start, end);
        log.add(ifdb_liaPBookEntryGet(1, &p));
        log.add(p);
    }
    ListAccessParam search = window(buffer, 0, 0);
    search.u8_FieldId = 23;
    std::strcpy(search.sz_SearchText, "M");
    log.add(ifdb_liaPBookEntryBeginningWithLetterSearch(1, &search));
    log.add(search);
}

// Handset 2 adds an entry of its own, reads, edits and deletes it again.
void edit_phonebook(int round, Log &log) {
    std::uint8_t buffer[kBuffer];
    const std::string name = "Edit" + std::to_string(round % 10);
    std::string add = field(23, name) + field(24, "Eva") + field(21, "0170" + std::to_string(round)) + '\0';
    ListAccessParam p = window(reinterpret_cast<std::uint8_t *>(add.data()), 0, 0);
    ifdb_liaPBookEntryAdd(2, &p);
    log.add(p);
    ListAccessParam read = window(buffer, 1, 7);
    log.add(ifdb_liaPBookEntryGet(2, &read));
    log.add(read);
    std::string update = field(24, "Anna") + '\0';
    ListAccessParam edit = window(reinterpret_cast<std::uint8_t *>(update.data()), 0, 0);
    edit.u8_Position = 1;
    log.add(ifdb_liaPBookEntryUpdate(2, &edit));
    log.add(edit);
    log.add(ifdb_liaPBookEntryDelete(2, 1));
}

// Calls stored, read (marking them as read), counted and deleted with the renumbering.
void caller_list(int round, Log &log) {
    std::uint8_t buffer[kBuffer];
    const std::string number = "0301" + std::to_string(round);
    st_liaCallerListEntry call{};
    call.u8_Validity = '0';
    call.u32_Type = 1;
    std::strcpy(call.sz_Device, "line");
    call.psz_CallerId = number.c_str();
    call.u32_Date = 1700000000u + static_cast<std::uint32_t>(round);
    log.add(ifdb_liaAddCallerListEntry(&call));
    log.add(ifdb_liaCallerListEntryNumGet(6));
    int count = 0;
    const int n = ifdb_liaMissedCallslistReadByIndex(0, 1, 3, buffer, 0, &count);
    log.add(n);
    log.add(count);
    log.add(buffer, static_cast<std::size_t>(n));
    log.add(ifdb_liaCallerListEntryNumGet(6));
    if (round % 3 == 2) log.add(ifdb_liaDeleteCallerListEntry(2, 1));
    log.add(ifdb_liaCallerListEntryNumGet(7));
}

// A DECT device registered, renamed, listed, fetched and removed.
void devices(int round, Log &log) {
    std::uint8_t buffer[kBuffer];
    const int id = 3 + round % 4;
    log.add(ifdb_liaAddDectDevEntry(id, "0123456789", 2, 7));
    const std::string name = "HS" + std::to_string(round);
    log.add(ifdb_liaUpdateDectDevEntry(id, 32, name.c_str()));
    int count = 0;
    const int n = ifdb_liaInternalNameslistReadByIndex(id, 1, 10, buffer, 0, &count, 1);
    log.add(n);
    log.add(count);
    log.add(buffer, static_cast<std::size_t>(n));
    std::uint8_t entity[sizeof(st_DectDevEntity)] = {};
    log.add(ifdb_liaDectDevEntityGet(id, entity));
    log.add(entity, sizeof entity);
    log.add(ifdb_liaInhomelistNumOf());
    log.add(ifdb_liaDeleteDectDevEntry(id));
    log.add(ifdb_liaDectDevEntryNumOf());
}

using Worker = std::function<void(int, Log &)>;

class Threads : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);
        // Handset 1's book of 25 entries; handset 2 starts empty. Caller numbers match none.
        for (int i = 1; i <= 25; ++i)
            exec("INSERT INTO tbl_pbook (LNAME, FNAME, HOME, ACCRIGHTS) VALUES ('" +
                 std::string(1, static_cast<char>('A' + i % 17)) + "name" + std::to_string(i) + "', 'F', '0" +
                 std::to_string(i) + "', '1')");
        exec("INSERT INTO tbl_dectdev VALUES (1, '1', '0102030405', 1, 'HS1', 1, 1), (2, '2', '0a0b0c0d0e', 1, 'HS2', "
             "1, 1)");
        ifdb_liaResetInhomeDevicelist();
        initial_ = dir_.file("initial.db");
        exec("VACUUM INTO '" + initial_ + "'");
    }

    // Runs every worker for kRounds rounds, one after the other or all at once, on a fresh copy
    // of the database set up above; what each worker saw.
    std::vector<std::string> run(bool together) {
        ifdb_liaDestroy();
        const std::string db = dir_.file(together ? "together.db" : "alone.db");
        std::remove(db.c_str());
        {
            sqlite3 *copy = nullptr;
            EXPECT_EQ(sqlite3_open(initial_.c_str(), &copy), SQLITE_OK);
            exec_sql(copy, "VACUUM INTO '" + db + "'");
            sqlite3_close(copy);
        }
        EXPECT_EQ(ifdb_liaInitialize(db.c_str()), 0);
        std::memset(st_liaCashView, 0, sizeof st_liaCashView);

        std::vector<Log> logs(workers_.size());
        Capture quiet;  // the library's trace lines, from every thread
        auto work = [&](std::size_t w) {
            for (int round = 0; round < kRounds; ++round) workers_[w](round, logs[w]);
        };
        if (together) {
            std::vector<std::thread> threads;
            for (std::size_t w = 0; w < workers_.size(); ++w) threads.emplace_back(work, w);
            for (std::thread &t : threads) t.join();
        } else {
            for (std::size_t w = 0; w < workers_.size(); ++w) work(w);
        }
        quiet.stop();
        std::vector<std::string> seen;
        for (const Log &log : logs) seen.push_back(log.text());
        return seen;
    }

    std::string initial_;
    std::vector<Worker> workers_{read_phonebook, edit_phonebook, caller_list, devices};
};

TEST_F(Threads, EveryCallGivesWhatItGivesAlone) {
    const std::vector<std::string> alone = run(false);
    const std::vector<std::string> together = run(true);
    ASSERT_EQ(together.size(), alone.size());
    const char *names[] = {"phonebook reads", "phonebook edits", "caller list", "devices"};
    for (std::size_t w = 0; w < alone.size(); ++w) {
        EXPECT_FALSE(alone[w].empty());
        EXPECT_EQ(together[w], alone[w]) << names[w];
    }
}

}  // namespace
}  // namespace dectlia::test
