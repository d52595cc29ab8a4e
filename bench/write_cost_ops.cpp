// write_cost_ops.cpp - the operations of the write-cost table, each run on a fresh management
// database through a counting VFS with a commit hook on the library's connection.
//
// The VFS passes every call on to the platform's default one and counts xSync; it is the
// default VFS only while the library's connection is open for one measurement.
#include "write_cost.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>

#include "bench_db.hpp"
#include "dectlia.h"
#include "temp_db.hpp"
#include "vfs_shim.hpp"

namespace dectlia::write_cost {
namespace {

// ---- the counting VFS ----------------------------------------------------------------------

int g_syncs = 0;
// These counters are globals because the VFS methods and the commit hook are plain functions that
// SQLite calls without an object of this file. measure() zeroes all three just before the call and
// copies them right after it, so two measurements must not overlap.
int g_commits = 0;
int g_pages = 0;

// Counts every sync of a file and of a folder (a deletion that syncs its folder), and every
// write to a database file (one page each).
struct CountingHooks : vfs_shim::Forward {
    // It does not look at which file is synced, so the database and its journal count alike. The
    // count goes up before the call is passed on, so a sync that fails is counted too.
    static int xSync(sqlite3_file *f, int flags) {
        ++g_syncs;
        return Forward::xSync(f, flags);
    }
    static int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
        // The id was set by opened(): a journal has 0 and its writes are passed on without being
        // counted.
        if (vfs_shim::file_of(f)->id != 0) ++g_pages;
        return Forward::xWrite(f, buf, n, off);
    }
    // SQLite says in the open flags what a file is for. A journal is opened with a flag of its
    // own, so the test leaves it at id 0.
    static void opened(vfs_shim::File *file, sqlite3_filename, int flags, int) {
        file->id = (flags & SQLITE_OPEN_MAIN_DB) != 0 ? 1 : 0;
    }
    // With sync_dir set, the real VFS syncs the folder inside its own xDelete. That sync does not
    // come through xSync above, so it has to be counted here.
    static int xDelete(sqlite3_vfs *vfs, const char *name, int sync_dir) {
        if (sync_dir) ++g_syncs;
        return Forward::xDelete(vfs, name, sync_dir);
    }
};

// Makes the counting VFS the default one for its lifetime, over the default of before.
class CountingVfs {
public:
    // The default VFS must be looked up before the new one is registered: afterwards the same
    // lookup would return the counting VFS itself, and there would be nothing to forward to or to
    // restore.
    CountingVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = vfs_shim::make<CountingHooks>(real_, "dectlia-write-cost");
        registered_ = sqlite3_vfs_register(&vfs_, 1) == SQLITE_OK;
    }
    // The former default is registered as default again first. Unregistering the default VFS would
    // leave SQLite to pick any other as the new default. Registering a VFS that is already known
    // is allowed and only changes its rank. Connections opened through the counting VFS must be
    // closed by now, as its memory goes with this object.
    ~CountingVfs() {
        if (!registered_) return;
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
    }
    // SQLite keeps the address of vfs_ in its list, so the object has to stay where it was built;
    // a copy would also unregister on its own.
    CountingVfs(const CountingVfs &) = delete;
    CountingVfs &operator=(const CountingVfs &) = delete;
    bool ok() const { return registered_; }

private:
    // Borrowed from SQLite, not freed here.
    sqlite3_vfs *real_ = nullptr;
    sqlite3_vfs vfs_{};
    bool registered_ = false;
};

// SQLite calls this as a transaction is about to commit, and a result other than zero would turn
// the commit into a rollback.
int count_commit(void *) {
    ++g_commits;
    return 0;  // the commit goes ahead
}

// ---- a fresh database -------------------------------------------------------------------------

using bench::Quiet;

