# Writes the linker version script that exports exactly the names of dectlia/exports.list.
file(STRINGS "${LIST}" lines REGEX "^[A-Za-z_]")
set(body "{\n  global:\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[A-Za-z_0-9]+" name "${line}")
  string(APPEND body "    ${name};\n")
endforeach()
string(APPEND body "  local:\n    *;\n};\n")
file(WRITE "${OUTPUT}" "${body}")
