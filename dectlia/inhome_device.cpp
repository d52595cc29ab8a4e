// inhome_device.cpp - the in-home devices of the intercom installation (tbl_inhomedev): handset
// lists, app-list containers, lookups by extension, last door and door name, the door read, the
// value callback and the default installation. Caller texts are bound, never put into SQL.
#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "call_lock.hpp"
#include "diag.hpp"
#include "ifdb_lia.hpp"
#include "inhome_device.hpp"
#include "list_read.hpp"
#include "record.hpp"
#include "sql.hpp"
#include "tables.hpp"
#include "text.hpp"

namespace dectlia::inhome_device {

using tables::inhome::kDoor;
using tables::inhome::kEntry;
using tables::inhome::kListed;

namespace stmt {
// The counts of the handset lists: every row of the list's statement counts.
inline constexpr const char *kCountScreen = "select ID from tbl_inhomedev WHERE SCOPESCREEN=\"yes\"";
inline constexpr const char *kCountDoorsWithLast =
    "select ID from tbl_inhomedev where (KINDOF=\"DOOR\" or KINDOF=\"LASTDOOR\") AND NOT EXT LIKE \"f3_%\" ";
inline constexpr const char *kCountDoors =
    "select ID from tbl_inhomedev where KINDOF=\"DOOR\" AND NOT EXT LIKE \"f3_%\"";
inline constexpr const char *kCountCameras =
    "select ID from tbl_inhomedev where (KINDOF=\"DOOR\" or KINDOF=\"LASTDOOR\") and CAMERA=\"yes\" ";
inline constexpr const char *kCountSwitches = "select ID from tbl_inhomedev where KINDOF=\"SWITCH\" ";
inline constexpr const char *kCountLights = "select ID from tbl_inhomedev where KINDOF=\"LIGHT\" ";

// The handset lists, as records of their names and call codes.
inline constexpr auto kReadScreen = tables::select<kListed, "from tbl_inhomedev WHERE SCOPESCREEN=\"yes\"">();
inline constexpr auto kReadDoorsWithLast =
    tables::select<kListed, "from tbl_inhomedev where (KINDOF=\"DOOR\" or KINDOF=\"LASTDOOR\") and "
                            "SCOPESCREEN=\"yes\" AND NOT EXT LIKE \"f3_%\"">();
inline constexpr auto kReadDoors =
    tables::select<kListed,
                   "from tbl_inhomedev where KINDOF=\"DOOR\" and SCOPESCREEN=\"yes\" AND NOT EXT LIKE \"f3_%\"">();
inline constexpr auto kReadCameras =
    tables::select<kListed, "from tbl_inhomedev where (KINDOF=\"DOOR\" or KINDOF=\"LASTDOOR\") and "
                            "SCOPESCREEN=\"yes\" and CAMERA=\"yes\" ">();
inline constexpr auto kReadSwitchesAndLights =
    tables::select<kListed,
                   "from tbl_inhomedev where (KINDOF=\"SWITCH\" or KINDOF=\"LIGHT\") and SCOPESCREEN=\"yes\" ">();
inline constexpr auto kReadSwitches =
    tables::select<kListed, "from tbl_inhomedev where KINDOF=\"SWITCH\" and SCOPESCREEN=\"yes\" ">();

// The app lists and the lookup by extension, as container entries.
inline constexpr auto kAppDoorsWithLast =
    tables::select<kEntry, "from tbl_inhomedev where (KINDOF=\"DOOR\" or KINDOF=\"LASTDOOR\") and "
                           "APPSCREEN=\"yes\" AND NOT EXT LIKE \"f3_%\"">();
inline constexpr auto kAppDoors =
    tables::select<kEntry,
                   "from tbl_inhomedev where KINDOF=\"DOOR\" and APPSCREEN=\"yes\" AND NOT EXT LIKE \"f3_%\"">();
inline constexpr auto kAppCameras =
    tables::select<kEntry, "from tbl_inhomedev where (KINDOF=\"DOOR\" or KINDOF=\"LASTDOOR\") and "
                           "APPSCREEN=\"yes\" and CAMERA=\"yes\" ">();
inline constexpr auto kByExt = tables::select<kEntry, "from tbl_inhomedev where EXT=?1">();

inline constexpr const char *kLastDoor = "select ID from tbl_inhomedev where kindof=\"LASTDOOR\" ";
inline constexpr const char *kDoorName = "select NAME from tbl_inhomedev where EXT=?1";
// The door read, as door-device records.
inline constexpr auto kDoorDevices = tables::select<kDoor, "from tbl_inhomedev where KINDOF=\"DOOR\"  AND NOT EXT "
                                                           "LIKE \"f3_%\" AND SCOPESCREEN=\"yes\" ORDER BY ID ASC">();

// The default installation. The rows name their columns, every column of the table in the order
// of its description (schema/mgnt.hpp), which their values follow, so that they land in them in a
// table of any column order or with columns of its own; SCOPESCREEN and APPSCREEN hold the same
// value in every row.
template <tables::Literal Values>
constexpr const char *device() {
    return tables::insert_every<schema::kInhomedev, Values>().data();
}
inline constexpr const char *kReset[] = {
    "DELETE FROM tbl_inhomedev",
    device<"VALUES(NULL,\"f33\",\"DOOR\",\"Eingangstür (v)\",\"d1\",\"yes\",\"yes\",\"yes\")">(),
    device<"VALUES(NULL,\"f34\",\"DOOR\",\"Eingangstür (a)\",\"d2\",\"yes\",\"yes\",\"no\")">(),
    device<"VALUES(NULL,\"f35\",\"PHONE\",\"Intern\",\"d3\",\"no\",\"no\",\"no\");">(),
    device<"VALUES(NULL,\"f36\",\"STOREY\",\"Etagenruf\",\"d4\",\"yes\",\"yes\",\"no\");">(),
    device<"VALUES(NULL,\"f37\",\"DREL\",\"Türöffner\",\"dr\",\"yes\",\"yes\",\"no\");">(),
    device<"VALUES(NULL,\"f38\",\"LDOOR\",\"Türöffner\",\"**302\",\"no\",\"no\",\"no\");">(),
    device<"VALUES(NULL,\"f1\",\"LIGHT\",\"Licht\",\"**301\",\"yes\",\"yes\",\"no\");">(),
    device<"VALUES(NULL,\"f2\",\"LASTDOOR\",\"Letzte Tür\",\"**302\",\"yes\",\"yes\",\"no\");">(),
};
}  // namespace stmt

// Places of a container entry's columns in a row of the app lists and the lookup by extension.
constexpr int kId = kEntry.at("ID"), kCallCode = kEntry.at("CALLCODE"), kKind = kEntry.at("KINDOF"),
              kName = kEntry.at("NAME"), kCamera = kEntry.at("CAMERA");

// Buffers the value callback fills, by the name of the column it copies (maximum + 1 bytes;
// NAME: record::kNameBuffer).
inline constexpr std::size_t kLnameBuffer = 24;
inline constexpr std::size_t kPwdBuffer = 24;
inline constexpr std::size_t kOtherBuffer = 3;

// Name given to a door call from an unknown extension that begins with 0x1E (UTF-8).
inline constexpr const char *kFallbackDoorName = "Eingangstür (v)";

using sql::column_text;

int count(std::initializer_list<const char *> statements) {
    int n = 0;
    for (const char *text : statements) list_read::count_rows(text, n);
    return n;
}

// A handset list: every row of `statement` counts, the rows in the window are packed.
int read_list(tables::Select<kListed> statement, int handset, int first, int last, uint8_t *buffer, int *count) {
    ifdb_ReadCursor cursor{handset, buffer, 0, first, last, 1};
    list_read::read_inhome_rows(statement, cursor);
    *count = cursor.n_Index - 1;
    return cursor.n_Pos;
}

// Fills the next container entry from a row of a kEntry statement; once all entries are in use,
// further rows are dropped.
int container_visitor(void *arg, int n, char **values, char **) {
    auto &container = *static_cast<st_InhomeDevContainer *>(arg);
    if (container.n_Count < 0 || container.n_Count >= IFDB_CONTAINER_ENTRIES) return 0;
    st_InhomeDevEntry &entry = container.st_Entry[container.n_Count];
    entry.n_Id = text::to_int(column_text(n, values, kId));
    core::copy_bounded(entry.sz_CallCode, column_text(n, values, kCallCode));
    core::copy_bounded(entry.sz_Kind, column_text(n, values, kKind));
    entry.u8_Camera = std::strcmp(column_text(n, values, kCamera), "yes") == 0 ? 1 : 0;
    core::copy_bounded(entry.sz_Name, column_text(n, values, kName));
    diag::trace("Entry = %d -> %d|%s|%s|%s\n", container.n_Count, entry.n_Id, entry.sz_CallCode, entry.sz_Kind,
                entry.sz_Name);
    ++container.n_Count;
    return 0;
}

st_InhomeDevContainer app_list(tables::Select<kEntry> statement) {
    st_InhomeDevContainer container{};
    sql::run(statement.text, {}, container_visitor, &container);
    return container;
}

// Packs one door as fields 56, 57 and 58 and puts 0x00 after them without counting it, so
// that the next door's record overwrites it and the last one ends the list. The columns are
// found by their names, in the library's door read as in a host's "select *": a row without
// one of them packs nothing and stops the walk as a failure (1, the callback byte cleared),
// never a record from another column.
int door_device(void *arg, int n, char **values, char **names, std::size_t width) {
    std::array<int, kDoor.size()> at{};
    if (!tables::locate(kDoor, n, names, at)) {
        core::reset_callback_byte();
        return 1;
    }
    auto &cursor = *static_cast<ifdb_ReadCursor *>(arg);
    auto column = [&](int place) { return column_text(n, values, at[static_cast<std::size_t>(place)]); };
    list_read::add_fitted(cursor, column(kDoor.at("NAME")), width, width, record::kFieldDoorName);
    list_read::add_bounded(cursor, column(kDoor.at("CALLCODE")), record::kFieldDoorCode);
    list_read::add_bounded(cursor, column(kDoor.at("CAMERA")), record::kFieldDoorCamera);
    cursor.pu8_Buffer[cursor.n_Pos] = 0x00;
    ++cursor.n_Index;
    return 0;
}

// Copies the first column into `buffer` (at most size - 1 bytes, terminated); stops on NULL.
// The trace never shows the value of the column PWD.
int copy_value(char *buffer, std::size_t size, int n, char **values, char **names) {
    const char *name = (n > 0 && names[0] != nullptr) ? names[0] : "";
    const bool secret = strcasecmp(name, "PWD") == 0;  // however the statement spells it
    diag::trace("%s argv[0]:'%s' azColName[0]:'%s' max BufferSize:%d\n", "_if_db_get_value_cb",
                secret ? "" : column_text(n, values, 0), name, static_cast<int>(size));
    if (n < 1 || values[0] == nullptr) return 1;
    core::copy_bounded(std::span<char>(buffer, size), values[0]);
    return 0;
}

std::size_t value_buffer_size(const char *column_name) {
    if (column_name == nullptr) return kOtherBuffer;
    if (std::strcmp(column_name, "LNAME") == 0) return kLnameBuffer;
    if (std::strcmp(column_name, "NAME") == 0) return record::kNameBuffer;
    if (strcasecmp(column_name, "PWD") == 0) return kPwdBuffer;
    return kOtherBuffer;
}

// The value callback with room for an integer key of any length.
int id_value(void *arg, int n, char **values, char **names) {
    return copy_value(static_cast<char *>(arg), text::kNumberText, n, values, names);
}

// The value callback: the column's name sets the copy's maximum.
int value_visitor(void *buffer, int n, char **values, char **names) {
    const char *name = (n > 0) ? names[0] : nullptr;
    return copy_value(static_cast<char *>(buffer), value_buffer_size(name), n, values, names);
}

int door_short(void *cursor, int n, char **values, char **names) {
    return door_device(cursor, n, values, names, record::kDoorNameShort);
}

int door_long(void *cursor, int n, char **values, char **names) {
    return door_device(cursor, n, values, names, record::kDoorNameLong);
}

sql::Outcome search_door_name(const char *ext, char *name) {
    name[0] = '\0';
    sql::Outcome found = sql::run(stmt::kDoorName, {sql::text(ext)}, value_visitor, name);
    if (name[0] == '\0') {
        if (ext != nullptr && ext[0] == 0x1E)
            core::copy_bounded(std::span<char>(name, record::kNameBuffer), kFallbackDoorName);
        const int len = static_cast<int>(std::strlen(name));
        if (text::has_latin_lead(name, len)) text::utf8_to_latin9(name, name, static_cast<unsigned int>(len));
    }
    return found;
}

}  // namespace dectlia::inhome_device

