// Every write of the library under SQLite failures: out of memory, read/write/sync/lock errors,
// a full disk (from the device and from a page limit), at every step of the call. Afterwards
// the database holds the rows of before or those of after, never a mix and never fewer, and
// the result tells the caller which (the harness also checks the file and the connection).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "harness.hpp"
#include "rows.hpp"

namespace dectlia::fault {
namespace {

// Collects the library's writes as Operation records in one table and runs each of them under
// injected faults and under a page limit. A record joins a name, the rows to start from, a call
// that returns an Observed, and a judge that returns an empty string when the outcome is
// acceptable or the reason when it is not. The helpers write, silent and pbook_request build the
// records, and writes() keeps them for the whole run. The two parameterized suites at the end
// carry an index into that table, so its order and size must not change once the tests are
// registered.
Observed result_of(long result) {
    Observed o;
    o.result = result;
    return o;
}

// A write whose result is `ok` on success; the failure of an executor statement also prints
// its "Error: " line.
Operation write(const std::string &name, std::function<long()> call, std::function<bool(long)> ok, bool idempotent,
                bool executor = false) {
    return {name, arrange_rows, [call] { return result_of(library(call)); },
            [ok, executor](const Observed &, const Observed &got, After after) {
                std::string why = judge_write(got, after, ok);
                if (why.empty() && executor && after == After::Old && got.out.find("Error: ") == std::string::npos)
                    why = "a failed write printed no \"Error: \" line";
                return why;
            },
            idempotent};
}

// A write that tells its caller nothing (a reset, or a result that is always the same): the
// rows of before or of after are all that is owed; through the executor, a failure prints
// its "Error: " line.
Operation silent(const std::string &name, std::function<void()> call, bool executor = false) {
    return {name, arrange_rows,
            [call] {
                library(call);
                return Observed{};
            },
            [executor](const Observed &, const Observed &got, After after) -> std::string {
                if (executor && after == After::Old && got.out.find("Error: ") == std::string::npos)
                    return "a failed write printed no \"Error: \" line";
                return {};
            }};
}

// A caller-list read over several calls not read yet: its marking is one write, so the database
// holds all of them marked or none (the whole database is judged, not each row); one mark that
// fails takes the others with it, and the read says so with the executor's line. The records
// stay within the room of the whole read. (Their texts are not compared: a phonebook lookup
// that fails leaves the caller's name out of its record.)
Operation caller_list_marking(const std::string &name = "CallerListReadMarks", int last = 10) {
    return {name, arrange_rows,
            [last] {
                Observed o;
                o.bytes = fresh_area();
                int count = -1;
                o.result = library([&] {
                    return ifdb_liaAllCallslistReadByIndex(1, 1, last, reinterpret_cast<uint8_t *>(o.bytes.data()), 0,
                                                           &count);
                });
                o.count = count;
                return o;
            },
            [](const Observed &reference, const Observed &got, After after) -> std::string {
                if (got.result < 0 || got.result > reference.result)
                    return "reported " + std::to_string(got.result) + " bytes, the whole read has " +
                           std::to_string(reference.result);
                for (std::size_t i = static_cast<std::size_t>(reference.result); i < got.bytes.size(); ++i)
                    if (static_cast<unsigned char>(got.bytes[i]) != kGuard)
                        return "wrote past the room of the whole read, at offset " + std::to_string(i);
                if (got.count > reference.count) return "counted more rows than there are";
                if (after == After::Old && got.out.find("Error: ") == std::string::npos)
                    return "the calls stayed unread, and no \"Error: \" line says so";
                return {};
            },
            false};
}

// The library has no common success value: adding a DECT device answers 0 while deleting one
// answers 1. Each record therefore names its own test, and the wrong one would read a success as a
// failure.
bool is_zero(long r) { return r == 0; }
bool is_one(long r) { return r == 1; }

// A phonebook request on handset 1: u8_Result (and the results it carries) tell success.
Operation pbook_request(const std::string &name, void (*call)(int, ListAccessParam *), const std::string &request,
                        bool idempotent) {
    return {name, arrange_rows,
            [call, request] {
                std::string data = request;
                ListAccessParam param{};
                param.pu8_Data = reinterpret_cast<uint8_t *>(data.data());
                library([&] { call(1, &param); });
                Observed o;
                o.result = param.u8_Result;
                o.count = param.u8_EntryNum;
                return o;
            },
            [](const Observed &, const Observed &got, After after) { return judge_write(got, after, is_one); },
            idempotent};
}

}  // namespace

const std::vector<Operation> &writes() {
    static const std::vector<Operation> ops = [] {
        std::vector<Operation> v;
        v.push_back(silent("InhomeReset", ifdb_liaResetInhomeDevicelist));
        v.push_back(write(
            "DectAdd", [] { return long{ifdb_liaAddDectDevEntry(4, "0A0B0C0D0E", 1, 3)}; }, is_zero, false));
        v.push_back(write(
            "DectDelete", [] { return long{ifdb_liaDeleteDectDevEntry(2)}; }, is_one, true));
        v.push_back(write(
            "DectZombies", [] { return long{ifdb_liaDeleteDectDevEntryZombies()}; }, is_one, true));
        v.push_back(write(
            "DectUpdate", [] { return long{ifdb_liaUpdateDectDevEntry(2, 32, "Flur")}; }, is_zero, true));
        v.push_back(silent("DectReset", ifdb_liaResetDECTDevicelist));
        v.push_back(write(
            "DectStatusAll", [] { return long{ifdb_liaDectDevStatusSetAll(0)}; }, is_zero, true));
        v.push_back(write(
            "DectStatus", [] { return long{ifdb_liaDectDevStatusSet(1, 0)}; }, is_zero, true));
        v.push_back(silent("PhonebookWipe", ifdb_liaResetPhonebooks, true));
        v.push_back(silent("CallerListWipe", ifdb_liaResetCallerlist, true));

        v.push_back(write(
            "CallerListAdd",
            [] {
                st_liaCallerListEntry entry{};
                entry.u8_Validity = '0';
                entry.u32_Type = CLIST_TYPE_MISSED;
                std::strcpy(entry.sz_Device, "HS2");
                entry.psz_CallerId = "0301234";
                entry.u32_Date = 1700000600;
                return long{ifdb_liaAddCallerListEntry(&entry)};
            },
            is_one, false, true));
        v.push_back(write(
            "CallerListDelete", [] { return long{ifdb_liaDeleteCallerListEntry(2, CLIST_DELETE_ALL)}; }, is_one, false,
            true));
        v.push_back(write(
            "CallerListDeleteType", [] { return long{ifdb_liaDeleteCallerListAll(CLIST_TYPE_MISSED)}; }, is_one, true,
            true));
        v.push_back(write(
            "CallerListReorganize", [] { return long{_ifdb_liaCallerlistReorganize()}; }, is_one, true, true));
        v.push_back(caller_list_marking());

        v.push_back(pbook_request("PhonebookAdd", ifdb_liaPBookEntryAdd,
                                  record_of({{23, "Weber"}, {24, "Eva"}, {21, "0171999"}}), false));
        v.push_back({"PhonebookUpdate", arrange_rows,
                     [] {
                         std::string data = record_of({{20, "0409999"}, {24, "Anna"}});
                         ListAccessParam param{};
                         param.u8_Position = 2;
                         param.pu8_Data = reinterpret_cast<uint8_t *>(data.data());
                         Observed o;
                         o.result = library([&] { return ifdb_liaPBookEntryUpdate(1, &param); });
                         o.status = param.u8_Result;
                         return o;
                     },
                     [](const Observed &, const Observed &got, After after) { return judge_write(got, after, is_one); },
                     true});
        v.push_back(write(
            "PhonebookDeleteEntry", [] { return long{ifdb_liaPBookEntryDelete(1, 2)}; }, is_one, false));
        v.push_back(write(
            "PhonebookDeleteShared", [] { return long{ifdb_liaPBookEntryDelete(1, 1)}; }, is_one, false));
        v.push_back(write(
            "PhonebookDeleteAll", [] { return long{ifdb_liaPBookDelete(1)}; }, is_one, false));
        v.push_back(pbook_request("PhonebookCopy", ifdb_liaPBookCopy, record_of({{46, "23"}}), true));
        v.push_back(pbook_request("PhonebookShare", ifdb_liaPBookUpdate, record_of({{46, "4"}}), true));
        v.push_back(write(
            "PhonebookShareEntry", [] { return long{_ifdb_PBookEntryCopy(1, "45", 3)}; }, is_one, true));

        v.push_back(silent("AppReset", ifdb_liaResetAppUserlist));
        v.push_back(silent("UserReset", [] {
            setenv("DECTLIA_ADMIN_PASSWORD", "initial-admin", 1);
            setenv("DECTLIA_USER_PASSWORD", "initial-user", 1);
            ifdb_liaResetUserlist();
        }));
        v.push_back(write(
            "AppNonceSet", [] { return long{ifdb_liaAppdevNonceSet(1, "0123456789abcdef")}; }, is_zero, true));
        v.push_back(write(
            "AppSessionKeySet", [] { return long{ifdb_liaAppdevSessionKeySet(2, "fedcba9876543210")}; }, is_zero,
            true));
        return v;
    }();
    return ops;
}

namespace {

class WriteFault : public ::testing::TestWithParam<std::tuple<std::size_t, Fault>> {};

TEST_P(WriteFault, LeavesTheRowsOfBeforeOrOfAfter) {
    sweep_and_report(writes()[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

// Combine pairs each index with each fault of kWriteFaults, so an added operation or fault is
// covered without a change here.
INSTANTIATE_TEST_SUITE_P(Writes, WriteFault,
                         ::testing::Combine(::testing::Range<std::size_t>(0, writes().size()),
                                            ::testing::ValuesIn(kWriteFaults)),
                         [](const auto &info) {
                             // The fault is part of the name because the operation's name alone
                             // would repeat for each fault, and GoogleTest requires unique names
                             // within a suite.
                             return test_name(writes()[std::get<0>(info.param)].name, std::get<1>(info.param));
                         });

// Handset 1's phonebook longer than the whole-phonebook delete and copy keep inside their own
// room (LIA_PBOOK_MAX_ENTRY_ID entries), an entry whose stored access rights are longer than a
// share keeps inside, a host's row wider than the executor's own arrays, and more calls to mark
// as read, with longer numbers, than a read keeps inside: what the library keeps of them lies on
// the heap, and each of its allocations fails in turn.
void arrange_long_lists(sqlite3 *db) {
    test::exec_sql(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 24) "
                       "INSERT INTO tbl_clist (TDATE, CALLERID, DEVICE, VALIDITY, TYPE) "
                       "SELECT 1700000000 + i, '0301234567890123456789012345678901234567' || i, 'HS1', 0, 1 FROM k");
    test::exec_sql(db, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 250) "
                       "INSERT INTO tbl_pbook (LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS) "
                       "SELECT 'Name' || i, '', '', '', '', CASE WHEN i % 2 THEN '1' ELSE '12' END FROM k");
    test::exec_sql(db,
                   "INSERT INTO tbl_pbook (ID, LNAME, ACCRIGHTS) VALUES (300, 'Long', '1........................2')");
}

int count_columns(void *n, int n_columns, char **, char **) {
    *static_cast<int *>(n) += n_columns;
    return 0;
}

std::vector<Operation> long_lists() {
    std::vector<Operation> v;
    v.push_back(write(
        "PhonebookDeleteAllLong", [] { return long{ifdb_liaPBookDelete(1)}; }, is_one, false));
    v.push_back(pbook_request("PhonebookCopyLong", ifdb_liaPBookCopy, record_of({{46, "3"}}), true));
    v.push_back(write(
        "PhonebookShareLongRights", [] { return long{_ifdb_PBookEntryCopy(1, "3", 300)}; }, is_one, true));
    v.push_back(caller_list_marking("CallerListReadMarksLong", 30));
    for (Operation &op : v) op.arrange = arrange_long_lists;
    v.push_back({"HostWideRow", arrange_long_lists,
                 [] {
                     Observed o;
                     int columns = 0;
                     o.result = library([&] {
                         return _ifdb_liaSQLCommandExec("SELECT *, * FROM tbl_pbook WHERE ID <= 3", count_columns,
                                                        &columns);
                     });
                     o.count = columns;
                     return o;
                 },
                 [](const Observed &ref, const Observed &got, After) {
                     std::string why = judge_executor(ref, got, 0);
                     if (why.empty() && got.result == 0 && got.count != 0) why = "a failed walk handed on rows";
                     return why;
                 }});
    return v;
}

TEST(LongLists, TheLibrarysOwnMemoryFailsAsAStatementFails) {
    for (const Operation &op : long_lists())
        for (const bool persistent : {false, true}) {
            sweep_and_report(op, {Kind::New, persistent});
            if (::testing::Test::HasFailure()) return;
        }
}

class FullDisk : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FullDisk, LeavesTheRowsOfBeforeOrOfAfter) {
    const long limits = sweep_page_limit(writes()[GetParam()]);
    std::printf("fault figures: %s page-limit: %ld limits\n", writes()[GetParam()].name.c_str(), limits);
}

// With one parameter the operation's name is enough, so names in the table must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Writes, FullDisk, ::testing::Range<std::size_t>(0, writes().size()),
                         [](const auto &info) { return writes()[info.param].name; });

}  // namespace
}  // namespace dectlia::fault
