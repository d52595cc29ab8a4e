# Writes the linker version script that exports exactly the names of dectlia/exports.list.
include("${CMAKE_CURRENT_LIST_DIR}/exported_names.cmake")
dectlia_exported_names("${LIST}" names)
set(body "{\n  global:\n")
foreach(name IN LISTS names)
  string(APPEND body "    ${name};\n")
endforeach()
string(APPEND body "  local:\n    *;\n};\n")
file(WRITE "${OUTPUT}" "${body}")
