// ifdb_lia_clist.hpp - internal interface of the caller lists: storing a call, the counts by
// list id, the deletes with their renumbering, and the window reads with name lookup.
//
// Statements are built only from integers; caller numbers and device texts are bound.
#pragma once

#include <cstdint>
#include <string_view>

#include "dectlia.h"
#include "diag.hpp"

namespace dectlia::clist {

inline constexpr diag::Module kModule{"dectlia/ifdb_lia_clist"};

// Field ids of a caller-list record.
inline constexpr std::uint8_t kFieldDate = 2;
inline constexpr std::uint8_t kFieldNumber = 18;  // a number no phonebook entry holds
inline constexpr std::uint8_t kFieldHome = 19;
inline constexpr std::uint8_t kFieldOffice = 20;
inline constexpr std::uint8_t kFieldMobile = 21;
inline constexpr std::uint8_t kFieldName = 23;
inline constexpr std::uint8_t kFieldState = 28;  // VALIDITY then TYPE
inline constexpr std::uint8_t kFieldZero = 29;

// Width of a caller's name on a handset, and the name buffer it is fitted in.
inline constexpr int kNameWidth = 19;
inline constexpr std::size_t kNameBuffer = IFDB_CLIST_NAME_BUFFER;

// The phonebook lookups of a caller's last name, in the order they are tried, with the field
// id that a match gives the number. The number is bound; each column has its index.
struct NameLookup {
    const char *statement;
    std::uint8_t field_id;
};
inline constexpr NameLookup kNameLookups[] = {
    {"SELECT LNAME FROM tbl_pbook WHERE HOME=?1", kFieldHome},
    {"SELECT LNAME FROM tbl_pbook WHERE OFFICE=?1", kFieldOffice},
    {"SELECT LNAME FROM tbl_pbook WHERE MOBILE=?1", kFieldMobile},
};

// The six statements of the renumbering, in the order they run.
inline constexpr const char *kReorganize[] = {
    "CREATE TABLE tmp_tbl_clist AS SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM tbl_clist",
    "CREATE TABLE tbl_test (ID integer primary key, TDATE text, CALLERID text, DEVICE text,VALIDITY integer, TYPE "
    "integer)",
    "INSERT INTO tbl_test(TDATE,CALLERID,DEVICE,VALIDITY,TYPE) SELECT TDATE,CALLERID,DEVICE,VALIDITY,TYPE FROM "
    "tmp_tbl_clist",
    "DROP TABLE tbl_clist",
    "DROP TABLE tmp_tbl_clist",
    "ALTER TABLE tbl_test RENAME TO tbl_clist",
};

// Stores one call; 1 stored, 0 refused or failed.
int add(const st_liaCallerListEntry &entry);

// Number of entries of a list id (1..4 by TYPE, 6 new missed calls, 7 all); 0 for any other
// id or a failed statement. Counts of any size.
int entry_count(int list_id);

// Deletes the entry at `position` of list `type` (1..4, 255 all calls), or the whole list, and
// renumbers the table in the same transaction. Results as the exported deletes.
int delete_entry(int position, int type);
int delete_all(int type);

// Renumbers tbl_clist 1..N in its row order, atomically (joining an open transaction); 1 when
// the table was rebuilt, 0 when nothing changed.
int reorganize();

// Reads the window first..last of `query` into `buffer`; the number of all rows goes to `count`.
// The packed calls not yet read are marked as read after the walk, in one write transaction
// (none when all were read); a marking that fails is printed and leaves the records as packed.
int read(std::string_view query, int first, int last, std::uint8_t *buffer, int *count);

// Finds the last name of the phonebook entry holding `number` (the executor's result of the
// last query run). `name` has kNameBuffer bytes and is empty on entry.
int search_last_name(const char *number, char *name, int *field_id);

}  // namespace dectlia::clist
