# backup and restore: the whole database by SQLite's online backup, the source unchanged, the
# destination whole or not written, a damaged backup never restored, and no restore under a
# process that has the file open for writing unless asked.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(db "${dir}/mgnt.db")
make_fixture("${db}")
liactl(0 pb share "${db}" 1 --with 3)

# rows(FILE): every row of every table, in the order of their ids.
function(rows file)
  set(text "")
  foreach(table tbl_user tbl_clist tbl_pbook tbl_inhomedev tbl_dectdev tbl_appdev)
    execute_process(COMMAND sqlite3 "${file}" "SELECT * FROM ${table} ORDER BY 1" OUTPUT_VARIABLE table_rows
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${file}: ${table} cannot be read")
    endif()
    string(APPEND text "${table}\n${table_rows}")
  endforeach()
  set(ROWS "${text}" PARENT_SCOPE)
endfunction()
rows("${db}")
set(original "${ROWS}")

# In WAL mode with rows still in the -wal: the backup has them, and the file and its -wal stay.
file(COPY_FILE "${db}" "${dir}/wal.db")
execute_process(COMMAND sqlite3 "${dir}/wal.db" "PRAGMA journal_mode=WAL" OUTPUT_QUIET)
file(WRITE "${dir}/add.sql" ".dbconfig no_ckpt_on_close on\nUPDATE tbl_pbook SET ACCRIGHTS='12' WHERE ID=5;\n")
execute_process(COMMAND sqlite3 "${dir}/wal.db" INPUT_FILE "${dir}/add.sql" OUTPUT_QUIET)
remember_files("${dir}/wal.db" "${dir}/wal.db-wal")
liactl(0 backup "${dir}/wal.db" "${dir}/backup.db")
expect_text("^liactl: backed up ${dir}/wal.db to ${dir}/backup.db \\(integrity check ok\\)\n$" "${OUT}")
expect_same_files("${dir}/wal.db" "${dir}/wal.db-wal")
rows("${dir}/backup.db")
set(backed_up "${ROWS}")
string(REPLACE "5|Zorro|Zeta|||0160|2|" "5|Zorro|Zeta|||0160|12|" expected "${original}")
if(NOT backed_up STREQUAL expected)
  message(FATAL_ERROR "the backup differs:\n${backed_up}\n--- expected\n${expected}")
endif()

# Restored over a changed file, and as a new file.
liactl(0 pb delete "${db}" 1)
liactl(0 restore "${dir}/backup.db" "${db}")
expect_text("^liactl: restored ${db} from ${dir}/backup.db \\(integrity check ok\\)\n$" "${OUT}")
rows("${db}")
if(NOT ROWS STREQUAL backed_up)
  message(FATAL_ERROR "the restored file differs from the backup:\n${ROWS}")
endif()
liactl(0 restore "${dir}/backup.db" "${dir}/new.db")
rows("${dir}/new.db")
if(NOT ROWS STREQUAL backed_up)
  message(FATAL_ERROR "the new restored file differs from the backup:\n${ROWS}")
endif()

# Refused: a damaged or foreign backup, a destination with a journal beside it, a restore under
# a process that has the file open for writing (--force restores all the same).
execute_process(COMMAND sqlite3 "${db}" "PRAGMA page_size" OUTPUT_VARIABLE page_size OUTPUT_STRIP_TRAILING_WHITESPACE)
file(COPY_FILE "${dir}/new.db" "${dir}/damaged.db")
execute_process(COMMAND dd if=/dev/zero "of=${dir}/damaged.db" bs=${page_size} seek=3 count=1 conv=notrunc ERROR_QUIET)
file(WRITE "${dir}/text.db" "not a database, just some text that is long enough to be looked at\n")
execute_process(COMMAND sqlite3 "${dir}/other.db" "CREATE TABLE t(x)")
file(WRITE "${dir}/busy.db-journal" "")
file(WRITE "${dir}/open.sh" "(printf 'SELECT 1;\\n'; sleep $2) | sqlite3 $1\n")
execute_process(COMMAND sh -c "setsid sh '${dir}/open.sh' '${db}' 4 </dev/null >/dev/null 2>&1 & sleep 1")
remember_files("${db}")
foreach(case
    "restore|${dir}/damaged.db|${db}=${dir}/damaged.db is damaged: [^\n]*; nothing was restored"
    "restore|${dir}/text.db|${db}=${dir}/text.db is damaged: file is not a database; nothing was restored"
    "restore|${dir}/other.db|${db}=${dir}/other.db is not a management database: it has no table tbl_pbook; nothing was restored"
    "backup|${db}|${dir}/busy.db=${dir}/busy.db-journal is beside ${dir}/busy.db: it is a database in use or not closed cleanly; ${dir}/busy.db was not written"
    "backup|${dir}/damaged.db|${dir}/copy.db=the copy failed its integrity check: [^\n]*; ${dir}/copy.db was not written"
    "restore|${dir}/backup.db|${db}=${db} is open for writing by process [0-9]+ .sqlite3.; stop it first, or give --force to restore while it runs")
  string(FIND "${case}" "=" at)
  string(SUBSTRING "${case}" 0 ${at} command)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${case}" ${at} -1 message)
  string(REPLACE "|" ";" command "${command}")
  liactl(1 ${command})
  expect_text("^liactl: ${message}\n$" "${ERR}")
endforeach()
expect_same_files("${db}")
if(EXISTS "${dir}/copy.db" OR EXISTS "${dir}/busy.db")
  message(FATAL_ERROR "a refused backup was written")
endif()
liactl(0 restore "${dir}/backup.db" "${db}" --force)
execute_process(COMMAND sh -c "sleep 3")

# A backup over an older one on a full disk: the older one stays whole, nothing is left beside it.
if(FULL_DISK)
  set(full "${dir}/full")
  file(MAKE_DIRECTORY "${full}")
  file(COPY_FILE "${db}" "${full}/old.db")
  remember_files("${full}/old.db")
  foreach(room 0 20000)
    on_full_disk("${full}" ${room} 1 backup "${dir}/wal.db" "${full}/old.db")
    expect_text("^liactl: cannot write ${full}/old.db: [^\n]*\n$" "${ERR}")
    expect_same_files("${full}/old.db")
    file(GLOB left "${full}/*")
    if(NOT left STREQUAL "${full}/old.db")
      message(FATAL_ERROR "left beside the backup: ${left}")
    endif()
  endforeach()
endif()
done()
