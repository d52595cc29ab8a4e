// ifdb_lia_clist.hpp - internal interface of the caller lists: storing a call, the counts by
// list id, the deletes with their renumbering, and the window reads with name lookup.
//
// Statements are fixed texts; caller numbers, device texts and list types are bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dectlia.h"
#include "diag.hpp"
#include "record.hpp"
#include "sql.hpp"
#include "tables.hpp"

namespace dectlia::clist {

inline constexpr diag::Module kModule{"dectlia/ifdb_lia_clist"};

// The phonebook lookups of a caller's last name, in the order they are tried, with the field
// id that a match gives the number. The number is bound; each column has its index.
struct NameLookup {
    const char *statement;
    std::uint8_t field_id;
};
inline constexpr NameLookup kNameLookups[] = {
    {"SELECT LNAME FROM tbl_pbook WHERE HOME=?1", record::kFieldHome},
    {"SELECT LNAME FROM tbl_pbook WHERE OFFICE=?1", record::kFieldOffice},
    {"SELECT LNAME FROM tbl_pbook WHERE MOBILE=?1", record::kFieldMobile},
};

// Stores one call (VALIDITY the entry's digit, TYPE, the date as decimal text).
// Returns the insert's outcome; a refusal for a VALIDITY that is no digit.
// Prints the insert with its values on standard error; the executor's line on a failure.
sql::Outcome add(const st_liaCallerListEntry &entry);

// Counts the entries of a list id (1..4 by TYPE, 6 new missed calls, 7 all), of any size.
// Returns the count; 0 and a refusal for any other id, 0 and the failure of a failed statement.
// Prints the statement and the count as diagnostic lines; the executor's line on a failure.
sql::Result<int> entry_count(int list_id);

// Deletes the entry at `position` of list `type` (1..4, 255 all calls), or the whole list, and
// renumbers the entries 1..N in the same transaction, in place (only the rows whose ID changes
// are written; no table is created or changed).
// Returns the delete's outcome (a position below 1 is refused, a type the lists do not have runs
// the empty statement, which succeeds); a failure when nothing was kept.
// Prints the delete as a trace line; the executor's line on a failure.
sql::Outcome delete_entry(int position, int type);
sql::Outcome delete_all(int type);

// Renumbers tbl_clist 1..N in its ID order, in place and atomically (joining an open
// transaction), and removes work tables an earlier version's rebuild left.
// Returns success when the entries are numbered 1..N afterwards, a failure when nothing changed.
sql::Outcome reorganize();

// Reads the window first..last of `query` into `buffer`: a list without door calls names the
// columns of a call, one with door calls DEVICE too; a table without one of them fails the
// read. The packed calls not yet read are marked as read after the walk, in one write
// transaction that waits for another writer's lock like any write (none when all were read).
// Returns the bytes written. Writes the number of all rows to `count`.
// Prints the executor's line when the query or the marking fails (the records stay as packed).
int read(tables::Select<tables::clist::kCall> query, int first, int last, std::uint8_t *buffer, int *count);
int read(tables::Select<tables::clist::kDoorCall> query, int first, int last, std::uint8_t *buffer, int *count);

// Finds the last name of the phonebook entry holding `number`, trying home, office, mobile.
// Returns the executor's verdict on the last query run (success without a number).
// Writes the name into `name` (record::kNameBuffer bytes, empty on entry) and the matching field
// id to `field_id`, which stays as it was without a match.
sql::Outcome search_last_name(const char *number, char *name, int *field_id);

}  // namespace dectlia::clist
