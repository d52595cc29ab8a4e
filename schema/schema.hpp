// schema.hpp - the management database schema as text, embedded from schema/mgnt.sql at build
// time, for the host tool and the tests. The library itself creates no table.
#pragma once

namespace dectlia::schema {

extern const char kSql[];

}  // namespace dectlia::schema
