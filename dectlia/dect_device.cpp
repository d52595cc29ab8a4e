// dect_device.cpp - the registered DECT devices (tbl_dectdev), the internal names list with the
// intercom phones, the device entity record, and the row visitors the device lists share.
// Statements run straight on pdb_mgnt and print nothing on failure; caller texts are bound.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "device_list.hpp"
#include "diag.hpp"
#include "ifdb_lia.hpp"
#include "sql.hpp"
#include "text.hpp"

namespace dectlia::dect_device {

// Field ids of the internal names record; 32, 33 and 34 also select the column of an update.
inline constexpr std::uint8_t kFieldName = 32;
inline constexpr std::uint8_t kFieldNumber = 33;
inline constexpr std::uint8_t kFieldType = 34;
inline constexpr std::uint8_t kFieldEntry = 35;
inline constexpr std::uint8_t kFieldOwn = 44;

// Column positions of a "select *" row of tbl_dectdev.
enum Column { kId = 0, kExt, kIpei, kModel, kName, kStatus, kType, kColumns };

inline constexpr const char *kSelectAllDevices = "select * from tbl_dectdev";
inline constexpr const char *kSelectPhones =
    "select * from tbl_inhomedev WHERE KINDOF=\"PHONE\" and SCOPESCREEN=\"yes\"";
inline constexpr const char *kCountDevices = "select ID from tbl_dectdev";
inline constexpr const char *kCountPhones =
    "select ID from tbl_inhomedev where KINDOF=\"PHONE\" and SCOPESCREEN=\"yes\"";
inline constexpr const char *kInsertDevice =
    "INSERT INTO tbl_dectdev (ID, EXT, IPEI, MODEL, NAME, STATUS, TYPE) VALUES(?1, ?2, ?3, ?4, ?5, 1, ?6)";

using device_list::column;

// A statement formatted from integers only.
template <typename... Args>
std::array<char, 128> format(const char *pattern, Args... args) {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(), pattern, args...);
    return text;
}

int run(std::string_view text, ifdb_RowCallback callback = device_list::noop_visitor, void *arg = nullptr) {
    return sql::run(pdb_mgnt, text, {}, callback, arg).rc;
}

void trace_entry(int n, char **values) {
    diag::trace("Entry = %d|%s|%s|%d|%s|%d|%d\n", core::to_int(column(n, values, kId)), column(n, values, kExt),
                column(n, values, kIpei), core::to_int(column(n, values, kModel)), column(n, values, kName),
                core::to_int(column(n, values, kStatus)), core::to_int(column(n, values, kType)));
}

// Packs one tbl_dectdev row as an internal names record; field 44 marks the reading handset's
// own entry, found by its EXT read as a number.
void pack_device(ifdb_ReadCursor &cursor, int n, char **values) {
    const char *ext = column(n, values, kExt);
    const std::string name = device_list::fit_bytes(column(n, values, kName), device_list::kNameWidth,
                                                    device_list::kNameWidth - 1);
    uint8_t *buf = cursor.pu8_Buffer;
    cursor.n_Pos = add_string(cursor.n_Pos, buf, name.c_str(), kFieldName);
    device_list::add_bounded(cursor, ext, kFieldNumber);
    device_list::add_bounded(cursor, column(n, values, kType), kFieldType);
    cursor.n_Pos = add_string(cursor.n_Pos, buf, "", kFieldEntry);
    cursor.n_Pos = add_string(cursor.n_Pos, buf, core::to_int(ext) == cursor.n_Handset ? "1" : "0", kFieldOwn);
    device_list::end_record(cursor);
}

int dect_row_visitor(void *arg, int n, char **values, char **) {
    auto &cursor = *static_cast<ifdb_ReadCursor *>(arg);
    diag::trace("s%d,e%d->%d\n", cursor.n_First, cursor.n_Last, cursor.n_Index);
    trace_entry(n, values);
    if (device_list::in_window(cursor)) pack_device(cursor, n, values);
    ++cursor.n_Index;
    return 0;
}

int search_visitor(void *arg, int n, char **values, char **) {
    auto &cursor = *static_cast<ifdb_ReadCursor *>(arg);
    trace_entry(n, values);
    if (n < 1 || values[kId] == nullptr) return 1;
    pack_device(cursor, n, values);
    ++cursor.n_Index;
    return 0;
}

