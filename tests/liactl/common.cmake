# common.cmake - shared by the liactl test scripts: a temporary folder, running liactl (LIACTL
# holds the command, with the emulator of a cross build in front), comparing its output with an
# expected file, and the fixture database.
cmake_minimum_required(VERSION 3.21)

# Dates are shown in local time: the expected texts are in UTC. No setting of the machine
# reaches the tool.
set(ENV{TZ} UTC)
foreach(setting DECTLIA_DB DECTLIA_PIC_STORAGE DECTLIA_ADMIN_PASSWORD DECTLIA_USER_PASSWORD NO_COLOR)
  unset(ENV{${setting}})
endforeach()

get_filename_component(LIACTL_TESTS "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(EXPECTED "${LIACTL_TESTS}/expected")

include("${LIACTL_TESTS}/../../cmake/temp_dir.cmake")
dectlia_temp_dir(dir liactl)

# liactl(RC args...): runs liactl, fails unless it exits with RC; leaves OUT and ERR behind. An
# argument <empty> stands for one empty argument (CMake drops empty list elements).
function(liactl expect_rc)
  set(before ${ARGN})
  set(after "")
  list(FIND before "<empty>" at)
  if(at GREATER -1)
    list(SUBLIST before ${at} -1 after)
    list(SUBLIST before 0 ${at} before)
    list(POP_FRONT after)
    execute_process(COMMAND ${LIACTL} ${before} "" ${after} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    WORKING_DIRECTORY "${dir}")
  else()
    execute_process(COMMAND ${LIACTL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    WORKING_DIRECTORY "${dir}")
  endif()
  if(NOT "${rc}" STREQUAL "${expect_rc}")
    message(FATAL_ERROR "liactl ${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

# expect_output(NAME): OUT must equal the file expected/NAME byte for byte.
function(expect_output name)
  file(READ "${EXPECTED}/${name}" want)
  if(NOT "${OUT}" STREQUAL "${want}")
    file(WRITE "${dir}/${name}.actual" "${OUT}")
    message(FATAL_ERROR "output differs from expected/${name}:\n--- expected\n${want}--- actual\n${OUT}")
  endif()
endfunction()

# expect_text(REGEX TEXT...): the text must match.
function(expect_text regex)
  if(NOT "${ARGN}" MATCHES "${regex}")
    message(FATAL_ERROR "'${regex}' not found in:\n${ARGN}")
  endif()
endfunction()

# make_fixture(DB): a management database with the defaults and the rows of fixture.sql.
function(make_fixture db)
  liactl(0 init "${db}" --defaults)
  execute_process(COMMAND sqlite3 "${db}" INPUT_FILE "${LIACTL_TESTS}/fixture.sql" RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the sqlite3 command-line tool is needed for this test: ${err}")
  endif()
endfunction()

# done(): removes the temporary folder.
macro(done)
  file(REMOVE_RECURSE "${dir}")
endmacro()

# on_full_disk(FOLDER BYTES RC args...): runs liactl as liactl() does, with the disk of FOLDER
# full once BYTES more have been written into it (the preloaded shim FULL_DISK). Scripts leave
# their full-disk cases out where FULL_DISK is empty (a cross build).
function(on_full_disk folder bytes expect_rc)
  # A liactl built with AddressSanitizer wants its runtime first; the shim has no part in what
  # the sanitizer watches, so it may come before it.
  set(asan_options "$ENV{ASAN_OPTIONS}")
  set(ENV{ASAN_OPTIONS} "${asan_options}:verify_asan_link_order=0")
  set(ENV{LD_PRELOAD} "${FULL_DISK}")
  set(ENV{LIACTL_FULL_DIR} "${folder}")
  set(ENV{LIACTL_FULL_AFTER} "${bytes}")
  liactl(${expect_rc} ${ARGN})
  unset(ENV{LD_PRELOAD})
  unset(ENV{LIACTL_FULL_DIR})
  unset(ENV{LIACTL_FULL_AFTER})
  set(ENV{ASAN_OPTIONS} "${asan_options}")
  set(OUT "${OUT}" PARENT_SCOPE)
  set(ERR "${ERR}" PARENT_SCOPE)
endfunction()

# expect_same_files(FILES...): each file holds what it held when remember_files(FILES...) ran.
function(remember_files)
  foreach(file ${ARGN})
    file(SHA256 "${file}" hash)
    set_property(GLOBAL PROPERTY "remembered ${file}" "${hash}")
  endforeach()
endfunction()
function(expect_same_files)
  foreach(file ${ARGN})
    get_property(before GLOBAL PROPERTY "remembered ${file}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file} is gone")
    endif()
    file(SHA256 "${file}" after)
    if(NOT before STREQUAL after)
      message(FATAL_ERROR "${file} was changed")
    endif()
  endforeach()
endfunction()
