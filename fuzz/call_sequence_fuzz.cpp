// Sequences of library calls as a DECT stack makes them, decoded from the input: phonebook
// opens, window reads, letter searches, adds, updates (with shares), entry deletes, whole-
// phonebook deletes, copies and shares; caller-list stores, reads and deletes; DECT device
// edits; resets and counts. Each input starts from the same small installation. After every
// call the fuzzer checks what the public header promises, by plain SQL beside the library:
//   - the file is intact (integrity_check) and the callback result byte is back at 0;
//   - access rights name handsets 1..8 only, each once;
//   - a call that reports failure changed nothing, and a read changed nothing (a caller-list
//     read only marks the calls of its list as read);
//   - a handset's phonebook edit touches only entries in that handset's list;
//   - counts equal a count by plain SQL;
//   - a handset's view holds, right after a read of its entries, the ids at their positions,
//     and between reads only ids that read showed;
//   - every read writes within the buffer the header asks for (exact allocations).
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dectlia.h"
#include "fuzz_util.hpp"
#include "ifdb_lia_pbook.hpp"
#include "fuzz_db.hpp"

namespace {

std::string g_path;
std::string g_template;  // the bytes of the installation every input starts from

constexpr int kMaxCalls = 48;

// ---- plain SQL beside the library ------------------------------------------------------------

long long query_int(const std::string &sql) {
    sqlite3_stmt *stmt = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(pdb_mgnt, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

std::vector<std::vector<std::string>> query_rows(const std::string &sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt *stmt = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(pdb_mgnt, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            row.emplace_back(text != nullptr
                                 ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)))
                                 : std::string("\x01NULL"));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The rows of the tables the calls write, by id.
struct Snapshot {
    std::map<long long, std::vector<std::string>> pbook, clist, dectdev;
    bool operator==(const Snapshot &) const = default;
};

std::map<long long, std::vector<std::string>> rows_by_id(const char *table) {
    std::map<long long, std::vector<std::string>> out;
    for (auto &row : query_rows(std::string("SELECT * FROM ") + table)) out[std::atoll(row[0].c_str())] = row;
    return out;
}

Snapshot snapshot() { return {rows_by_id("tbl_pbook"), rows_by_id("tbl_clist"), rows_by_id("tbl_dectdev")}; }

enum { kAccRights = 6 };  // column of tbl_pbook

bool holds(const std::vector<std::string> &pbook_row, int handset) {
    return pbook_row[kAccRights].find(static_cast<char>('0' + handset)) != std::string::npos;
}

// The ids of a handset's list in its order, as the header states it.
std::vector<long long> list_of(int handset) {
    std::vector<long long> ids;
    for (auto &row : query_rows("SELECT ID FROM tbl_pbook WHERE instr(ACCRIGHTS, '" + std::to_string(handset) +
                                "') > 0 ORDER BY LNAME COLLATE NOCASE, FNAME, ID"))
        ids.push_back(std::atoll(row[0].c_str()));
    return ids;
}

// Every phonebook row that differs between the snapshots (added, removed or changed) was in the
// handset's list before (`added` may be allowed separately).
bool touches_only_own(const Snapshot &before, const Snapshot &after, int handset) {
    for (const auto &[id, row] : before.pbook) {
        auto it = after.pbook.find(id);
        if ((it == after.pbook.end() || it->second != row) && !holds(row, handset)) return false;
    }
    for (const auto &[id, row] : after.pbook)
        if (before.pbook.count(id) == 0) return false;
    return before.clist == after.clist && before.dectdev == after.dectdev;
}

// ---- the input -------------------------------------------------------------------------------

class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : at_(data), end_(data + size) {}
    bool done() const { return at_ >= end_; }
    std::uint8_t byte() { return at_ < end_ ? *at_++ : 0; }
    int handset() { return byte() % 10; }  // 0 and 9 lie outside 1..8
    // A text of up to `max` bytes without a zero byte.
    std::string text(std::size_t max) {
        std::string t(byte() % (max + 1), 'x');
        for (char &c : t) {
            const std::uint8_t b = byte();
            c = b != 0 ? static_cast<char>(b) : 'A';
        }
        return t;
    }
    // A request record [id][text][0x00]... 0x00 in an allocation of exactly its size.
    fuzz::Area record() {
        static constexpr std::uint8_t kIds[] = {19, 20, 21, 23, 24, 46, 47, 35};
        std::string r;
        for (int n = byte() % 5; n > 0; --n) {
            const std::uint8_t pick = byte();
            r += static_cast<char>(pick % 9 < 8 ? kIds[pick % 9] : byte() | 1);
            r += text(pick & 0x80 ? 40 : 12);
            r += '\0';
        }
        r += '\0';
        return fuzz::Area(reinterpret_cast<const std::uint8_t *>(r.data()), r.size());
    }

private:
    const std::uint8_t *at_, *end_;
};

// ---- the views -------------------------------------------------------------------------------

std::array<std::set<int>, 8> g_shown;  // per handset: the ids its last read put in its view

std::set<int> view_ids(int handset) {
    std::set<int> ids;
    const LiaCashView &v = st_liaCashView[handset - 1];
    for (int p = v.u8_Start; v.u8_Start != 0 && p <= v.u8_End && p - v.u8_Start < LIA_CASH_VIEW_SLOTS; ++p)
        if (v.u8_EntryIndex[p - v.u8_Start] != 0) ids.insert(v.u8_EntryIndex[p - v.u8_Start]);
    return ids;
}

// Right after a read that succeeded: each slot holds the id at its position.
void check_view_exact(int handset) {
    const LiaCashView &v = st_liaCashView[handset - 1];
    const std::vector<long long> list = list_of(handset);
    if (v.u8_Start != 0) {
        FUZZ_CHECK(v.u8_End >= v.u8_Start && v.u8_End - v.u8_Start < LIA_CASH_VIEW_SLOTS);
        for (int p = v.u8_Start; p <= v.u8_End; ++p) {
            const int id = v.u8_EntryIndex[p - v.u8_Start];
            if (id == 0) continue;  // an id above 255 is not cached
            FUZZ_CHECK(static_cast<std::size_t>(p) <= list.size() && list[static_cast<std::size_t>(p - 1)] == id);
        }
    }
    g_shown[static_cast<std::size_t>(handset - 1)] = view_ids(handset);
}

// ---- the calls -------------------------------------------------------------------------------

bool valid(int handset) { return handset >= 1 && handset <= 8; }

// What a call reported, for the checks that follow it.
struct Report {
    enum Kind { Read, Edit, Other } kind = Other;
    int handset = 0;      // Edit: the handset whose list the edit addresses
    bool failed = false;  // the call reported failure
    bool added = false;   // Edit: the call reported an added entry
};

Report phonebook_read(Input &in, bool search) {
    const int h = in.handset();
    ListAccessParam p{};
    if (search) {
        p.u8_FieldId = in.byte() % 8 != 0 ? 23 : 24;
        p.sz_SearchText[0] = static_cast<char>(in.byte());
    } else {
        p.u8_StartIndex = static_cast<std::uint8_t>(in.byte() % 12);
        const std::uint8_t b = in.byte();
        p.u8_EndIndex = static_cast<std::uint8_t>(b & 0x80 ? in.byte() : p.u8_StartIndex + b % 9 - 1);
    }
    // The room the header asks for: 106 bytes per position of the window, 742 for a search.
    const int positions = p.u8_EndIndex >= p.u8_StartIndex ? p.u8_EndIndex - p.u8_StartIndex + 1 : 0;
    fuzz::Area buffer(search ? 742 : static_cast<std::size_t>(106 * positions));
    p.pu8_Data = buffer.u8();
    const std::set<int> before = valid(h) ? view_ids(h) : std::set<int>{};
    const int result = search ? ifdb_liaPBookEntryBeginningWithLetterSearch(h, &p) : ifdb_liaPBookEntryGet(h, &p);
    FUZZ_CHECK(p.u16_DataLen <= buffer.size());
    if (!valid(h)) return {Report::Read};
    if (result == 1 && list_of(h).empty()) {
        // A handset without entries: the read leaves the view as it was.
        FUZZ_CHECK(view_ids(h) == before && p.u8_EntryNum == 0);
    } else if (result == 1) {
        check_view_exact(h);
        if (!search) {
            const long long n = static_cast<long long>(list_of(h).size());
            const long long last = std::min<long long>(p.u8_EndIndex, n);
            const long long expected = p.u8_StartIndex >= 1 && last >= p.u8_StartIndex ? last - p.u8_StartIndex + 1 : 0;
            FUZZ_CHECK(p.u8_EntryNum == (expected & 0xFF));
        }
    } else {
        // A read that failed leaves the view as it was or empties it.
        const std::set<int> now = view_ids(h);
        FUZZ_CHECK(now.empty() || now == before);
        if (now.empty()) g_shown[static_cast<std::size_t>(h - 1)].clear();
    }
    return {Report::Read};
}

Report phonebook_edit(Input &in, std::uint8_t which) {
    const int h = in.handset();
    ListAccessParam p{};
    p.u8_Result = 0xEE;  // a call that does not write it reports nothing
    switch (which % 6) {
        case 0: {
            fuzz::Area r = in.record();
            p.pu8_Data = r.u8();
            ifdb_liaPBookEntryAdd(h, &p);
            return {Report::Edit, h, p.u8_Result != 1, p.u8_Result == 1};
        }
        case 1: {
            p.u8_Position = static_cast<std::uint8_t>(in.byte() % 12);
            fuzz::Area r = in.record();
            p.pu8_Data = r.u8();
            const int result = ifdb_liaPBookEntryUpdate(h, &p);
            FUZZ_CHECK(p.u8_Result == 0xEE || p.u8_Result == result);
            return {Report::Edit, h, result != 1};
        }
        case 2: return {Report::Edit, h, ifdb_liaPBookEntryDelete(h, in.byte() % 12) != 1};
        case 3: return {Report::Edit, h, ifdb_liaPBookDelete(h) != 1};
        default: {
            fuzz::Area r = in.record();
            p.pu8_Data = r.u8();
            if (which % 6 == 4)
                ifdb_liaPBookCopy(h, &p);
            else
                ifdb_liaPBookUpdate(h, &p);
            return {Report::Edit, h, p.u8_Result == 0};
        }
    }
}

Report caller_list(Input &in, std::uint8_t which) {
    switch (which % 3) {
        case 0: {
            st_liaCallerListEntry e{};
            const std::uint8_t v = in.byte();
            e.u8_Validity = v % 4 == 0 ? '0' : v % 4 == 1 ? '1' : v % 4 == 2 ? v : '0';
            e.u32_Type = in.byte() % 6;
            const std::string device = in.text(44);
            std::memcpy(e.sz_Device, device.data(), device.size());  // 44 bytes: not terminated
            const std::string caller = in.text(20);
            fuzz::Area number =
                fuzz::text_of(reinterpret_cast<const std::uint8_t *>(caller.c_str()), caller.size() + 1);
            e.psz_CallerId = number.chars();
            for (int i = 0; i < 4; ++i) e.u32_Date = e.u32_Date << 8 | in.byte();
            const long long calls = query_int("SELECT count(*) FROM tbl_clist");
            const int result = ifdb_liaAddCallerListEntry(&e);
            if (result == 1) FUZZ_CHECK(query_int("SELECT count(*) FROM tbl_clist") == calls + 1);
            return {Report::Other, 0, result != 1};
        }
        case 1: {
            static int (*const kReads[])(int, int, int, uint8_t *, int, int *) = {
                ifdb_liaAllCallslistReadByIndex, ifdb_liaMissedCallslistReadByIndex,
                ifdb_liaOutgoingCallslistReadByIndex, ifdb_liaAcceptedCallslistReadByIndex,
                ifdb_liaMissedDoorCallslistReadByIndex};
            const int list = in.byte() % 5;
            const int first = in.byte() % 6 - 1;
            const int last = first + in.byte() % 6 - 1;
            fuzz::Area buffer(static_cast<std::size_t>(std::max(0, last - first + 1)) * IFDB_CLIST_RECORD_MAX);
            const Snapshot before = snapshot();
            int count = -1;
            const int written = kReads[list](1, first, last, buffer.u8(), 0, &count);
            FUZZ_CHECK(written >= 0 && static_cast<std::size_t>(written) <= buffer.size());
            const std::string where = list == 0 ? "" : " WHERE TYPE=" + std::to_string(list);
            FUZZ_CHECK(count == query_int("SELECT count(*) FROM tbl_clist" + where));
            // Only the calls of the list may have been marked as read.
            const Snapshot after = snapshot();
            FUZZ_CHECK(after.pbook == before.pbook && after.dectdev == before.dectdev);
            FUZZ_CHECK(after.clist.size() == before.clist.size());
            enum { kValidity = 4, kType = 5 };
            for (const auto &[id, row] : before.clist) {
                auto marked = row;
                marked[kValidity] = "1";
                const auto &now = after.clist.at(id);
                FUZZ_CHECK(now == row || (now == marked && (list == 0 || row[kType] == std::to_string(list))));
            }
            return {Report::Other, 0, false};
        }
        default: {
            static const int kTypes[] = {1, 2, 3, 4, CLIST_DELETE_ALL, 7};
            const int type = kTypes[in.byte() % 6];
            const std::uint8_t b = in.byte();
            const int result =
                b & 0x80 ? ifdb_liaDeleteCallerListAll(type) : ifdb_liaDeleteCallerListEntry(b % 8, type);
            // Every delete renumbers the calls 1..N.
            if (result == 1)
                FUZZ_CHECK(query_int("SELECT count(*) FROM tbl_clist") ==
                           query_int("SELECT max(0, ifnull(max(ID), 0)) FROM tbl_clist"));
            return {Report::Other, 0, result != 1};
        }
    }
}

Report device(Input &in, std::uint8_t which) {
    const int id = in.byte() % 8;
    switch (which % 6) {
        case 0: {
            const std::string ipei = in.text(12);
            const int type = in.byte(), model = in.byte();
            return {Report::Other, 0, ifdb_liaAddDectDevEntry(id, ipei.c_str(), type, model) != 0};
        }
        case 1: {
            static const int kFields[] = {32, 33, 34, 35};
            const int field = kFields[in.byte() % 4];
            return {Report::Other, 0, ifdb_liaUpdateDectDevEntry(id, field, in.text(24).c_str()) != 0};
        }
        case 2: return {Report::Other, 0, ifdb_liaDeleteDectDevEntry(id) != 1};
        case 3: return {Report::Other, 0, ifdb_liaDectDevStatusSet(id, in.byte() % 3) != 0};
        case 4: return {Report::Other, 0, ifdb_liaDectDevStatusSetAll(in.byte() % 3) != 0};
        default: return {Report::Other, 0, ifdb_liaDeleteDectDevEntryZombies() != 1};
    }
}

Report reset(Input &in) {
    switch (in.byte() % 3) {
        case 0:
            ifdb_liaResetPhonebooks();
            FUZZ_CHECK(query_int("SELECT count(*) FROM tbl_pbook") == 0);
            break;
        case 1:
            ifdb_liaResetCallerlist();
            FUZZ_CHECK(query_int("SELECT count(*) FROM tbl_clist") == 0);
            break;
        default:
            ifdb_liaResetDECTDevicelist();
            FUZZ_CHECK(query_int("SELECT count(*) FROM tbl_dectdev") == 0);
            break;
    }
    return {};
}

Report counts(Input &in) {
    const int h = in.handset();
    std::uint8_t n = 0xEE;
    const int ok = ifdb_liaPBookEntryNumGet(h, &n);
    if (valid(h)) {
        FUZZ_CHECK(ok == 1 && n == (list_of(h).size() & 0xFF));
    } else {
        FUZZ_CHECK(ok == 0);
    }
    static const char *const kWhere[] = {"", " WHERE TYPE=1", " WHERE TYPE=2", " WHERE TYPE=3", " WHERE TYPE=4"};
    for (unsigned list = 1; list <= 4; ++list)
        FUZZ_CHECK(ifdb_liaCListNumGet(list) ==
                   query_int(std::string("SELECT count(*) FROM tbl_clist") + kWhere[list]));
    FUZZ_CHECK(ifdb_liaCListNumGet(CLIST_LIST_ALL) == query_int("SELECT count(*) FROM tbl_clist"));
    FUZZ_CHECK(ifdb_liaDectDevEntryNumOf() == query_int("SELECT count(*) FROM tbl_dectdev"));
    const int rows = static_cast<int>(query_int("SELECT count(*) FROM tbl_dectdev"));
    fuzz::Area names(static_cast<std::size_t>(rows + 1) * IFDB_INAMES_RECORD_MAX);
    int seen = -1;
    const int written = ifdb_liaInternalNameslistReadByIndex(h, 1, rows + 1, names.u8(), 0, &seen, 0);
    FUZZ_CHECK(seen == rows && written >= 0 && static_cast<std::size_t>(written) <= names.size());
    return {Report::Read};
}

Report call(Input &in) {
    const std::uint8_t op = in.byte();
    switch (op % 8) {
        case 0: {
            const int h = in.handset();
            std::uint8_t n = 0;
            ifdb_liaPBookOpen(h, &n);
            if (valid(h)) {
                FUZZ_CHECK(view_ids(h).empty() && st_liaCashView[h - 1].u8_Mode == CASH_VIEW_REFILL);
                g_shown[static_cast<std::size_t>(h - 1)].clear();
            }
            return {Report::Read};
        }
        case 1: return phonebook_read(in, false);
        case 2: return phonebook_read(in, true);
        case 3: return phonebook_edit(in, op >> 3);
        case 4: return caller_list(in, op >> 3);
        case 5: return device(in, op >> 3);
        case 6: return op & 0x80 ? reset(in) : phonebook_edit(in, op >> 3);
        default: return counts(in);
    }
}

void check_always() {
    FUZZ_CHECK(query_rows("PRAGMA integrity_check") == (std::vector<std::vector<std::string>>{{"ok"}}));
    FUZZ_CHECK(_ifdb_SqlCallbackRetValueGet() == 0);
    FUZZ_CHECK(sqlite3_get_autocommit(pdb_mgnt) != 0);
    for (auto &row : query_rows("SELECT ACCRIGHTS FROM tbl_pbook")) {
        std::set<char> seen;
        for (const char c : row[0]) FUZZ_CHECK(c >= '1' && c <= '8' && seen.insert(c).second);
    }
    // Between reads a view holds only ids its last read showed.
    for (int h = 1; h <= 8; ++h)
        for (const int id : view_ids(h)) FUZZ_CHECK(g_shown[static_cast<std::size_t>(h - 1)].count(id) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_path = fuzz::make_database("INSERT INTO tbl_pbook VALUES(1,'Meyer','Eva','0301234','','0171','12',NULL);"
                                 "INSERT INTO tbl_pbook VALUES(2,'adler','Jan','','0401','','1',NULL);"
                                 "INSERT INTO tbl_pbook VALUES(3,'Zander','','','','','2',NULL);"
                                 "INSERT INTO tbl_pbook VALUES(4,'Bauer','Max','','','','123',NULL);"
                                 "INSERT INTO tbl_pbook VALUES(5,'Meyer','Eva','','','','8',NULL);"
                                 "INSERT INTO tbl_clist VALUES(1,'1700000100','0301234','HS1',0,1);"
                                 "INSERT INTO tbl_clist VALUES(2,'1700000200','0401','HS2',1,2);"
                                 "INSERT INTO tbl_clist VALUES(3,'1700000300','f5','dontcare',0,4);"
                                 "INSERT INTO tbl_dectdev VALUES(1,'1','0011223344',1,'Mobilteil 1',1,1);"
                                 "INSERT INTO tbl_dectdev VALUES(2,'2','00AABBCCDD',2,'Küche',0,1);"
                                 "INSERT INTO tbl_inhomedev VALUES(1,'f5','DOOR','Hoftor','11','yes','yes','no');");
    std::ifstream in(g_path, std::ios::binary);
    g_template.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    FUZZ_CHECK(!g_template.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(g_template.data(), static_cast<std::streamsize>(g_template.size()));
    }
    unlink((g_path + "-journal").c_str());
    FUZZ_CHECK(ifdb_liaInitialize(g_path.c_str()) == 0);
    // Syncing changes nothing the checks see; without it a run makes many more calls.
    FUZZ_CHECK(sqlite3_exec(pdb_mgnt, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) == SQLITE_OK);
    dectlia::pbook::reset_state();
    std::memset(st_liaCashView, 0, sizeof st_liaCashView);
    pst_CurCashView = nullptr;
    for (auto &shown : g_shown) shown.clear();

    Input in(data, size);
    for (int n = 0; n < kMaxCalls && !in.done(); ++n) {
        const Snapshot before = snapshot();
        const Report report = call(in);
        const Snapshot after = snapshot();
        // Reads change no rows (the caller-list read checks its marks itself); a call that
        // reports failure changes nothing, and so does a phonebook call for a handset outside 1..8.
        if (report.kind == Report::Read || report.failed) FUZZ_CHECK(after == before);
        if (report.kind == Report::Edit && !valid(report.handset)) FUZZ_CHECK(after == before);
        if (report.kind == Report::Edit && !report.failed && valid(report.handset)) {
            if (report.added) {
                // One entry more, in the adding handset's list alone; the others as they were.
                FUZZ_CHECK(after.pbook.size() == before.pbook.size() + 1);
                for (const auto &[id, row] : after.pbook) {
                    auto old = before.pbook.find(id);
                    FUZZ_CHECK(old != before.pbook.end() ? old->second == row
                                                         : row[kAccRights] == std::to_string(report.handset));
                }
            } else {
                FUZZ_CHECK(touches_only_own(before, after, report.handset));
            }
        }
        check_always();
    }
    ifdb_liaDestroy();
    return 0;
}