// A small installation: DECT devices, in-home devices with doors, a phonebook of five entries
// that handsets 1 to 3 share, calls of every type (new and read), app slots and accounts.
constexpr const char *kRows =
    "INSERT INTO tbl_dectdev VALUES(1,'11','0011223344',1,'Mobilteil 1',1,1);"
    "INSERT INTO tbl_dectdev VALUES(2,'12','00AABBCCDD',2,'Küche',0,1);"
    "INSERT INTO tbl_dectdev VALUES(3,'13','0102030405',1,'Büro',1,2);"
    "INSERT INTO tbl_inhomedev VALUES(NULL,'f5','DOOR','Hoftor','d5','yes','yes','yes');"
    "INSERT INTO tbl_inhomedev VALUES(NULL,'f6','DOOR','Garage','d6','yes','yes','no');"
    "INSERT INTO tbl_inhomedev VALUES(NULL,'f7','PHONE','Werkstatt','d7','yes','yes','no');"
    "INSERT INTO tbl_inhomedev VALUES(NULL,'f8','SWITCH','Pumpe','**303','yes','yes','no');"
    "INSERT INTO tbl_inhomedev VALUES(NULL,'f9','LASTDOOR','Keller','**302','yes','yes','no');"
    "INSERT INTO tbl_pbook VALUES(NULL,'Meyer','Eva','0301234','','','1',NULL);"
    "INSERT INTO tbl_pbook VALUES(NULL,'Adler','Jan','','0401234','','12',NULL);"
    "INSERT INTO tbl_pbook VALUES(NULL,'Zander','Ute','','','0171234','2',NULL);"
    "INSERT INTO tbl_pbook VALUES(NULL,'Bauer','Max','0309999','','','123',NULL);"
    "INSERT INTO tbl_pbook VALUES(NULL,'Kurz','Ida','0305555','','','13',NULL);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000100','0301234','HS1',0,1);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000200','0401234','HS1',1,1);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000300','0171234','HS2',0,1);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000400','0309999','HS1',0,2);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000500','0305555','HS1',1,2);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000600','0301234','HS2',0,3);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000700','0309999','HS1',0,3);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000800','f5','dontcare',0,4);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700000900','f6','Garage',0,4);"
    "INSERT INTO tbl_clist VALUES(NULL,'1700001000','0307777','HS1',0,5);"
    "INSERT INTO tbl_appdev VALUES(NULL,'pw1','n1','k1','app_1',1,'sip:1',NULL);"
    "INSERT INTO tbl_appdev VALUES(NULL,'pw2','n2','k2','app_2',0,'sip:2',NULL);"
    "INSERT INTO tbl_user VALUES(NULL,'admin','old-admin',255,'123456789');"
    "INSERT INTO tbl_user VALUES(NULL,'guest','old-guest',1,'1');";

// ---- the operations ---------------------------------------------------------------------------

using Call = std::function<void()>;

// One row of the table. measure() runs `prepare`, when there is one, before it starts counting,
// and then counts `run` alone. `changes_rows` is only carried into the Cost: at_minimum() judges
// by the rows that were really changed. For a caller-list read, `text` must equal its name in
// kCallReads, since shown() looks it up there.
struct Operation {
    const char *text;
    bool changes_rows;
    Call run;
    Call prepare = {};  // calls that bring the state the operation starts from
};

// Room for any record or list that an operation below writes.
std::uint8_t g_buffer[64 * 1024];

using ClistRead = int (*)(int, int, int, uint8_t *, int, int *);

// The run and the prepare of a caller-list case both come through here with the same arguments, so
// the second read asks for exactly what the first one did.
void read_calls(ClistRead read) {
    int count = 0;
    read(1, 1, 5, g_buffer, 0, &count);
}

// A phonebook request or result record over `data`.
ListAccessParam request_of(const char *data, std::size_t size, std::uint8_t position) {
    // Static, because the returned parameter points into it after this function has returned. Each
    // new request overwrites the one before, so only the latest may be in use.
    static std::uint8_t record[256];
    // A record longer than 256 bytes is cut, and would lose its closing zero with the rest.
    std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    ListAccessParam param{};
    param.u8_Position = position;
    param.pu8_Data = record;
    return param;
}
// Taking the array by reference keeps its full size, zeros inside included, where strlen would
// stop after the first field. For example, "\x2E" "4\0" gives N = 4: the field id, the digit, the
// zero that ends the field and the literal's own.
template <std::size_t N>
ListAccessParam request(const char (&data)[N], std::uint8_t position = 0) {
    return request_of(data, N, position);  // the literal's own zero closes the record
}

