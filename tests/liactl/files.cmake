# A damaged, a locked and a read-only file each give a true one-line answer and a non-zero exit;
# check names each problem once and the lock another process holds.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(db "${dir}/mgnt.db")
make_fixture("${db}")

function(fails rc regex)
  liactl(${rc} ${ARGN})
  expect_text("^liactl: ${regex}" "${ERR}")
  string(REGEX MATCHALL "\n" lines "${ERR}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "liactl ${ARGN}: not one line on standard error:\n${ERR}")
  endif()
  if(NOT "${OUT}" STREQUAL "")
    message(FATAL_ERROR "liactl ${ARGN} printed on standard output:\n${OUT}")
  endif()
endfunction()

# Damaged: pages 3 to 5 (the caller list and the phonebook with its first index) overwritten.
execute_process(COMMAND sqlite3 "${db}" "PRAGMA page_size" OUTPUT_VARIABLE page_size OUTPUT_STRIP_TRAILING_WHITESPACE)
set(damaged "${dir}/damaged.db")
file(COPY_FILE "${db}" "${damaged}")
execute_process(COMMAND dd if=/dev/zero "of=${damaged}" bs=${page_size} seek=2 count=3 conv=notrunc
                RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dd could not overwrite pages of ${damaged}")
endif()
foreach(list all missed phonebook)
  fails(1 "[^ ]*damaged.db is damaged: database disk image is malformed \\(liactl check tells more\\)" show "${damaged}" ${list})
endforeach()
liactl(1 show "${damaged}" all --json)
# An edit, a delete or a share by position counts first: a count that failed is a damaged file,
# never an empty list.
foreach(command "pb;edit;${damaged};1;--last;X" "pb;delete;${damaged};1" "pb;share;${damaged};1;--with;2"
                "calls;delete;${damaged};all;1" "calls;delete;${damaged};missed;1")
  fails(1 "[^ ]*damaged.db is damaged: database disk image is malformed \\(liactl check tells more\\)\n" ${command})
endforeach()
# Only the phonebook's first number index damaged: the caller lists still read, but their name
# lookups fail; the names are not shown blank.
set(index_damaged "${dir}/index_damaged.db")
file(COPY_FILE "${db}" "${index_damaged}")
execute_process(COMMAND sqlite3 "${db}" "SELECT rootpage FROM sqlite_master WHERE name='idx_pbook_home'"
                OUTPUT_VARIABLE index_page OUTPUT_STRIP_TRAILING_WHITESPACE)
math(EXPR index_seek "${index_page} - 1")
execute_process(COMMAND dd if=/dev/zero "of=${index_damaged}" bs=${page_size} seek=${index_seek} count=1 conv=notrunc
                RESULT_VARIABLE rc ERROR_QUIET)
foreach(options "all" "all;--mark-read" "missed;--json")
  fails(1 "the [A-Za-z]+ calls read failed: [^ ]*index_damaged.db is damaged: database disk image is malformed" show
        "${index_damaged}" ${options})
endforeach()
liactl(1 check "${damaged}")
expect_text("^integrity: tbl_clist: database disk image is malformed\n" "${OUT}")
expect_text("\nliactl: [^ ]*damaged.db is damaged: the quick check found [0-9]+ problems?\n$" "${OUT}")
string(REGEX MATCHALL "integrity: [^\n]*" problems "${OUT}")
set(unique ${problems})
list(REMOVE_DUPLICATES unique)
if(NOT problems STREQUAL unique)
  message(FATAL_ERROR "check named a problem twice:\n${OUT}")
endif()
liactl(1 check "${damaged}" --full)
expect_text("the integrity check found" "${OUT}")

# --json says the same as one object, for scripts; a file name is escaped as JSON wants it.
liactl(1 check "${damaged}" --json)
expect_text("^{\n  \"file\": \"[^\"]*damaged.db\",\n  \"check\": \"quick\",\n  \"intact\": false,\n  \"problems\": \\[\n    \"tbl_clist: database disk image is malformed\",\n" "${OUT}")
expect_text("\n  \"lock\": null,\n  \"usable\": false,\n  \"verdict\": \"[^\"]*damaged.db is damaged: the quick check found [0-9]+ problems?\"\n}\n$" "${OUT}")
string(ASCII 1 control)
set(odd "q\"b\\s${control}.db")
file(COPY_FILE "${db}" "${dir}/${odd}")
liactl(0 check "${odd}" --json)
expect_output(check.json)

# A text file is said to be one, once.
file(WRITE "${dir}/text.db" "not a database, just some text that is long enough to be looked at\n")
fails(1 "[^ ]*text.db is damaged: file is not a database\n" check "${dir}/text.db")

# Locked: another process holds an exclusive lock for 10 s; a read waits 2 s and says who.
set(locked "${dir}/locked.db")
file(COPY_FILE "${db}" "${locked}")
# hold(MODE SECONDS): a sqlite3 process in a session of its own (the test's end does not stop
# it) holds a transaction of that mode open for that long; it has begun when hold returns.
file(WRITE "${dir}/hold.sh" "(printf 'BEGIN %s;\\nUPDATE tbl_clist SET VALIDITY=VALIDITY;\\n' \"$2\"; sleep \"$3\") | sqlite3 \"$1\"\n")
function(hold mode seconds)
  execute_process(COMMAND sh -c "setsid sh '${dir}/hold.sh' '${locked}' ${mode} ${seconds} </dev/null >/dev/null 2>&1 & sleep 1")
endfunction()
hold(EXCLUSIVE 10)
fails(1 "[^ ]*locked.db: locked by another process for more than 2 s; process [0-9]+ holds an exclusive lock" show "${locked}" missed)
fails(1 "[^ ]*locked.db: locked by another process for more than 2 s" dev rename "${locked}" 1 X)
fails(1 "[^ ]*locked.db: locked by another process for more than 2 s" check "${locked}")
# The self-test in place waits for the lock once, as every command does, not at every step.
string(TIMESTAMP started "%s")
fails(1 "[^ ]*locked.db: locked by another process for more than 2 s; process [0-9]+ holds an exclusive lock" selftest "${locked}" --in-place)
string(TIMESTAMP ended "%s")
math(EXPR waited "${ended} - ${started}")
if(waited GREATER 4)
  message(FATAL_ERROR "selftest --in-place waited ${waited} s for the lock")
endif()
execute_process(COMMAND sh -c "sleep 5")
# A reserved lock (a write transaction open) lets check read: it names the lock and the file is usable.
hold(IMMEDIATE 4)
liactl(0 check "${locked}")
expect_text("\nlock: process [0-9]+ holds a reserved lock: its write transaction is open, reading goes on\n" "${OUT}")
fails(1 "[^ ]*locked.db: locked by another process for more than 2 s; process [0-9]+ holds a reserved lock" pb delete "${locked}" 1)
execute_process(COMMAND sh -c "sleep 2")
liactl(0 check "${locked}")
expect_text("\nlock: none\n" "${OUT}")

# In WAL mode every open connection holds a shared lock on the file: what another process does
# is told by its locks in the -shm. A writer, a reader, and one that only has the file open.
set(wal "${dir}/wal.db")
file(COPY_FILE "${db}" "${wal}")
execute_process(COMMAND sqlite3 "${wal}" "PRAGMA journal_mode=WAL" OUTPUT_QUIET)
# open.sh FILE SECONDS STATEMENT...: a sqlite3 process runs the statements and keeps the file
# open for that long, in a session of its own.
file(WRITE "${dir}/open.sh" "f=$1; t=$2; shift 2; (for s in \"$@\"; do printf '%s;\\n' \"$s\"; done; sleep $t) | sqlite3 $f\n")
set(writer "BEGIN IMMEDIATE" "UPDATE tbl_clist SET VALIDITY=VALIDITY")
set(reader "BEGIN" "SELECT count(*) FROM tbl_clist")
set(idle "SELECT 1")
set(writer_lock "process [0-9]+ holds the WAL write lock: it is writing, reading goes on")
set(reader_lock "process [0-9]+ holds a WAL read lock: it is reading, writing goes on")
set(idle_lock "none")
foreach(other writer reader idle)
  set(statements "")
  foreach(statement ${${other}})
    string(APPEND statements " '${statement}'")
  endforeach()
  execute_process(COMMAND sh -c "setsid sh '${dir}/open.sh' '${wal}' 3 ${statements} </dev/null >/dev/null 2>&1 & sleep 1")
  liactl(0 check "${wal}")
  expect_text("\nlock: ${${other}_lock}\n" "${OUT}")
  execute_process(COMMAND sh -c "sleep 3")
endforeach()

# Read-only: every edit says so; a plain show still reads. Root writes any file, so the tool runs
# as nobody there.
set(ro "${dir}/ro")
file(MAKE_DIRECTORY "${ro}")
file(COPY_FILE "${db}" "${ro}/mgnt.db")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(saved_liactl "${LIACTL}")
if(uid STREQUAL "0")
  set(LIACTL setpriv --reuid=nobody --regid=nogroup --clear-groups ${LIACTL})
  file(CHMOD "${dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
file(CHMOD "${ro}/mgnt.db" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
fails(1 "cannot write [^ ]*ro/mgnt.db: read-only\n" dev rename "${ro}/mgnt.db" 1 X)
fails(1 "cannot write [^ ]*ro/mgnt.db: read-only\n" pb add "${ro}/mgnt.db" --last X)
fails(1 "cannot write [^ ]*ro/mgnt.db: read-only\n" calls delete "${ro}/mgnt.db" all --all)
fails(1 "cannot write [^ ]*ro/mgnt.db: read-only\n" show "${ro}/mgnt.db" missed --mark-read)
liactl(0 show "${ro}/mgnt.db" missed)
expect_text("^Missed calls, handset 1: 1-1 of 1\n" "${OUT}")
# A writable file in a folder that is not: its journal cannot be made.
file(CHMOD "${ro}/mgnt.db" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE WORLD_READ WORLD_WRITE)
file(CHMOD "${ro}" PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
fails(1 "cannot write [^ ]*ro/mgnt.db: its folder [^ ]*ro is read-only" dev rename "${ro}/mgnt.db" 1 X)
file(CHMOD "${ro}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(LIACTL "${saved_liactl}")
done()
