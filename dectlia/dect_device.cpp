// dect_device.cpp - the registered DECT devices (tbl_dectdev), the internal names list with the
// intercom phones and the device entity record.
// Statements run straight on the connection and print nothing on failure; caller texts are bound.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "call_lock.hpp"
#include "diag.hpp"
#include "ifdb_lia.hpp"
#include "list_read.hpp"
#include "record.hpp"
#include "sql.hpp"
#include "tables.hpp"
#include "text.hpp"

namespace dectlia::dect_device {
namespace stmt {
using tables::dectdev::kDevice;

// Adding a device: every column in the order of the table's description, STATUS 1.
inline constexpr std::string_view kInsertDevice =
    tables::insert_every<schema::kDectdev, "VALUES(?1, ?2, ?3, ?4, ?5, 1, ?6)">();
// Device ids, status values and texts are bound, so that one kept statement serves every device.
inline constexpr const char *kDeleteDevice = "delete from tbl_dectdev where ID=?1";
inline constexpr const char *kDeleteZombies = "delete from tbl_dectdev where STATUS=0";
inline constexpr const char *kReset = "DELETE FROM tbl_dectdev";
inline constexpr const char *kSetAllStatus = "update tbl_dectdev set STATUS=?1";
inline constexpr const char *kSetStatus = "update tbl_dectdev set STATUS=?1 where ID=?2";
// The updates of one column, by the field id of the column in a record.
inline constexpr const char *kSetName = "update tbl_dectdev set NAME=?1 where ID=?2";
inline constexpr const char *kSetExt = "update tbl_dectdev set EXT=?1 where ID=?2";
inline constexpr const char *kSetType = "update tbl_dectdev set TYPE=?1 where ID=?2";

// The count of the devices, and the rows the internal names list counts (devices, then phones).
inline constexpr const char *kCountAll = "select count(ID) from tbl_dectdev";
inline constexpr const char *kCountDevices = "select ID from tbl_dectdev";
inline constexpr const char *kCountPhones =
    "select ID from tbl_inhomedev where KINDOF=\"PHONE\" and SCOPESCREEN=\"yes\"";

// The internal names list (devices, then phones) and the device by its id.
inline constexpr auto kSelectAllDevices = tables::select<kDevice, "from tbl_dectdev">();
inline constexpr auto kSelectPhones =
    tables::select<tables::inhome::kListed, "from tbl_inhomedev WHERE KINDOF=\"PHONE\" and SCOPESCREEN=\"yes\"">();
inline constexpr auto kSelectDevice = tables::select<kDevice, "from tbl_dectdev where ID=?1">();
}  // namespace stmt

// Places of a device's columns in a row of the device statements.
constexpr const auto &kDevice = tables::dectdev::kDevice;
constexpr int kId = kDevice.at("ID"), kExt = kDevice.at("EXT"), kIpei = kDevice.at("IPEI"),
              kModel = kDevice.at("MODEL"), kName = kDevice.at("NAME"), kStatus = kDevice.at("STATUS"),
              kType = kDevice.at("TYPE");

using sql::column_text;

sql::Outcome run(std::string_view text, std::initializer_list<sql::Param> params = {},
                 ifdb_RowCallback callback = list_read::noop_visitor, void *arg = nullptr) {
    return sql::run(text, params, callback, arg);
}

// One row of the device statements as its trace line and its record take it: the integer
// columns read as their decimal texts would be, the texts with NULL as "".
struct DeviceRow {
    bool has_id;
    int id, model, status;
    const char *ext, *ipei, *name, *type;
};

// Reads the row at hand; false when SQLite could not give one of its texts (out of memory):
// such a row is neither traced nor packed, and the query reports the failure.
bool device_row(sql::Query &rows, DeviceRow &row) {
    row = DeviceRow{!rows.is_null(kId), rows.int_value(kId), rows.int_value(kModel), rows.int_value(kStatus),
                    rows.text(kExt),    rows.text(kIpei),    rows.text(kName),       rows.text(kType)};
    return rows.ok();
}

void trace_entry(const DeviceRow &row) {
    diag::trace("Entry = %d|%s|%s|%d|%s|%d|%d\n", row.id, row.ext, row.ipei, row.model, row.name, row.status,
                text::to_int(row.type));
}

// Packs one device as an internal names record (its name as stored, only cut); field 44 marks
// the reading handset's own entry, found by its EXT read as a number.
void pack_device(ifdb_ReadCursor &cursor, const DeviceRow &row) {
    list_read::add_name(cursor, row.name, record::kFieldName, text::Conversion::None);
    list_read::add_bounded(cursor, row.ext, record::kFieldIdentifier);
    list_read::add_bounded(cursor, row.type, record::kFieldType);
    list_read::add(cursor, "", record::kFieldEntry);
    list_read::add(cursor, text::to_int(row.ext) == cursor.n_Handset ? "1" : "0", record::kFieldOwnEntry);
    list_read::end_record(cursor);
}

// Every device traced and counted, those in the window packed; the query's outcome.
sql::Outcome read_devices(ifdb_ReadCursor &cursor) {
    sql::Query devices(stmt::kSelectAllDevices.text);
    DeviceRow row{};
    while (devices.next() && device_row(devices, row)) {
        diag::trace("s%d,e%d->%d\n", cursor.n_First, cursor.n_Last, cursor.n_Index);
        trace_entry(row);
        if (list_read::in_window(cursor)) pack_device(cursor, row);
        ++cursor.n_Index;
    }
    return devices.outcome();
}

// The device with the id, packed without a window test; a row without ID stops the search as
// a failure (SQLITE_ABORT). The query's outcome.
sql::Outcome search_device(int id, ifdb_ReadCursor &cursor) {
    sql::Query devices(stmt::kSelectDevice.text, {std::int64_t{id}});
    DeviceRow row{};
    while (devices.next() && device_row(devices, row)) {
        trace_entry(row);
        if (!row.has_id) return sql::Outcome::code(SQLITE_ABORT);
        pack_device(cursor, row);
        ++cursor.n_Index;
    }
    return devices.outcome();
}

// Fills the 34-byte entity record from a row of stmt::kSelectDevice; texts are cut to their widths and
// padded with zeros.
int entity_visitor(void *arg, int n, char **values, char **) {
    st_DectDevEntity entity{};
    entity.u8_Id = static_cast<uint8_t>(text::to_int(column_text(n, values, kId)));
    const std::string_view ext = column_text(n, values, kExt);
    std::memcpy(entity.ac_Ext, ext.data(), std::min(ext.size(), sizeof entity.ac_Ext));

    // A short IPEI text reads as if padded with zeros: its missing digits count as 0.
    std::array<char, 2 * sizeof entity.au8_Ipei> ipei{};
    const std::string_view ipei_text = column_text(n, values, kIpei);
    std::memcpy(ipei.data(), ipei_text.data(), std::min(ipei_text.size(), ipei.size()));
    for (std::size_t i = 0; i < sizeof entity.au8_Ipei; ++i) entity.au8_Ipei[i] = text::hex_byte(&ipei[2 * i]);

    entity.u8_Model = static_cast<uint8_t>(text::to_int(column_text(n, values, kModel)));
    const std::string_view name = column_text(n, values, kName);
    std::memcpy(entity.ac_Name, name.data(), std::min(name.size(), sizeof entity.ac_Name));
    entity.u8_Status = static_cast<uint8_t>(text::to_int(column_text(n, values, kStatus)));
    entity.u8_Type = static_cast<uint8_t>(text::to_int(column_text(n, values, kType)));
    static_assert(sizeof entity == 34);
    std::memcpy(arg, &entity, sizeof entity);
    return 0;
}

// The update of the column that a selector (the field id of the column in a record) names, or
// nullptr for a selector that names none.
const char *update_statement(int selector) {
    switch (selector) {
        case record::kFieldName: return stmt::kSetName;
        case record::kFieldIdentifier: return stmt::kSetExt;
        case record::kFieldType: return stmt::kSetType;
        default: return nullptr;
    }
}

// Adds the device `id`: EXT its decimal text, NAME "$1 " and the same text, STATUS 1.
sql::Outcome add(int id, const char *ipei, int type, int model) {
    std::array<char, text::kNumberText> ext{};
    std::array<char, text::kNumberText + 3> name{};
    std::snprintf(ext.data(), ext.size(), "%d", id);
    std::snprintf(name.data(), name.size(), "$1 %d", id);
    return run(stmt::kInsertDevice, {std::int64_t{id}, std::string_view(ext.data()), sql::text(ipei),
                                     std::int64_t{model}, std::string_view(name.data()), std::int64_t{type}});
}

}  // namespace dectlia::dect_device