// Handset 1 opens its phonebook and reads its first window, as it does before an edit.
void open_phonebook() {
    // The count is asked for only because the call returns it; nothing here reads it.
    std::uint8_t count = 0;
    ifdb_liaPBookOpen(1, &count);
    ListAccessParam param{};
    // Positions 1 to 7 take in all of handset 1's entries in the fixture: four of the five rows
    // have a 1 in their access rights.
    param.u8_StartIndex = 1;
    param.u8_EndIndex = 7;
    param.pu8_Data = g_buffer;
    ifdb_liaPBookEntryGet(1, &param);
}

// The last argument makes setenv replace a value that is already set, so the call sees these two
// whatever the environment held.
void set_passwords() {
    setenv("DECTLIA_ADMIN_PASSWORD", "admin-pass", 1);
    setenv("DECTLIA_USER_PASSWORD", "user-pass", 1);
}

// The name and the function stay together, so that a row's text cannot drift from the call it
// measures.
struct CallRead {
    const char *text;
    ClistRead read;
};
// Read in two places: operations() makes two cases out of each row, and shown() uses the names to
// tell which operations need their case added. A new row here is enough for both.
constexpr CallRead kCallReads[] = {
    {"ifdb_liaAllCallslistReadByIndex", ifdb_liaAllCallslistReadByIndex},
    {"ifdb_liaMissedCallslistReadByIndex", ifdb_liaMissedCallslistReadByIndex},
    {"ifdb_liaOutgoingCallslistReadByIndex", ifdb_liaOutgoingCallslistReadByIndex},
    {"ifdb_liaAcceptedCallslistReadByIndex", ifdb_liaAcceptedCallslistReadByIndex},
    {"ifdb_liaMissedDoorCallslistReadByIndex", ifdb_liaMissedDoorCallslistReadByIndex},
};

