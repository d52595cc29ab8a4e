// inhome_device.hpp - what other lists take from the in-home devices: the door's name by its
// extension, for the caller list's door calls, and the value callback of the lookups that copy
// one column (also the app devices').
#pragma once

#include <cstddef>

#include "sql.hpp"

namespace dectlia::inhome_device {

// Copies the NAME of the device with the extension into `name` (record::kNameBuffer bytes,
// IFDB_CLIST_NAME_BUFFER), emptied first; without one, an extension that begins with 0x1E gives
// "Eingangstür (v)", converted to Latin-9 (a found name is copied as stored). Returns the
// lookup's outcome; prints nothing.
sql::Outcome search_door_name(const char *ext, char *name);

// Row visitor that copies the first column into the buffer behind `buffer`, at most as many
// bytes as the column's name allows (LNAME 23, NAME 29, PWD 23, any other 2) and a zero; a
// NULL value stops the walk (1). Its trace line never shows a PWD value.
int value_visitor(void *buffer, int n_columns, char **values, char **names);

}  // namespace dectlia::inhome_device