using namespace dectlia;
using namespace dectlia::dect_device;

extern "C" {

// Returns 0 when the device was added, else SQLite's result code (an existing ID is refused).
DECTLIA_API int ifdb_liaAddDectDevEntry(int n_Id, const char *psz_Ipei, int n_Type, int n_Model) {
    const CallLock lock;
    return add(n_Id, psz_Ipei, n_Type, n_Model).rc;
}

DECTLIA_API int ifdb_liaDeleteDectDevEntry(int n_Id) {
    const CallLock lock;
    return sql::one_or_zero(run(stmt::kDeleteDevice, {std::int64_t{n_Id}}));
}

DECTLIA_API int ifdb_liaDeleteDectDevEntryZombies(void) {
    const CallLock lock;
    return sql::one_or_zero(run(stmt::kDeleteZombies));
}

DECTLIA_API int ifdb_liaDectDevEntryNumOf(void) {
    const CallLock lock;
    int count = 0;
    run(stmt::kCountAll, {}, list_read::count_reader, &count);
    return count;
}

DECTLIA_API void ifdb_liaResetDECTDevicelist(void) {
    const CallLock lock;
    run(stmt::kReset);
}

// Returns 0 when the update ran, else SQLite's result code; a selector other than 32, 33 or 34
// names no column, runs nothing and gives SQLITE_ERROR.
DECTLIA_API int ifdb_liaUpdateDectDevEntry(int n_Id, int n_Field, const char *psz_Text) {
    const CallLock lock;
    const char *statement = update_statement(n_Field);
    if (statement == nullptr) return SQLITE_ERROR;
    return run(statement, {sql::text(psz_Text), std::int64_t{n_Id}}).rc;
}

// 0 when the update ran, else SQLite's result code: a status the file did not take (a lock
// held past the busy timeout, a full disk) is not reported as set.
DECTLIA_API int ifdb_liaDectDevStatusSetAll(int n_Status) {
    const CallLock lock;
    return run(stmt::kSetAllStatus, {std::int64_t{n_Status}}).rc;
}

DECTLIA_API int ifdb_liaDectDevStatusSet(int n_Id, int n_Status) {
    const CallLock lock;
    return run(stmt::kSetStatus, {std::int64_t{n_Status}, std::int64_t{n_Id}}).rc;
}

DECTLIA_API int ifdb_liaDectDevEntityGet(int n_Id, uint8_t *pu8_Buffer) {
    const CallLock lock;
    pu8_Buffer[0] = 0xFF;
    run(stmt::kSelectDevice.text, {std::int64_t{n_Id}}, entity_visitor, pu8_Buffer);
    return 0;
}

DECTLIA_API int ifdb_liaInternalNameslistNumOf(int n_WithPhones) {
    const CallLock lock;
    int count = 0;
    list_read::count_rows(stmt::kCountDevices, count);
    if (n_WithPhones != 0) list_read::count_rows(stmt::kCountPhones, count);
    return count;
}

DECTLIA_API int ifdb_liaInternalNameslistReadByIndex(int n_Handset, int n_First, int n_Last, uint8_t *pu8_Buffer, int,
                                                     int *pn_Count, int n_WithPhones) {
    const CallLock lock;
    ifdb_ReadCursor cursor{n_Handset, pu8_Buffer, 0, n_First, n_Last, 1};
    if (!read_devices(cursor).ok()) {
        *pn_Count = 0;
        return 0;
    }
    // The phones continue the numbering after the last device; their failure keeps the devices.
    if (n_WithPhones != 0) list_read::read_inhome_rows(stmt::kSelectPhones, cursor);
    *pn_Count = cursor.n_Index - 1;
    return cursor.n_Pos;
}

DECTLIA_API int ifdb_liaInternalNameslistSearchById(int n_Id, int, uint8_t *pu8_Buffer, int, int *pn_Found) {
    const CallLock lock;
    ifdb_ReadCursor cursor{n_Id, pu8_Buffer, 0, 0, 0, 1};
    *pn_Found = search_device(n_Id, cursor).ok() ? cursor.n_Index - 1 : 0;
    return cursor.n_Pos;
}

}  // extern "C"