// The order of the pushes is the order of the table. It has no effect on the figures, because
// measure() gives each operation a database of its own.
std::vector<Operation> operations() {
    std::vector<Operation> ops;
    // Caller lists.
    ops.push_back({"ifdb_liaAddCallerListEntry", true, [] {
                       st_liaCallerListEntry entry{};
                       entry.u8_Validity = '0';
                       entry.u32_Type = CLIST_TYPE_MISSED;
                       std::strcpy(entry.sz_Device, "HS1");
                       entry.psz_CallerId = "0308888";
                       // Later than the newest call of the fixture (1700001000), so the stored
                       // call becomes the newest one.
                       entry.u32_Date = 1700002000u;
                       ifdb_liaAddCallerListEntry(&entry);
                   }});
    // Position 2 counts from the newest call. In the fixture that is the call of 1700000900, the
    // ninth of ten rows, so the tenth is left above a gap and has to move down to 9.
    ops.push_back({"ifdb_liaDeleteCallerListEntry (renumbers)", true,
                   [] { ifdb_liaDeleteCallerListEntry(2, CLIST_DELETE_ALL); }});
    ops.push_back({"ifdb_liaDeleteCallerListAll, one list (renumbers)", true,
                   [] { ifdb_liaDeleteCallerListAll(CLIST_TYPE_MISSED); }});
    // Unlike the case above, no call is left afterwards, so there is nothing to renumber.
    ops.push_back(
        {"ifdb_liaDeleteCallerListAll, all calls", true, [] { ifdb_liaDeleteCallerListAll(CLIST_DELETE_ALL); }});
    // The gap is made with plain SQL in `prepare`, whose own commit must not count. With ID 3
    // gone, the seven calls 4 to 10 stand above the gap.
    ops.push_back({"_ifdb_liaCallerlistReorganize, a gap", true, [] { _ifdb_liaCallerlistReorganize(); },
                   [] { sqlite3_exec(pdb_mgnt, "DELETE FROM tbl_clist WHERE ID = 3", nullptr, nullptr, nullptr); }});
    // The fixture's calls are numbered 1 to 10 without a break, so there is nothing to write.
    ops.push_back({"_ifdb_liaCallerlistReorganize, no gap", false, [] { _ifdb_liaCallerlistReorganize(); }});
    ops.push_back({"ifdb_liaResetCallerlist", true, ifdb_liaResetCallerlist});
    // Each read is measured twice under the same text. The first case meets the calls as the
    // fixture has them, some still new, and is expected to write. The second has done the same
    // read in `prepare`, so the counted one should find nothing left to change. shown() tells the
    // two apart by whether `prepare` is set.
    for (const CallRead &r : kCallReads) {
        ops.push_back({r.text, true, [read = r.read] { read_calls(read); }});
        ops.push_back({r.text, false, [read = r.read] { read_calls(read); }, [read = r.read] { read_calls(read); }});
    }
    // Phonebook.
    ops.push_back({"ifdb_liaPBookEntryAdd", true, [] {
                       // The literal is split after \x18 because a hex escape takes in every hex
                       // digit that follows it: "\x18Eva" would read the E as part of the number.
                       // The W of Weber is no hex digit, so \x17 needs no split.
                       ListAccessParam p = request("\x17Weber\0\x18"
                                                   "Eva\0");
                       ifdb_liaPBookEntryAdd(1, &p);
                   }});
    // The request names its entry by position 1 in the window the handset was shown, so the
    // phonebook has to be opened and read first. That is left to `prepare` to keep it out of the
    // figures.
    ops.push_back({"ifdb_liaPBookEntryUpdate", true,
                   [] {
                       ListAccessParam p = request("\x17"
                                                   "Adler-Neu\0",
                                                   1);
                       ifdb_liaPBookEntryUpdate(1, &p);
                   },
                   open_phonebook});
    ops.push_back({"ifdb_liaPBookEntryUpdate, share", true,
                   [] {
                       ListAccessParam p = request("\x2F"
                                                   "4\0",
                                                   1);
                       ifdb_liaPBookEntryUpdate(1, &p);
                   },
                   open_phonebook});
    ops.push_back(
        {"ifdb_liaPBookEntryDelete, shared entry", true, [] { ifdb_liaPBookEntryDelete(1, 1); }, open_phonebook});
    ops.push_back(
        {"ifdb_liaPBookEntryDelete, own entry", true, [] { ifdb_liaPBookEntryDelete(1, 3); }, open_phonebook});
    ops.push_back({"ifdb_liaPBookDelete", true, [] { ifdb_liaPBookDelete(1); }, open_phonebook});
    // No entry of the fixture has a 4, 5, 6 or 7 in its access rights. This case and the three
    // after it therefore each name a handset that is new to the entries, and the call has
    // something to write.
    ops.push_back({"ifdb_liaPBookCopy", true, [] {
                       ListAccessParam p = request("\x2E"
                                                   "4\0");
                       ifdb_liaPBookCopy(1, &p);
                   }});
    ops.push_back({"ifdb_liaPBookUpdate", true, [] {
                       ListAccessParam p = request("\x2E"
                                                   "5\0");
                       ifdb_liaPBookUpdate(1, &p);
                   }});
    ops.push_back({"_ifdb_PBookAccessRightUpdate", true, [] { _ifdb_PBookAccessRightUpdate(1, "6"); }});
    ops.push_back({"_ifdb_PBookEntryCopy", true, [] { _ifdb_PBookEntryCopy(1, "7", 1); }});
    ops.push_back({"_ifdb_liaAccessRightRemove", true, [] { _ifdb_liaAccessRightRemove(1, 2); }});
    ops.push_back({"ifdb_liaResetPhonebooks", true, ifdb_liaResetPhonebooks});
    // DECT devices.
    ops.push_back({"ifdb_liaAddDectDevEntry", true, [] { ifdb_liaAddDectDevEntry(4, "0A0B0C0D0E", 1, 1); }});
    ops.push_back({"ifdb_liaUpdateDectDevEntry", true, [] { ifdb_liaUpdateDectDevEntry(1, 32, "Diele"); }});
    ops.push_back({"ifdb_liaDectDevStatusSet", true, [] { ifdb_liaDectDevStatusSet(1, 0); }});
    ops.push_back({"ifdb_liaDectDevStatusSetAll", true, [] { ifdb_liaDectDevStatusSetAll(0); }});
    ops.push_back({"ifdb_liaDeleteDectDevEntry", true, [] { ifdb_liaDeleteDectDevEntry(3); }});
    ops.push_back({"ifdb_liaDeleteDectDevEntryZombies", true, [] { ifdb_liaDeleteDectDevEntryZombies(); }});
    ops.push_back({"ifdb_liaResetDECTDevicelist", true, ifdb_liaResetDECTDevicelist});
    // In-home devices, apps and accounts.
    ops.push_back({"ifdb_liaResetInhomeDevicelist", true, ifdb_liaResetInhomeDevicelist});
    ops.push_back({"ifdb_liaAppdevNonceSet", true, [] { ifdb_liaAppdevNonceSet(1, "n9"); }});
    ops.push_back({"ifdb_liaAppdevSessionKeySet", true, [] { ifdb_liaAppdevSessionKeySet(1, "k9"); }});
    ops.push_back({"ifdb_liaResetAppUserlist", true, ifdb_liaResetAppUserlist});
    ops.push_back({"ifdb_liaResetUserlist", true, [] {
                       // Setting the variables touches no database file, so it can stand inside
                       // the counted call. Both are removed again afterwards, so later operations
                       // run without them.
                       set_passwords();
                       ifdb_liaResetUserlist();
                       unsetenv("DECTLIA_ADMIN_PASSWORD");
                       unsetenv("DECTLIA_USER_PASSWORD");
                   }});

    // Reads and counts: none may write.
    const std::pair<const char *, Call> reads[] = {
        {"ifdb_liaCallerListEntryNumGet", [] { ifdb_liaCallerListEntryNumGet(CLIST_LIST_NEW_MISSED); }},
        {"ifdb_liaCListNumGet", [] { ifdb_liaCListNumGet(1); }},
        {"ifdb_liaEntryNumOfTableGet",
         [] {
             // Here and in the reads below, the results go into locals or g_buffer and are
             // dropped: only the counters matter.
             std::uint8_t n = 0;
             ifdb_liaEntryNumOfTableGet(2, 1, &n);
         }},
        {"ifdb_liaEntryNumOfList", [] { ifdb_liaEntryNumOfList(1, 1); }},
        {"ifdb_liaSearchLastname",
         [] {
             char name[IFDB_CLIST_NAME_BUFFER] = "";
             int id = 0;
             // This is the office number of the fixture's entry Adler, so the search has a row to
             // find.
             ifdb_liaSearchLastname("0401234", name, &id);
         }},
        {"_ifdb_liaLastInsertIdGet", [] { _ifdb_liaLastInsertIdGet(2); }},
        {"ifdb_liaPBookOpen",
         [] {
             std::uint8_t n = 0;
             ifdb_liaPBookOpen(1, &n);
         }},
        {"ifdb_liaPBookEntryNumGet",
         [] {
             std::uint8_t n = 0;
             ifdb_liaPBookEntryNumGet(2, &n);
         }},
        {"ifdb_liaPBookEntryTotalNumGet",
         [] {
             std::uint8_t n = 0;
             ifdb_liaPBookEntryTotalNumGet(&n);
         }},
        {"ifdb_liaPBookEntryGet", open_phonebook},
        {"ifdb_liaPBookEntryBeginningWithLetterSearch",
         [] {
             ListAccessParam p{};
             // 23 is 0x17, the byte that opens the last name in the requests above. The letter K
             // then finds Kurz, an entry that handset 1 shares.
             p.u8_FieldId = 23;
             std::strcpy(p.sz_SearchText, "K");
             p.pu8_Data = g_buffer;
             ifdb_liaPBookEntryBeginningWithLetterSearch(1, &p);
         }},
        {"_ifdb_EntryIdGet", [] { _ifdb_EntryIdGet(1, 2); }},
        {"_ifdb_PositionIndexGet", [] { _ifdb_PositionIndexGet(1, 2); }},
        {"ifdb_liaDectDevEntryNumOf", [] { ifdb_liaDectDevEntryNumOf(); }},
        {"ifdb_liaDectDevEntityGet", [] { ifdb_liaDectDevEntityGet(1, g_buffer); }},
        {"ifdb_liaInternalNameslistNumOf", [] { ifdb_liaInternalNameslistNumOf(1); }},
        {"ifdb_liaInternalNameslistReadByIndex",
         [] {
             int n = 0;
             ifdb_liaInternalNameslistReadByIndex(1, 1, 10, g_buffer, 0, &n, 1);
         }},
        {"ifdb_liaInternalNameslistSearchById",
         [] {
             int n = 0;
             ifdb_liaInternalNameslistSearchById(2, 0, g_buffer, 0, &n);
         }},
        {"ifdb_liaInhomelistNumOf", [] { ifdb_liaInhomelistNumOf(); }},
        {"ifdb_liaInhomelistReadByIndex",
         [] {
             int n = 0;
             ifdb_liaInhomelistReadByIndex(1, 1, 20, g_buffer, 0, &n);
         }},
        {"ifdb_liaInhomeDoorlistNumOf", [] { ifdb_liaInhomeDoorlistNumOf(1); }},
        {"ifdb_liaInhomeDoorlistReadByIndex",
         [] {
             int n = 0;
             ifdb_liaInhomeDoorlistReadByIndex(1, 1, 20, g_buffer, 0, &n, 1);
         }},
        {"ifdb_liaInhomeCameralistNumOf", [] { ifdb_liaInhomeCameralistNumOf(); }},
        {"ifdb_liaInhomeCameralistReadByIndex",
         [] {
             int n = 0;
             ifdb_liaInhomeCameralistReadByIndex(1, 1, 20, g_buffer, 0, &n);
         }},
        {"ifdb_liaInhomeSwitchlistNumOf", [] { ifdb_liaInhomeSwitchlistNumOf(1); }},
        {"ifdb_liaInhomeSwitchlistReadByIndex",
         [] {
             int n = 0;
             ifdb_liaInhomeSwitchlistReadByIndex(1, 1, 20, g_buffer, 0, &n, 1);
         }},
        {"ifdb_liaSSSInhomeDoorListReadByIndex", [] { ifdb_liaSSSInhomeDoorListReadByIndex(1); }},
        {"ifdb_liaSSSInhomeCameraListReadByIndex", [] { ifdb_liaSSSInhomeCameraListReadByIndex(); }},
        {"ifdb_inhomedevReadByExt",
         [] {
             st_InhomeDevContainer c{};
             // "f5" is the fixture's door Hoftor; the door-name search below looks for the same
             // one.
             ifdb_inhomedevReadByExt("f5", &c);
         }},
        {"ifdb_liaLastDoorGet", [] { ifdb_liaLastDoorGet(); }},
        {"ifdb_liaSearchDoorname",
         [] {
             char name[64] = "";
             ifdb_liaSearchDoorname("f5", name);
         }},
        {"ifdb_liaInhomeDoorDevRead",
         [] {
             int n = 0;
             ifdb_liaInhomeDoorDevRead(g_buffer, 0, &n);
         }},
        {"ifdb_liaAppdevNameGet", [] { ifdb_liaAppdevNameGet(1, reinterpret_cast<char *>(g_buffer)); }},
        {"ifdb_liaAppdevPasswordGet", [] { ifdb_liaAppdevPasswordGet(1, reinterpret_cast<char *>(g_buffer)); }},
        {"ifdb_liaAppdevNonceGet", [] { ifdb_liaAppdevNonceGet(1, reinterpret_cast<char *>(g_buffer)); }},
        {"ifdb_liaAppdevSessionKeyGet", [] { ifdb_liaAppdevSessionKeyGet(1, reinterpret_cast<char *>(g_buffer)); }},
        {"ifdb_liaGetPwdForLastname",
         [] {
             char password[24];
             // "app_1", and "sip:1" in the next read, both belong to the first app slot of the
             // fixture.
             ifdb_liaGetPwdForLastname("app_1", password);
         }},
        {"ifdb_liaGetLnameForApp",
         [] {
             char login[24];
             ifdb_liaGetLnameForApp("sip:1", login);
         }},
    };
    // None of the reads has a `prepare`: each starts from the bare fixture. The calls are copied
    // into the vector, as the array ends with this function.
    for (const auto &[text, call] : reads) ops.push_back({text, false, call});
    return ops;
}

