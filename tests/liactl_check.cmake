cmake_minimum_required(VERSION 3.21)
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

# What check asks of each table comes from the tables' description: where the library's default
# rows fill a table by position only the count and the columns both named and filled have their
# places, the other named ones may stand anywhere; the caller list's types are fixed; the two
# screens may change places.
function(altered name expect_rc expect_text sql)
  execute_process(COMMAND ${LIACTL} init "${dir}/${name}.db" OUTPUT_QUIET)
  execute_process(COMMAND sqlite3 "${dir}/${name}.db" "${sql}")
  run(${expect_rc} "${expect_text}" ${LIACTL} check "${dir}/${name}.db")
endfunction()
altered(user 0 "tbl_user: columns ok"
        "DROP TABLE tbl_user; CREATE TABLE tbl_user (ID INTEGER PRIMARY KEY, A, B, C, D)")
altered(user4 1 "tbl_user: has 4 columns, the library expects 5"
        "DROP TABLE tbl_user; CREATE TABLE tbl_user (ID INTEGER PRIMARY KEY, A, B, C)")
altered(link 1 "\ntbl_appdev: has no column SIP_LINK\n"
        "ALTER TABLE tbl_appdev RENAME COLUMN SIP_LINK TO LINK")
altered(moved 1 "\ntbl_appdev: column 5 is ONLINE, the library expects LNAME\ntbl_appdev: has no column PWD\n"
        "DROP TABLE tbl_appdev;
         CREATE TABLE tbl_appdev (id INTEGER PRIMARY KEY, SIP_LINK, NONCE, SESSIONKEY, ONLINE, LNAME, X, Y)")
altered(types 1 "\ntbl_clist: column 4 DEVICE is declared varchar, the library expects text\ntbl_pbook: columns ok"
        "DROP TABLE tbl_clist;
         CREATE TABLE tbl_clist (ID INTEGER PRIMARY KEY, TDATE TEXT, CALLERID TEXT, DEVICE varchar, VALIDITY INTEGER,
                                 TYPE INTEGER)")
altered(screens 0 "tbl_inhomedev: columns ok"
        "DROP TABLE tbl_inhomedev;
         CREATE TABLE tbl_inhomedev (ID INTEGER PRIMARY KEY, EXT, KINDOF, NAME, CALLCODE, APPSCREEN, SCOPESCREEN,
                                 CAMERA)")
altered(dect 1 "tbl_dectdev: column 4 is NAME, the library expects MODEL"
        "DROP TABLE tbl_dectdev;
         CREATE TABLE tbl_dectdev (ID INTEGER PRIMARY KEY, EXT, IPEI, NAME, MODEL, STATUS, TYPE)")

# init fails plainly when it cannot create the file.
file(MAKE_DIRECTORY "${dir}/ro")
run(1 "cannot create" ${LIACTL} init "${dir}/ro/missing-folder/mgnt.db")
file(REMOVE_RECURSE "${dir}")
