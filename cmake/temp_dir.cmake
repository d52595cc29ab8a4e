# For test scripts (cmake -P): dectlia_temp_dir(VAR NAME) makes a fresh, empty folder
# $TMPDIR/dectlia-NAME-<random> (/tmp without TMPDIR) and stores its path in VAR.
function(dectlia_temp_dir var name)
  if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "")
    set(tmp "$ENV{TMPDIR}")
  else()
    set(tmp "/tmp")
  endif()
  string(RANDOM LENGTH 10 suffix)
  set(dir "${tmp}/dectlia-${name}-${suffix}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()