// The case of a caller-list read beside its function name: how many of its window's calls are
// new (the first read of the fixture) or that they were all read before.
std::string shown(const Operation &op) {
    // A std::string, so that the comparison below is by content and not by the address of a
    // literal.
    std::string text = op.text;
    for (const CallRead &r : kCallReads) {
        if (text != r.text) continue;
        return text + (op.prepare ? ", calls read before" : ", new calls");
    }
    return text;
}

// Builds the database, puts the counting VFS in place, lets the library open the file and counts
// one call. A failure on the way returns a Cost with `error` set and the counts at zero. The order
// of the locals matters: they are destroyed in reverse, so the VFS is taken back before the folder
// is removed.
Cost measure(const Operation &op) {
    Cost cost;
    cost.operation = shown(op);
    cost.changes_rows = op.changes_rows;
    const test::TempDir dir("dectlia-write-cost");
    const std::string path = dir.file("mgnt.db");
    // make_database() returns the reason as text, and an empty one means success. It runs before
    // the counting VFS exists, so creating the schema and the rows is not counted.
    if (std::string why = test::make_database(path, kRows); !why.empty()) {
        cost.error = why;
        return cost;
    }
    // This has to be in place before the library opens its connection: SQLite chooses the VFS at
    // the open, and a later change of the default would not reach it.
    CountingVfs vfs;
    if (!vfs.ok()) {
        cost.error = "the counting VFS could not be registered";
        return cost;
    }
    if (ifdb_liaInitialize(path.c_str()) != 0 || pdb_mgnt == nullptr) {
        // Also called after a failed open, so that the library is shut down before the VFS goes
        // out of scope.
        ifdb_liaDestroy();
        cost.error = "the library could not open " + path;
        return cost;
    }
    {
        // Keeps the library's trace lines out of the table's output until the block ends.
        Quiet quiet;
        // Must come before the hook and the zeroing below, or the commits, syncs and pages of the
        // preparation would be charged to the operation.
        if (op.prepare) op.prepare();
        sqlite3_commit_hook(pdb_mgnt, count_commit, nullptr);
        // SQLite counts changed rows from the opening of the connection, so the rows changed by
        // `prepare` are already in this number. Only the difference after the call belongs to the
        // operation; in the gap case, the deleted call 3 drops out this way.
        const sqlite3_int64 before = sqlite3_total_changes64(pdb_mgnt);
        g_commits = 0;
        g_syncs = 0;
        g_pages = 0;
        op.run();
        // Copied before the library closes, so whatever the closing writes or syncs is left out.
        cost.commits = g_commits;
        cost.syncs = g_syncs;
        cost.pages = g_pages;
        cost.rows = sqlite3_total_changes64(pdb_mgnt) - before;
        sqlite3_commit_hook(pdb_mgnt, nullptr, nullptr);
    }
    // The connection has to be closed while the counting VFS is still registered and its memory
    // valid, that is, before `vfs` is destroyed on return.
    ifdb_liaDestroy();
    return cost;
}

}  // namespace

