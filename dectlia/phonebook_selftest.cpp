// phonebook_selftest.cpp - the one-shot scripted exercise of the phonebook on handsets 1 and 2:
// the eight sample entries, the single steps with their headers, the verdict lines, and the
// packing and decoding of entries. It runs on the live database and leaves it changed.
//
// Every data buffer it hands to the phonebook has room for what the phonebook writes there:
// entries are read in windows that fit 512 bytes, and the letter search, which always reads
// seven entries, gets a buffer for seven.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <source_location>
#include <utility>

#include "dectlia.h"
#include "call_lock.hpp"
#include "diag.hpp"
#include "ifdb_lia.hpp"
#include "ifdb_lia_pbook.hpp"
#include "storage.hpp"

extern "C" {
// Eight sample entries. Records 3 to 6 share one home number; only the last names of records
// 4 and 5 begin with L; record 4's last name holds a two-byte UTF-8 letter.
st_PBEntry st_PBEntryTestData[8] = {
    {"Anna", "Becker", "07111234567", "", "", 0, 0},
    {"Bernd", "Zimmermann", "08912345678", "", "", 0, 0},
    {"Claudia", "Wolf", "03098765432", "", "017612345678", 0, 0},
    {"Dirk", "Braun", "069123456", "", "", 0, 0},
    {"Martin",
     "L\xC3\xB6"
     "ffler",
     "069123456", "", "", 0, 0},
    {"Petra", "Lorenz", "069123456", "", "", 0, 0},
    {"Frank", "Kraus", "069123456", "", "", 0, 0},
    {"Jana", "Ott", "1234", "567", "89", 0, 0},
};
}

