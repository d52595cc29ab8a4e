// abi_layout.cpp - compile-time proof that the records the host passes by pointer have the
// agreed layout in both data models the library is built for (64-bit pointers and armhf's
// 32-bit ones). A build whose layout would differ from the DECT stack's does not compile.
#include <climits>
#include <cstddef>

#include "dectlia.h"

namespace dectlia::abi {

constexpr bool kLp64 = sizeof(void *) == 8;
static_assert(kLp64 || sizeof(void *) == 4, "only 64-bit and 32-bit pointers are laid out");
static_assert(sizeof(int) == 4 && CHAR_BIT == 8, "int must be 32 bits and bytes 8 bits");

// The agreed value with 64-bit pointers, or with 32-bit pointers.
constexpr std::size_t at(std::size_t lp64, std::size_t ilp32) { return kLp64 ? lp64 : ilp32; }

// Phonebook request and result.
static_assert(offsetof(ListAccessParam, u8_EntryNum) == 8 && offsetof(ListAccessParam, u8_StartIndex) == 9 &&
              offsetof(ListAccessParam, u8_EndIndex) == 10 && offsetof(ListAccessParam, u8_FieldId) == 11 &&
              offsetof(ListAccessParam, u8_EntryId) == 13 && offsetof(ListAccessParam, u8_Position) == 14);
static_assert(offsetof(ListAccessParam, sz_SearchText) == 16 && sizeof(ListAccessParam::sz_SearchText) == 24 &&
              offsetof(ListAccessParam, u16_DataLen) == 40);
static_assert(offsetof(ListAccessParam, pu8_Data) == at(48, 44) && offsetof(ListAccessParam, u8_Result) == at(56, 48) &&
              sizeof(ListAccessParam) == at(64, 52));

// Cash views, exported as an array of eight.
static_assert(sizeof(LiaCashView) == 11 && offsetof(LiaCashView, u8_EntryIndex) == 2 &&
              offsetof(LiaCashView, u8_NewLetter) == 9 && offsetof(LiaCashView, u8_Mode) == 10);

// A call to store.
static_assert(offsetof(st_liaCallerListEntry, u32_Type) == 4 && offsetof(st_liaCallerListEntry, sz_Device) == 8 &&
              sizeof(st_liaCallerListEntry::sz_Device) == 44);
static_assert(offsetof(st_liaCallerListEntry, psz_CallerId) == at(56, 52) &&
              offsetof(st_liaCallerListEntry, u32_Date) == at(64, 56) && sizeof(st_liaCallerListEntry) == at(72, 60));

// The entry a phonebook add inserts.
static_assert(offsetof(st_PBookEntryRecord, sz_FirstName) == 4 && offsetof(st_PBookEntryRecord, sz_LastName) == 34 &&
              offsetof(st_PBookEntryRecord, sz_Home) == 64 && offsetof(st_PBookEntryRecord, sz_Office) == 94 &&
              offsetof(st_PBookEntryRecord, sz_Mobile) == 124 &&
              offsetof(st_PBookEntryRecord, sz_AccessRights) == 174 && sizeof(st_PBookEntryRecord) == 184);

// Sample phonebook entry of the self-test, also the record packed entries are decoded into.
static_assert(offsetof(st_PBEntry, sz_LastName) == 19 && offsetof(st_PBEntry, sz_Home) == 38 &&
              offsetof(st_PBEntry, sz_Office) == 57 && offsetof(st_PBEntry, sz_Mobile) == 76 &&
              offsetof(st_PBEntry, u8_NewLetter) == 95 && offsetof(st_PBEntry, u8_Spare) == 96 &&
              sizeof(st_PBEntry) == 97);

// DECT time and date.
static_assert(sizeof(st_DectTimeDate) == 5 && offsetof(st_DectTimeDate, u8_Minute) == 4);

// Device entity.
static_assert(sizeof(st_DectDevEntity) == 34 && offsetof(st_DectDevEntity, ac_Ext) == 1 &&
              offsetof(st_DectDevEntity, au8_Ipei) == 6 && offsetof(st_DectDevEntity, u8_Model) == 11 &&
              offsetof(st_DectDevEntity, ac_Name) == 12 && offsetof(st_DectDevEntity, u8_Status) == 32 &&
              offsetof(st_DectDevEntity, u8_Type) == 33);

// App lists: fifteen devices and their count.
static_assert(offsetof(st_InhomeDevEntry, sz_CallCode) == 4 && offsetof(st_InhomeDevEntry, sz_Kind) == 24 &&
              offsetof(st_InhomeDevEntry, u8_Camera) == 44 && offsetof(st_InhomeDevEntry, sz_Name) == 45 &&
              sizeof(st_InhomeDevEntry) == 96);
static_assert(offsetof(st_InhomeDevContainer, n_Count) == 15 * 96 && sizeof(st_InhomeDevContainer) == 15 * 96 + 4);

// Read cursor of the window reads.
static_assert(offsetof(ifdb_ReadCursor, pu8_Buffer) == at(8, 4) && offsetof(ifdb_ReadCursor, n_Pos) == at(16, 8) &&
              offsetof(ifdb_ReadCursor, n_First) == at(20, 12) && offsetof(ifdb_ReadCursor, n_Last) == at(24, 16) &&
              offsetof(ifdb_ReadCursor, n_Index) == at(28, 20) && sizeof(ifdb_ReadCursor) == at(32, 24));

}  // namespace dectlia::abi