// The filter is compared with the text as the table shows it, so it can reach into the case:
// "ifdb_liaPBookEntryUpdate" measures two operations, "ifdb_liaPBookEntryUpdate, share" only one.
// A filter that matches nothing gives an empty list.
std::vector<Cost> measure_all(const std::string &only) {
    std::vector<Cost> costs;
    for (const Operation &op : operations())
        if (only.empty() || shown(op).rfind(only, 0) == 0) costs.push_back(measure(op));
    return costs;
}

// The error is checked first because a call that was not measured has zeros everywhere and would
// pass as a read that costs nothing. Otherwise 3 rows with 1 commit pass, whatever the syncs; 3
// rows with 2 commits fail; 0 rows with 1 commit fail, and so do 0 rows with no commit but 1 sync.
bool at_minimum(const Cost &cost) {
    const bool changed = cost.rows > 0;
    return cost.error.empty() && cost.commits == (changed ? 1 : 0) && (cost.commits > 0 || cost.syncs == 0);
}

void print_table(std::FILE *out, const std::vector<Cost> &costs) {
    // Starts at the length of the heading, 9, so that the columns also line up when the list is
    // empty or its names are short.
    std::size_t width = std::string_view("operation").size();
    for (const Cost &c : costs) width = c.operation.size() > width ? c.operation.size() : width;
    // The * in a printf width takes an int, not a size_t.
    const int w = static_cast<int>(width);
    std::fprintf(out,
                 "commits, syncs and database pages written per call (commit hook, counting VFS; SQLite %s, journal "
                 "as the file has it)\n",
                 sqlite3_libversion());
    std::fprintf(out, "%-*s  %7s  %5s  %5s\n", w, "operation", "commits", "syncs", "pages");
    for (const Cost &c : costs) {
        // An operation that could not be measured shows its reason in place of the figures, since
        // its zeros would read as a result.
        if (!c.error.empty())
            std::fprintf(out, "%-*s  %s\n", w, c.operation.c_str(), c.error.c_str());
        else
            std::fprintf(out, "%-*s  %7d  %5d  %5d\n", w, c.operation.c_str(), c.commits, c.syncs, c.pages);
    }
}

}  // namespace dectlia::write_cost