namespace dectlia::selftest {

inline constexpr int kSamples = 8;
inline constexpr int kTextSize = sizeof(st_PBEntry{}.sz_LastName);  // 19: 18 characters and the zero
inline constexpr std::uint8_t kTextMax = kTextSize - 1;

// The data buffer of every request the script builds.
inline constexpr std::size_t kDataSize = 512;
// The largest entry record the phonebook read packs.
inline constexpr int kEntryRecordMax = IFDB_PBOOK_RECORD_MAX;
// Entries per read, so that a read never packs more than the data buffer holds.
inline constexpr int kWindow = static_cast<int>(kDataSize) / kEntryRecordMax;
// The letter search reads the entry it finds and six more.
inline constexpr std::size_t kSearchDataSize = static_cast<std::size_t>(LIA_CASH_VIEW_SLOTS) * kEntryRecordMax;

// Set by the first lia_TestDBStart of the process.
std::uint8_t u8_Started = 0;

using Line = std::source_location;

void header(const char *text) { diag::trace("%s\n", text); }

// A verdict line for a check of the script, with the check's source line.
void check(int value, int expected, const char *label, Line at = Line::current()) {
    lia_TestDBNumberResult(value, expected, label, static_cast<int>(at.line()));
}

const st_PBEntry *sample(int index) { return (index >= 0 && index < kSamples) ? &st_PBEntryTestData[index] : nullptr; }

// A cleared parameter record with a cleared data buffer of `size` bytes, both from malloc so
// that the caller releases them with free(); nullptr when memory is short.
ListAccessParam *new_request(std::size_t size) {
    auto *param = static_cast<ListAccessParam *>(std::calloc(1, sizeof(ListAccessParam)));
    auto *data = static_cast<uint8_t *>(std::calloc(size, 1));
    if (param == nullptr || data == nullptr) {
        std::free(param);
        std::free(data);
        return nullptr;
    }
    param->pu8_Data = data;
    return param;
}

void release(ListAccessParam *param) {
    if (param == nullptr) return;
    std::free(param->pu8_Data);
    std::free(param);
}

// Appends one field of a sample text (at most 18 characters are looked at) at the data length.
void append(ListAccessParam &param, std::uint8_t id, const char *text, std::uint8_t end_flag = 0) {
    const int length = static_cast<int>(strnlen(text, kTextMax));
    param.u16_DataLen =
        static_cast<std::uint16_t>(_ifdb_liaDataPack(param.pu8_Data, param.u16_DataLen, id, text, length, end_flag));
}

ListAccessParam *add_request(const st_PBEntry *entry) {
    if (entry == nullptr) return nullptr;
    ListAccessParam *param = new_request(kDataSize);
    if (param == nullptr) return nullptr;
    append(*param, record::kFieldEntry, "");
    lia_TestDBNumberResult(param->u16_DataLen, 2, "_ifdb_liaDataPack", __LINE__);
    append(*param, record::kFieldLastName, entry->sz_LastName);
    lia_TestDBNumberResult(param->u16_DataLen, 10, "_ifdb_liaDataPack", __LINE__);
    append(*param, record::kFieldFirstName, entry->sz_FirstName);
    append(*param, record::kFieldHome, entry->sz_Home);
    append(*param, record::kFieldOffice, entry->sz_Office);
    append(*param, record::kFieldMobile, entry->sz_Mobile);
    return param;  // the cleared buffer ends the record
}

// Field 35, then the first n of last name, first name, home, office and mobile number; the
// n-th one ends the record.
ListAccessParam *update_request(const st_PBEntry *entry, int n, std::size_t size) {
    if (entry == nullptr) return nullptr;
    ListAccessParam *param = new_request(size);
    if (param == nullptr) return nullptr;
    append(*param, record::kFieldEntry, "");
    const std::pair<std::uint8_t, const char *> fields[] = {
        {record::kFieldLastName, entry->sz_LastName}, {record::kFieldFirstName, entry->sz_FirstName},
        {record::kFieldHome, entry->sz_Home},         {record::kFieldOffice, entry->sz_Office},
        {record::kFieldMobile, entry->sz_Mobile},
    };
    for (int i = 0; i < n && i < static_cast<int>(std::size(fields)); ++i)
        append(*param, fields[i].first, fields[i].second, i == n - 1 ? 1 : 0);
    return param;
}

// Decodes `count` entry records from `data` into `entries`, which the caller cleared.
int parse_contacts(st_PBEntry *entries, const uint8_t *data, int count) {
    if (entries == nullptr || data == nullptr || count <= 0) return 0;
    std::size_t pos = 0;
    for (int r = 0; r < count; ++r) {
        st_PBEntry &entry = entries[r];
        while (data[pos] != 0) {
            const std::uint8_t id = data[pos];
            const uint8_t *text = data + pos + 1;
            char *dest = nullptr;
            switch (id) {
                case record::kFieldHome: dest = entry.sz_Home; break;
                case record::kFieldOffice: dest = entry.sz_Office; break;
                case record::kFieldMobile: dest = entry.sz_Mobile; break;
                case record::kFieldLastName: dest = entry.sz_LastName; break;
                case record::kFieldFirstName: dest = entry.sz_FirstName; break;
                default: break;
            }
            int consumed = 0;
            if (dest != nullptr) {
                consumed = parse_string(text, dest, kTextMax);
            } else if (id == record::kFieldNewLetter) {
                entry.u8_NewLetter = 0;
                std::array<char, kTextSize + 1> flag{};
                consumed = parse_string(text, flag.data(), kTextSize);
                if (flag[0] != '\0') entry.u8_NewLetter = static_cast<std::uint8_t>(flag[0] - '0');
            } else {
                consumed = static_cast<int>(std::strlen(reinterpret_cast<const char *>(text))) + 1;
            }
            pos += 1 + static_cast<std::size_t>(consumed);
        }
        ++pos;  // the record's end
    }
    return count;
}

// The entries a step decodes: the script's own lists inside, a longer one on the heap.
using Entries = storage::List<st_PBEntry, 2 * kSamples>;

// Reads the handset's entries first..last, a window that fits the data buffer at a time, and
// decodes them into `entries`; the read ends at the first window that comes back short, and,
// as a failed read does, at one whose entries find no memory.
void read_entries(int handset, std::uint8_t first, std::uint8_t last, Entries &entries) {
    std::array<uint8_t, kDataSize> data{};
    for (int start = std::max<int>(first, 1); start <= last; start += kWindow) {
        const int end = std::min<int>(start + kWindow - 1, last);
        ListAccessParam param{};
        data.fill(0);
        param.pu8_Data = data.data();
        param.u8_StartIndex = static_cast<std::uint8_t>(start);
        param.u8_EndIndex = static_cast<std::uint8_t>(end);
        const int ok = ifdb_liaPBookEntryGet(handset, &param);
        const int got = std::min<int>(param.u8_EntryNum, end - start + 1);
        std::array<st_PBEntry, kWindow> window{};
        parse_contacts(window.data(), data.data(), got);
        for (int i = 0; i < got; ++i)
            if (!entries.push_back(window[static_cast<std::size_t>(i)])) return;
        if (ok == 0 || got < end - start + 1) break;
    }
}

void entry_data_get(int handset, int first, int last) {
    header("\n===== Testing Entry Data Get =======");
    const auto start = static_cast<std::uint8_t>(first);
    const auto end = static_cast<std::uint8_t>(last);
    Entries entries;
    read_entries(handset, start, end, entries);
    diag::trace("Start Index: %d\n", start);
    diag::trace("End Index: %d\n", end);
    diag::trace("Entry number: %d\n", static_cast<std::uint8_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
        diag::trace("%d: %s # %s # %s\n", static_cast<int>(i), entries[i].sz_LastName, entries[i].sz_FirstName,
                    entries[i].sz_Home);
    header("+++++ Finishing Testing Entry Data Get +++++");
}

void total_num_get() {
    header("\n===== Testing Total number Get =======");
    std::uint8_t total = 0;
    ifdb_liaPBookEntryTotalNumGet(&total);
    diag::error("Total number: %d\n", total);
    header("+++++ Successful +++++");
}

// A step that delivers a handset's count through `count_of` and prints it as
// "Entry number <what>(handset): count".
int count_step(const char *title, int (*count_of)(int, std::uint8_t *), const char *what, int handset) {
    header(title);
    std::uint8_t count = 0;
    count_of(handset, &count);
    diag::trace("Entry number %s(%d): %d\n", what, handset, count);
    header("+++++ Successful +++++");
    return count;
}

int open_handset(int handset) {
    return count_step("\n===== Testing Open Handset =======", ifdb_liaPBookOpen, "after open ", handset);
}

int handset_entry_num_get(int handset) {
    return count_step("\n===== Testing Handset Entry Number Get =======", ifdb_liaPBookEntryNumGet, "on handset",
                      handset);
}

void entry_update(int handset, int position, int index) {
    header("\n===== Testing Entry Update =======");
    ListAccessParam *param = update_request(sample(index), 3, kDataSize);
    diag::trace("Updating HS %d, Pos %d\n", handset, position);
    if (param != nullptr) {
        param->u8_Position = static_cast<std::uint8_t>(position);
        ifdb_liaPBookEntryUpdate(handset, param);
    }
    entry_data_get(handset, position, position);
    release(param);
    header("+++++ Finishing Testing Entry Update +++++");
}

void entry_copy(int handset, int target, int entry_id) {
    header("\n===== Testing Entry Copy =======");
    // The target handset as its one digit; a number that is no digit shares with nobody.
    const char rights[2] = {(target >= 0 && target <= 9) ? static_cast<char>('0' + target) : '\0', '\0'};
    _ifdb_PBookEntryCopy(handset, rights, entry_id);
    entry_data_get(handset, entry_id, entry_id);
    header("+++++ Finishing Testing Entry Copy +++++");
}

void entry_delete(int handset, int position) {
    header("\n===== Testing Entry Delete =======");
    if (ifdb_liaPBookEntryDelete(handset, position) == 0) diag::error("Cannot delete entry 1.\n");
    header("+++++ Finishing Testing Entry Delete +++++");
}

// The entry always goes to handset 1, whatever handset is named.
void entry_add(int, int index) {
    header("\n===== Testing Entry Add =======");
    ListAccessParam *param = add_request(sample(index));
    if (param != nullptr) ifdb_liaPBookEntryAdd(1, param);
    release(param);
    header("+++++ Finishing Testing Entry Add +++++");
}

void letter_search(int handset, const char *letter) {
    header("\n===== Testing Entry with beginning letter search =======");
    ListAccessParam *param = update_request(sample(7), 1, kSearchDataSize);
    std::uint8_t found = 0;
    if (param != nullptr) {
        param->u8_FieldId = record::kFieldLastName;
        core::copy_bounded(param->sz_SearchText, letter != nullptr ? letter : "");
        found = static_cast<std::uint8_t>(ifdb_liaPBookEntryBeginningWithLetterSearch(handset, param));
    }
    diag::trace("found position: %d\n", found);
    release(param);
    std::uint8_t count = 0;
    ifdb_liaPBookEntryNumGet(handset, &count);
    entry_data_get(handset, 1, count);
    header("+++++ Testing Entry with beginning letter search +++++");
}

// Empties the handset's phonebook by deleting position 1 as often as it has entries, checking
// the count after each delete.
void empty_checked(int handset, const char *label) {
    const int n = open_handset(handset);
    if (n <= 0) return;
    entry_data_get(handset, 1, n);
    for (int i = 1; i <= n; ++i) {
        diag::error("deleting %d\n", i);
        entry_delete(handset, 1);
        check(handset_entry_num_get(handset), n - i, label);
    }
}

void empty_silently(int handset) {
    const int n = open_handset(handset);
    for (int i = 0; i < n; ++i) ifdb_liaPBookEntryDelete(handset, 1);
}

// The script of lia_TestDBStart, without its once-per-process guard.
void run_script() {
    total_num_get();
    empty_checked(1, "ifdb_liaPBookEntryDelete");
    check(handset_entry_num_get(1), 0, "ifdb_liaPBookEntryDelete");

    entry_add(1, 0);
    entry_data_get(1, 1, 1);
    check(handset_entry_num_get(1), 1, "ifdb_liaPBookEntryAdd");
    entry_add(1, 1);
    entry_data_get(1, 1, 2);
    check(handset_entry_num_get(1), 2, "ifdb_liaPBookEntryAdd");

    entry_update(1, 1, 2);
    entry_copy(1, 2, 1);

    empty_checked(2, "ifdb_liaPBookEntryNumGet");
    check(handset_entry_num_get(2), 0, "ifdb_liaPBookOpen");

    // The sample goes to handset 1, so handset 2 still counts 0 here and the check says so.
    entry_add(1, 2);
    entry_data_get(2, 1, 1);
    check(handset_entry_num_get(2), 1, "ifdb_liaPBookEntryAdd");

    empty_silently(1);
    empty_silently(2);
    for (int s = 0; s < kSamples; ++s) entry_add(1, s);
    letter_search(1, "L");
}

}  // namespace dectlia::selftest

using namespace dectlia;

extern "C" {

DECTLIA_API void lia_TestDBStart(void) {
    const CallLock lock;
    if (selftest::u8_Started != 0) return;
    selftest::u8_Started = 1;
    selftest::run_script();
}

DECTLIA_API void lia_TestTotalNumGet(void) {
    const CallLock lock;
    selftest::total_num_get();
}

DECTLIA_API int lia_TestOpenHandset(int n_Handset) {
    const CallLock lock;
    return selftest::open_handset(n_Handset);
}

DECTLIA_API int lia_TestHandsetEntryNumGet(int n_Handset) {
    const CallLock lock;
    return selftest::handset_entry_num_get(n_Handset);
}

DECTLIA_API void lia_TestEntryDataGet(int n_Handset, int n_First, int n_Last) {
    const CallLock lock;
    selftest::entry_data_get(n_Handset, n_First, n_Last);
}

DECTLIA_API void lia_TestEntryUpdate(int n_Handset, int n_Position, int n_Sample) {
    const CallLock lock;
    selftest::entry_update(n_Handset, n_Position, n_Sample);
}

DECTLIA_API void lia_TestEntryCopy(int n_Handset, int n_Target, int n_EntryId) {
    const CallLock lock;
    selftest::entry_copy(n_Handset, n_Target, n_EntryId);
}

DECTLIA_API void lia_TestEntryDelete(int n_Handset, int n_Position) {
    const CallLock lock;
    selftest::entry_delete(n_Handset, n_Position);
}

DECTLIA_API void lia_TestEntryAdd(int n_Handset, int n_Sample) {
    const CallLock lock;
    selftest::entry_add(n_Handset, n_Sample);
}

DECTLIA_API void lia_TestEntryWithBeginningLetterSearch(int n_Handset, const char *psz_Letter) {
    const CallLock lock;
    selftest::letter_search(n_Handset, psz_Letter);
}

DECTLIA_API void lia_TestDBNumberResult(int n_Value, int n_Expected, const char *psz_Label, int n_Line) {
    const char *label = psz_Label != nullptr ? psz_Label : "";
    if (n_Value == n_Expected)
        diag::trace("++++ %s (%d): %d ++++\n", label, n_Line, n_Value);
    else
        diag::trace("---- %s (%d): %d ----\n", label, n_Line, n_Value);
}

DECTLIA_API void lia_TestDBStringResult(const char *psz_Value, const char *psz_Expected, const char *psz_Label,
                                        int n_Line) {
    const char *value = psz_Value != nullptr ? psz_Value : "";
    const char *expected = psz_Expected != nullptr ? psz_Expected : "";
    const char *label = psz_Label != nullptr ? psz_Label : "";
    if (std::strcmp(value, expected) == 0)
        diag::trace("++++ %s(%d): %s ++++\n", label, n_Line, value);
    else
        diag::trace("---- %s(%d): %s ----\n", label, n_Line, value);
}

DECTLIA_API ListAccessParam *lia_TestPBookEntryCreate(const st_PBEntry *pst_Entry) {
    return selftest::add_request(pst_Entry);
}

DECTLIA_API ListAccessParam *lia_TestPBookUpdateEntryCreate(const st_PBEntry *pst_Entry, int n_Fields) {
    return selftest::update_request(pst_Entry, n_Fields, selftest::kDataSize);
}

DECTLIA_API int _parse_contacts_list(st_PBEntry *pst_Entries, const uint8_t *pu8_Data, int n_Count) {
    return selftest::parse_contacts(pst_Entries, pu8_Data, n_Count);
}

}  // extern "C"