// Fills the 34-byte entity record; texts are cut to their widths and padded with zeros.
int entity_visitor(void *arg, int n, char **values, char **) {
    st_DectDevEntity entity{};
    entity.u8_Id = static_cast<uint8_t>(core::to_int(column(n, values, kId)));
    const std::string_view ext = column(n, values, kExt);
    std::memcpy(entity.ac_Ext, ext.data(), std::min(ext.size(), sizeof entity.ac_Ext));

    // A short IPEI text reads as if padded with zeros: its missing digits count as 0.
    std::array<char, 2 * sizeof entity.au8_Ipei> ipei{};
    const std::string_view ipei_text = column(n, values, kIpei);
    std::memcpy(ipei.data(), ipei_text.data(), std::min(ipei_text.size(), ipei.size()));
    for (std::size_t i = 0; i < sizeof entity.au8_Ipei; ++i) entity.au8_Ipei[i] = _if_db_atoh(&ipei[2 * i]);

    entity.u8_Model = static_cast<uint8_t>(core::to_int(column(n, values, kModel)));
    const std::string_view name = column(n, values, kName);
    std::memcpy(entity.ac_Name, name.data(), std::min(name.size(), sizeof entity.ac_Name));
    entity.u8_Status = static_cast<uint8_t>(core::to_int(column(n, values, kStatus)));
    entity.u8_Type = static_cast<uint8_t>(core::to_int(column(n, values, kType)));
    static_assert(sizeof entity == 34);
    std::memcpy(arg, &entity, sizeof entity);
    return 0;
}

// Column that an update selector names, or nullptr for a selector that names none.
const char *update_column(int selector) {
    switch (selector) {
        case kFieldName: return "NAME";
        case kFieldNumber: return "EXT";
        case kFieldType: return "TYPE";
        default: return nullptr;
    }
}

}  // namespace dectlia::dect_device

namespace dectlia::device_list {

int noop_visitor(void *, int, char **, char **) { return 0; }

int row_counter(void *arg, int, char **, char **) {
    ++*static_cast<int *>(arg);
    return 0;
}

int count_reader(void *arg, int n, char **values, char **) {
    *static_cast<int *>(arg) = core::to_int(column(n, values, 0));
    return 0;
}

int inhome_row_visitor(void *arg, int n, char **values, char **) {
    auto &cursor = *static_cast<ifdb_ReadCursor *>(arg);
    if (in_window(cursor)) {
        const std::string name = handset_name(column(n, values, 3));
        uint8_t *buf = cursor.pu8_Buffer;
        cursor.n_Pos = add_string(cursor.n_Pos, buf, name.c_str(), dect_device::kFieldName);
        add_bounded(cursor, column(n, values, 4), dect_device::kFieldNumber);
        cursor.n_Pos = add_string(cursor.n_Pos, buf, "9", dect_device::kFieldType);
        cursor.n_Pos = add_string(cursor.n_Pos, buf, "", dect_device::kFieldEntry);
        cursor.n_Pos = add_string(cursor.n_Pos, buf, "0", dect_device::kFieldOwn);
        end_record(cursor);
    }
    ++cursor.n_Index;
    return 0;
}

void add_bounded(ifdb_ReadCursor &cursor, std::string_view text, std::uint8_t id) {
    const std::size_t n = std::min(text.size(), kTextMax);
    cursor.n_Pos = _ifdb_liaDataPack(cursor.pu8_Buffer, cursor.n_Pos, id, text.data(), static_cast<int>(n), 0);
}

std::string fit_bytes(std::string_view name, std::size_t whole, std::size_t keep) {
    if (name.size() <= whole) return std::string(name);
    std::string fitted(name.substr(0, keep));
    fitted.push_back(static_cast<char>(THREE_DOT));
    return fitted;
}

std::string handset_name(std::string_view name) {
    // A zero-filled area of at least width + 1 bytes, as the fitting expects.
    std::string area(std::max<std::size_t>(name.size(), kNameWidth) + 1, '\0');
    name.copy(area.data(), name.size());
    text::fit_name(area, kNameWidth);
    area.resize(std::strlen(area.c_str()));
    return area;
}

void count_rows(std::string_view text, int &count) { sql::run(pdb_mgnt, text, {}, row_counter, &count); }

}  // namespace dectlia::device_list

