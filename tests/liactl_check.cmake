cmake_minimum_required(VERSION 3.20)
# liactl init creates a usable database and refuses to overwrite it; liactl check names what
# is wrong with a database whose tables are missing or out of order.
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/temp_dir.cmake")
dectlia_temp_dir(dir liactl)

function(run expect_rc expect_text)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${expect_text}")
    message(FATAL_ERROR "${ARGN}: output lacks '${expect_text}':\n${out}${err}")
  endif()
endfunction()

run(0 "created" ${LIACTL} init "${dir}/mgnt.db")
run(0 "is a usable management database" ${LIACTL} check "${dir}/mgnt.db")
run(1 "already exists" ${LIACTL} init "${dir}/mgnt.db")
run(1 "does not exist" ${LIACTL} check "${dir}/none.db")

# A database with a phonebook whose columns are swapped and no other tables.
execute_process(COMMAND sqlite3 "${dir}/bad.db"
                "CREATE TABLE tbl_pbook (ID INTEGER PRIMARY KEY, FNAME, LNAME, HOME, OFFICE, MOBILE, ACCRIGHTS, ATTRIBUTE)"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sqlite3 command-line tool is needed for this test")
endif()
run(1 "tbl_pbook: column 2 is FNAME, the library expects LNAME" ${LIACTL} check "${dir}/bad.db")
run(1 "tbl_dectdev: missing" ${LIACTL} check "${dir}/bad.db")

# A phonebook whose ID is not the integer primary key cannot number new entries.
execute_process(COMMAND sqlite3 "${dir}/nokey.db"
                "CREATE TABLE tbl_pbook (ID TEXT, LNAME, FNAME, HOME, OFFICE, MOBILE, ACCRIGHTS, ATTRIBUTE)")
run(1 "tbl_pbook: column 1 ID is not the INTEGER PRIMARY KEY" ${LIACTL} check "${dir}/nokey.db")

# init fails plainly when it cannot create the file.
file(MAKE_DIRECTORY "${dir}/ro")
run(1 "cannot create" ${LIACTL} init "${dir}/ro/missing-folder/mgnt.db")
file(REMOVE_RECURSE "${dir}")