using namespace dectlia;
using namespace dectlia::inhome_device;

extern "C" {

DECTLIA_API int ifdb_liaInhomelistNumOf(void) {
    const CallLock lock;
    return count({stmt::kCountScreen});
}

DECTLIA_API int ifdb_liaInhomelistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                              int *pn_Count) {
    const CallLock lock;
    return read_list(stmt::kReadScreen, n_Handset, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaInhomeDoorlistNumOf(int n_Selector) {
    const CallLock lock;
    return count({n_Selector == 1 ? stmt::kCountDoorsWithLast : stmt::kCountDoors});
}

DECTLIA_API int ifdb_liaInhomeDoorlistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                  int *pn_Count, int n_Selector) {
    const CallLock lock;
    return read_list(n_Selector == 1 ? stmt::kReadDoorsWithLast : stmt::kReadDoors, n_Handset, n_First, n_Last,
                     pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaInhomeCameralistNumOf(void) {
    const CallLock lock;
    return count({stmt::kCountCameras});
}

DECTLIA_API int ifdb_liaInhomeCameralistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                    int *pn_Count) {
    const CallLock lock;
    return read_list(stmt::kReadCameras, n_Handset, n_First, n_Last, pu8_Buffer, pn_Count);
}

DECTLIA_API int ifdb_liaInhomeSwitchlistNumOf(int n_Selector) {
    const CallLock lock;
    if (n_Selector == 1) return count({stmt::kCountSwitches, stmt::kCountLights});
    return count({stmt::kCountSwitches});
}

DECTLIA_API int ifdb_liaInhomeSwitchlistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                    int *pn_Count, int n_Selector) {
    const CallLock lock;
    return read_list(n_Selector == 1 ? stmt::kReadSwitchesAndLights : stmt::kReadSwitches, n_Handset, n_First, n_Last,
                     pu8_Buffer, pn_Count);
}

DECTLIA_API st_InhomeDevContainer ifdb_liaSSSInhomeDoorListReadByIndex(int n_Selector) {
    const CallLock lock;
    diag::trace("get doorlist");
    return app_list(n_Selector == 1 ? stmt::kAppDoorsWithLast : stmt::kAppDoors);
}

DECTLIA_API st_InhomeDevContainer ifdb_liaSSSInhomeCameraListReadByIndex(void) {
    const CallLock lock;
    return app_list(stmt::kAppCameras);
}

// Adds the devices with the extension after the entries already counted.
DECTLIA_API int ifdb_inhomedevReadByExt(const char *psz_Ext, st_InhomeDevContainer *pst_Container) {
    const CallLock lock;
    if (pst_Container == nullptr) {
        diag::trace("pst_Container = NULL!\n");
        return 0;
    }
    const sql::Outcome read = sql::run(stmt::kByExt.text, {sql::text(psz_Ext)}, container_visitor, pst_Container);
    if (!read.ok()) {
        diag::trace("sqlite3 error:%d\n", read.rc);
        return 0;
    }
    return pst_Container->n_Count < 0 ? 0 : pst_Container->n_Count;  // a count below 0 means nothing
}

// The ID is read as a whole number, so that last doors with IDs of three digits and more are
// found as well; several last doors give the last one delivered.
DECTLIA_API int ifdb_liaLastDoorGet(void) {
    const CallLock lock;
    char value[text::kNumberText] = {};
    if (!sql::run(stmt::kLastDoor, {}, id_value, value).ok()) return 0;
    if (value[0] == '\0') return 0;
    return text::to_int(value);
}

DECTLIA_API int ifdb_liaSearchDoorname(const char *psz_Ext, char *psz_Name) {
    const CallLock lock;
    return inhome_device::search_door_name(psz_Ext, psz_Name).rc;
}

DECTLIA_API void ifdb_liaInhomeDoorDevRead(uint8_t *pu8_Buffer, int, int *pn_Count) {
    const CallLock lock;
    ifdb_ReadCursor cursor{0, pu8_Buffer, 0, 0, 0, 0};
    core::command_exec(stmt::kDoorDevices.text, {}, door_long, &cursor);
    *pn_Count = cursor.n_Index;
}

// One transaction: a failure of the database or a crash in the middle leaves the installation
// there was, never one without devices; a default row that is refused is left out.
DECTLIA_API void ifdb_liaResetInhomeDevicelist(void) {
    const CallLock lock;
    sql::run_all(stmt::kReset, list_read::noop_visitor, nullptr);
}

DECTLIA_API int _ifdb_CallbackFuncInhomeDevGet(void *pv_Cursor, int n_Columns, char **ppsz_Values, char **ppsz_Names) {
    return door_short(pv_Cursor, n_Columns, ppsz_Values, ppsz_Names);
}

DECTLIA_API int _ifdb_CallbackFuncInhomeDevOrigGet(void *pv_Cursor, int n_Columns, char **ppsz_Values,
                                                   char **ppsz_Names) {
    return door_long(pv_Cursor, n_Columns, ppsz_Values, ppsz_Names);
}

// The column's name sets the copy's maximum: LNAME 23 bytes, NAME 29, PWD 23, any other 2.
DECTLIA_API int _if_db_get_value_cb(void *pv_Buffer, int n_Columns, char **ppsz_Values, char **ppsz_Names) {
    return value_visitor(pv_Buffer, n_Columns, ppsz_Values, ppsz_Names);
}

}  // extern "C"
