// rows.hpp - the databases the fault and crash tests start from, written on a plain connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "fixture.hpp"

namespace dectlia::fault {

// For the reads: DECT devices, an installation with doors, phones and switches, and a
// phonebook shared by handsets 1 and 2.
void arrange_lists(sqlite3 *db);
// For the writes: an installation of the host's own, DECT devices, a phonebook shared by
// handsets 1 to 3, a caller list with gaps in its ids, app slots and user accounts.
void arrange_rows(sqlite3 *db);

// A request record: the fields [id][text][0x00] in order, then the closing 0x00.
using test::record_of;

}  // namespace dectlia::fault
