// Every list read and count under SQLite failures: out of memory, read/write/sync/lock errors
// and a full disk, at every step of the call. A read that meets a failure gives what its
// caller is owed (the rows packed before it, a smaller count, the failure result and its
// message), never writes past what it reports, and leaves the database as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixture.hpp"
#include "harness.hpp"
#include "rows.hpp"

namespace dectlia::fault {
namespace {

// Wraps a reader that fills a buffer and a row count as an operation on the arrange_lists
// database. Buffer, count and return value all go into one Observed, so judge_prefix can hold a
// failed run against the reference run; after_end is handed through to it unchanged.
Operation window_read(const std::string &name, int (*read)(uint8_t *, int *), std::size_t after_end = 0) {
    return {name, arrange_lists,
            [read] {
                Observed o;
                o.bytes = fresh_area();
                // Starts at -1, so a reader that returns without setting its count shows up as -1
                // and not as a believable empty list.
                int count = -1;
                // The reader writes straight into o.bytes, so the string must keep its size and
                // storage until the call is over.
                o.result = library([&] { return read(reinterpret_cast<uint8_t *>(o.bytes.data()), &count); });
                o.count = count;
                return o;
            },
            [after_end](const Observed &ref, const Observed &got, After) { return judge_prefix(ref, got, after_end); }};
}

// A caller-list read marks the calls it packs as read: each row is that of before or of after.
Operation caller_list_read(const std::string &name, int (*read)(uint8_t *, int *)) {
    // Takes over the call and the judging of window_read and changes just the two flags, because a
    // read that marks calls alters the database it reads from and a repeat would not start from
    // the same rows.
    Operation op = window_read(name, read);
    op.idempotent = false;
    op.row_by_row = true;
    return op;
}

// The number under test is the return value itself, so it goes into result; there is no buffer to
// compare. judge_at_most is used because a count cut short by a failure may come out smaller than
// the reference.
Operation count_of(const std::string &name, int (*count)()) {
    return {name, arrange_lists,
            [count] {
                Observed o;
                o.result = library(count);
                return o;
            },
            [](const Observed &ref, const Observed &got, After) { return judge_at_most(ref, got); }};
}

// An app-list container: the entries it holds are the first ones of the reference, the rest
// is zero.
std::string judge_container(const Observed &ref, const Observed &got) {
    // Must come before the size computation: a count of -1 cast to size_t would give a huge
    // length. The upper bound keeps the comparison within the entries the reference really filled.
    if (got.count < 0 || got.count > ref.count) return "a container with " + std::to_string(got.count) + " entries";
    const std::size_t n = static_cast<std::size_t>(got.count) * sizeof(st_InhomeDevEntry);
    // Compares raw bytes from offset 0, which relies on the entries being at the start of the
    // container. Whole entries are compared, including what follows the end of a text. With a
    // count of 0 nothing is compared and the loop below demands that the entire array is zero.
    if (got.bytes.compare(0, n, ref.bytes, 0, n) != 0) return "container entries that are not those of the list";
    // Runs from the first unused entry to the end of the entry array and stops there, since the
    // count stored in the same struct is allowed to be nonzero.
    for (std::size_t i = n; i < sizeof(st_InhomeDevEntry) * IFDB_CONTAINER_ENTRIES; ++i)
        if (got.bytes[i] != 0) return "a container entry past its count is filled";
    return {};
}

Observed container_observed(const st_InhomeDevContainer &c) {
    Observed o;
    // Copies the struct image with an explicit length, so zero bytes inside the entries do not cut
    // it short.
    o.bytes.assign(reinterpret_cast<const char *>(&c), sizeof c);
    o.count = c.n_Count;
    return o;
}

// A phonebook read or letter search: the reference, or the executor's failure with the entries
// packed before it (a search whose position lookup or read failed reports the failure too).
std::string judge_pbook(const Observed &ref, const Observed &got) {
    // A result of 0 is the failure value here. The executor's rules are checked first; only a
    // failure that meets them is then checked for the entries packed before it.
    std::string why = judge_executor(ref, got, 0);
    if (why.empty() && got.result == 0) why = judge_prefix(ref, got);
    return why;
}

// Builds a phonebook read for handset 1 over the positions start to end. Plain reads and letter
// searches share the signature and differ in the function passed and in the search text, which is
// empty for a plain read.
Operation pbook_window(const std::string &name, int (*read)(int, ListAccessParam *), uint8_t start, uint8_t end,
                       const char *letter) {
    return {name, arrange_lists,
            [=] {
                Observed o;
                o.bytes = fresh_area();
                // Zeroed so that the length, entry number and result copied out below are defined
                // even if the call fails before it sets them.
                ListAccessParam param{};
                param.u8_StartIndex = start;
                param.u8_EndIndex = end;
                param.u8_FieldId = 23;
                // The text must fit the search field with its terminator; the callers pass either
                // nothing or one letter.
                std::strcpy(param.sz_SearchText, letter);
                param.pu8_Data = reinterpret_cast<uint8_t *>(o.bytes.data());
                o.result = library([&] { return read(1, &param); });
                o.length = param.u16_DataLen;
                o.count = param.u8_EntryNum;
                o.status = param.u8_Result;
                return o;
            },
            [](const Observed &ref, const Observed &got, After) { return judge_pbook(ref, got); }};
}

}  // namespace

// The list is built once, on the first call, and then stays fixed. The tests carry positions in
// this vector as their parameter, so size, order and names must be the same each time it is asked
// for.
const std::vector<Operation> &reads() {
    static const std::vector<Operation> ops = [] {
        std::vector<Operation> v;
        // These lambdas must stay without captures, since window_read takes a plain function
        // pointer.
        v.push_back(window_read("InternalNames", [](uint8_t *b, int *n) {
            return ifdb_liaInternalNameslistReadByIndex(1, 1, 10, b, 0, n, 1);
        }));
        v.push_back(window_read("InternalNamesWindow", [](uint8_t *b, int *n) {
            return ifdb_liaInternalNameslistReadByIndex(2, 2, 4, b, 0, n, 1);
        }));
        v.push_back(window_read("InternalNameById",
                                [](uint8_t *b, int *n) { return ifdb_liaInternalNameslistSearchById(2, 0, b, 0, n); }));
        v.push_back(caller_list_read(
            "AllCalls", [](uint8_t *b, int *n) { return ifdb_liaAllCallslistReadByIndex(1, 1, 10, b, 0, n); }));
        v.push_back(caller_list_read(
            "MissedCalls", [](uint8_t *b, int *n) { return ifdb_liaMissedCallslistReadByIndex(1, 1, 1, b, 0, n); }));
        v.push_back(caller_list_read("MissedDoorCalls", [](uint8_t *b, int *n) {
            return ifdb_liaMissedDoorCallslistReadByIndex(1, 1, 5, b, 0, n);
        }));
        v.push_back(count_of("NewMissedCount", [] { return ifdb_liaCallerListEntryNumGet(CLIST_LIST_NEW_MISSED); }));
        v.push_back(count_of("InternalNamesCount", [] { return ifdb_liaInternalNameslistNumOf(1); }));
        v.push_back(count_of("DectDeviceCount", [] { return ifdb_liaDectDevEntryNumOf(); }));
        // Has its own judge because this call reports no row count: the buffer must equal the
        // reference or hold just the not-found marker.
        v.push_back({"DectDeviceEntity", arrange_lists,
                     [] {
                         Observed o;
                         o.bytes = fresh_area();
                         o.result = library(
                             [&] { return ifdb_liaDectDevEntityGet(2, reinterpret_cast<uint8_t *>(o.bytes.data())); });
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) -> std::string {
                         // The whole buffer is compared, not just the record, so a write behind
                         // the record fails as well.
                         if (got.bytes == ref.bytes) return {};
                         // Not found: the marker byte, nothing else written.
                         if (static_cast<unsigned char>(got.bytes[0]) != 0xFF) return "a partly written entity record";
                         // Starts at 1 because byte 0 holds the marker. The casts matter where
                         // char is signed: 0xFF would otherwise read as -1 and never equal the
                         // constant.
                         for (std::size_t i = 1; i < got.bytes.size(); ++i)
                             if (static_cast<unsigned char>(got.bytes[i]) != kGuard)
                                 return "an entity record with 0xFF and more";
                         return {};
                     }});
        v.push_back(window_read("InhomeList",
                                [](uint8_t *b, int *n) { return ifdb_liaInhomelistReadByIndex(1, 1, 20, b, 0, n); }));
        v.push_back(window_read(
            "InhomeDoors", [](uint8_t *b, int *n) { return ifdb_liaInhomeDoorlistReadByIndex(1, 1, 20, b, 0, n, 1); }));
        v.push_back(window_read("InhomeCameras", [](uint8_t *b, int *n) {
            return ifdb_liaInhomeCameralistReadByIndex(1, 1, 20, b, 0, n);
        }));
        v.push_back(window_read("InhomeSwitches", [](uint8_t *b, int *n) {
            return ifdb_liaInhomeSwitchlistReadByIndex(1, 2, 3, b, 0, n, 1);
        }));
        v.push_back(count_of("InhomeCount", [] { return ifdb_liaInhomelistNumOf(); }));
        v.push_back(count_of("InhomeDoorCount", [] { return ifdb_liaInhomeDoorlistNumOf(1); }));
        v.push_back(count_of("InhomeCameraCount", [] { return ifdb_liaInhomeCameralistNumOf(); }));
        v.push_back(count_of("InhomeSwitchCount", [] { return ifdb_liaInhomeSwitchlistNumOf(1); }));
        v.push_back({"AppDoorList", arrange_lists,
                     [] { return container_observed(library([] { return ifdb_liaSSSInhomeDoorListReadByIndex(1); })); },
                     [](const Observed &ref, const Observed &got, After) { return judge_container(ref, got); }});
        v.push_back({"AppCameraList", arrange_lists,
                     [] { return container_observed(library(ifdb_liaSSSInhomeCameraListReadByIndex)); },
                     [](const Observed &ref, const Observed &got, After) { return judge_container(ref, got); }});
        v.push_back({"InhomeByExt", arrange_lists,
                     [] {
                         // Zeroed by the caller, so a call that fails before touching the
                         // container leaves 0 entries and an all-zero array, which judge_container
                         // accepts.
                         st_InhomeDevContainer c{};
                         const int n = library([&] { return ifdb_inhomedevReadByExt("f5", &c); });
                         Observed o = container_observed(c);
                         // Set after container_observed, which returns a new Observed holding only
                         // the bytes and the count.
                         o.result = n;
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) -> std::string {
                         // The return value is all or nothing, while the container may still hold
                         // a shorter run of entries; judge_container checks that part separately.
                         if (got.result != 0 && got.result != ref.result)
                             return "a count that is neither 0 nor the list's";
                         // Without the printed line, a result of 0 could not be told from an
                         // extension that has no entry.
                         if (got.result == 0 && got.out.find("sqlite3 error:") == std::string::npos)
                             return "a failure without its \"sqlite3 error:\" line";
                         return judge_container(ref, got);
                     }});
        v.push_back(count_of("LastDoor", [] { return ifdb_liaLastDoorGet(); }));
        v.push_back({"DoorName", arrange_lists,
                     [] {
                         Observed o;
                         o.bytes = fresh_area();
                         o.result = library([&] { return ifdb_liaSearchDoorname("f34", o.bytes.data()); });
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) -> std::string {
                         // Here 0 means success, the reverse of the phonebook calls.
                         if (got.result == 0 && got.bytes != ref.bytes) return "success with another name";
                         if (got.result == 0) return {};
                         // After a failure the buffer must hold an empty text or the complete
                         // name. If the reference begins with "Eing" and the call left "Ein", n is
                         // 3, four bytes are compared, and the zero against the 'g' rejects the
                         // cut name.
                         const std::size_t n = std::strlen(got.bytes.c_str());
                         if (n != 0 && got.bytes.compare(0, n + 1, ref.bytes, 0, n + 1) != 0)
                             return "a failure with a wrong name";
                         return {};
                     }});
        v.push_back(
            {"DoorDevices", arrange_lists,
             [] {
                 Observed o;
                 o.bytes = fresh_area();
                 int count = -1;
                 library([&] { ifdb_liaInhomeDoorDevRead(reinterpret_cast<uint8_t *>(o.bytes.data()), 0, &count); });
                 o.count = count;
                 // The doors' fields, up to the zero after the last one.
                 std::size_t end = 0;
                 // Each door is three zero-terminated texts in a row, so the length is found by
                 // walking them: "ab", "c" and "" move end to 3, 5 and 6. A count still at -1
                 // skips the loop and gives length 0.
                 for (int door = 0; door < count; ++door)
                     for (int field = 0; field < 3; ++field) end += std::strlen(o.bytes.c_str() + end) + 1;
                 o.length = static_cast<long>(end);
                 return o;
             },
             [](const Observed &ref, const Observed &got, After) {
                 std::string why = judge_prefix(ref, got, 1);
                 // The call's return value is not recorded, so the printed line is what tells a
                 // shortened door list from a complete one.
                 if (why.empty() && got.count != ref.count && got.out.find("Error: ") == std::string::npos)
                     why = "a failed door read printed no \"Error: \" line";
                 return why;
             }});
        v.push_back({"PhonebookOpen", arrange_lists,
                     [] {
                         Observed o;
                         // A starting value no test list reaches. If a failed open leaves it
                         // untouched, the count is 238, not 0, and the judge rejects it.
                         uint8_t count = 0xEE;
                         o.result = library([&] { return ifdb_liaPBookOpen(1, &count); });
                         o.count = count;
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) {
                         std::string why = judge_executor(ref, got, 0);
                         if (why.empty() && got.result == 0 && got.count != 0) why = "a failed count delivered a count";
                         return why;
                     }});
        v.push_back({"PhonebookTotal", arrange_lists,
                     [] {
                         Observed o;
                         uint8_t count = 0xEE;
                         o.result = library([&] { return ifdb_liaPBookEntryTotalNumGet(&count); });
                         o.count = count;
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) { return judge_executor(ref, got, 0); }});
        // Seven of the eight phonebook rows in arrange_lists have a 1 in their rights, so 1 to 7
        // spans the whole book of handset 1. The next read starts at 3 and has to skip rows first.
        v.push_back(pbook_window("PhonebookRead", ifdb_liaPBookEntryGet, 1, 7, ""));
        v.push_back(pbook_window("PhonebookReadLater", ifdb_liaPBookEntryGet, 3, 5, ""));
        v.push_back(pbook_window("PhonebookLetter", ifdb_liaPBookEntryBeginningWithLetterSearch, 1, 7, "M"));
        v.push_back({"PhonebookPosition", arrange_lists,
                     [] {
                         Observed o;
                         o.result = library([] { return _ifdb_PositionIndexGet(1, 6); });
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) -> std::string {
                         // A failed position lookup is told by 0xFFFF, whereas the entry id lookup
                         // below uses 0; each judge accepts only its own value beside the
                         // reference.
                         if (got.result == ref.result || got.result == 0xFFFF) return {};
                         return "position " + std::to_string(got.result);
                     }});
        v.push_back({"PhonebookEntryId", arrange_lists,
                     [] {
                         Observed o;
                         o.result = library([] { return _ifdb_EntryIdGet(1, 4); });
                         return o;
                     },
                     [](const Observed &ref, const Observed &got, After) -> std::string {
                         if (got.result == ref.result || got.result == 0) return {};
                         return "entry id " + std::to_string(got.result);
                     }});
        return v;
    }();
    return ops;
}

namespace {

class ReadFault : public ::testing::TestWithParam<std::tuple<std::size_t, Fault>> {};

TEST_P(ReadFault, GivesWhatWasReadOrTheFailure) {
    sweep_and_report(reads()[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

// Runs each read with each fault as a test of its own. GoogleTest needs unique test names made of
// letters, digits and underscores, so a new operation needs a name that is not yet in the list.
INSTANTIATE_TEST_SUITE_P(Lists, ReadFault,
                         ::testing::Combine(::testing::Range<std::size_t>(0, reads().size()),
                                            ::testing::ValuesIn(kReadFaults)),
                         [](const auto &info) {
                             return test_name(reads()[std::get<0>(info.param)].name, std::get<1>(info.param));
                         });

}  // namespace
}  // namespace dectlia::fault