using namespace dectlia;
using namespace dectlia::dect_device;

extern "C" {

// Returns 0 when the device was added, else SQLite's result code (an existing ID is refused).
DECTLIA_API int ifdb_liaAddDectDevEntry(int n_Id, const char *psz_Ipei, int n_Type, int n_Model) {
    const std::string ext = std::to_string(n_Id);
    const std::string name = "$1 " + ext;
    return sql::run(pdb_mgnt, kInsertDevice,
                    {std::int64_t{n_Id}, std::string_view(ext), sql::text(psz_Ipei), std::int64_t{n_Model}, std::string_view(name),
                     std::int64_t{n_Type}},
                    device_list::noop_visitor, nullptr)
        .rc;
}

DECTLIA_API int ifdb_liaDeleteDectDevEntry(int n_Id) {
    return run(format("delete from tbl_dectdev where ID=%d", n_Id).data()) == SQLITE_OK ? 1 : 0;
}

DECTLIA_API int ifdb_liaDeleteDectDevEntryZombies(void) {
    return run("delete from tbl_dectdev where STATUS=0") == SQLITE_OK ? 1 : 0;
}

DECTLIA_API int ifdb_liaDectDevEntryNumOf(void) {
    int count = 0;
    run("select count(ID) from tbl_dectdev", device_list::count_reader, &count);
    return count;
}

DECTLIA_API void ifdb_liaResetDECTDevicelist(void) { run("DELETE FROM tbl_dectdev"); }

// Returns 0 when the update ran, else SQLite's result code; a selector other than 32, 33 or 34
// names no column, runs nothing and gives SQLITE_ERROR.
DECTLIA_API int ifdb_liaUpdateDectDevEntry(int n_Id, int n_Field, const char *psz_Text) {
    const char *name = update_column(n_Field);
    if (name == nullptr) return SQLITE_ERROR;
    return sql::run(pdb_mgnt, format("update tbl_dectdev set %s=?1 where ID=%d", name, n_Id).data(), {sql::text(psz_Text)},
                    device_list::noop_visitor, nullptr)
        .rc;
}

DECTLIA_API int ifdb_liaDectDevStatusSetAll(int n_Status) {
    run(format("update tbl_dectdev set STATUS=%d", n_Status).data());
    return 0;
}

DECTLIA_API int ifdb_liaDectDevStatusSet(int n_Id, int n_Status) {
    run(format("update tbl_dectdev set STATUS=%d where ID=%d", n_Status, n_Id).data());
    return 0;
}

DECTLIA_API int ifdb_liaDectDevEntityGet(int n_Id, uint8_t *pu8_Buffer) {
    pu8_Buffer[0] = 0xFF;
    run(format("select * from tbl_dectdev where ID=%d", n_Id).data(), entity_visitor, pu8_Buffer);
    return 0;
}

DECTLIA_API int ifdb_liaInternalNameslistNumOf(int n_WithPhones) {
    int count = 0;
    device_list::count_rows(kCountDevices, count);
    if (n_WithPhones != 0) device_list::count_rows(kCountPhones, count);
    return count;
}

DECTLIA_API int ifdb_liaInternalNameslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer,
                                                     int, int *pn_Count, int n_WithPhones) {
    ifdb_ReadCursor cursor{n_Handset, pu8_Buffer, 0, n_First, n_Last, 1};
    if (run(kSelectAllDevices, dect_row_visitor, &cursor) != SQLITE_OK) {
        *pn_Count = 0;
        return 0;
    }
    // The phones continue the numbering after the last device; their failure keeps the devices.
    if (n_WithPhones != 0) run(kSelectPhones, device_list::inhome_row_visitor, &cursor);
    *pn_Count = cursor.n_Index - 1;
    return cursor.n_Pos;
}

DECTLIA_API int ifdb_liaInternalNameslistSearchById(int n_Id, int, uint8_t *pu8_Buffer, int, int *pn_Found) {
    ifdb_ReadCursor cursor{n_Id, pu8_Buffer, 0, 0, 0, 1};
    const int rc = run(format("select * from tbl_dectdev where ID=%d", n_Id).data(), search_visitor, &cursor);
    *pn_Found = rc == SQLITE_OK ? cursor.n_Index - 1 : 0;
    return cursor.n_Pos;
}

}  // extern "C"
