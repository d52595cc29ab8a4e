# The exported names of dectlia/exports.list, in its order: the first word of every line that
# begins with a letter or '_' (other lines are comments and blank lines). Used by the scripts
# that write the linker version script and check the library and the Debian symbols file.
function(dectlia_exported_names list_file out_var)
  file(STRINGS "${list_file}" lines REGEX "^[A-Za-z_]")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[A-Za-z_0-9]+" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()
