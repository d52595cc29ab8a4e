# Turns the schema file into a C++ source that defines dectlia::schema::kSql.
file(READ "${SCHEMA}" text)
file(WRITE "${OUTPUT}" "// Generated from schema/mgnt.sql; do not edit.\n#include \"schema.hpp\"\nnamespace dectlia::schema {\nconst char kSql[] = R\"dectlia_schema(${text})dectlia_schema\";\n}\n")
