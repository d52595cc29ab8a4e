# A full disk never costs the user a file, and no command says it did what the disk refused.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(db "${dir}/mgnt.db")
make_fixture("${db}")

# An export to standard output that cannot be written fails, whatever the size.
foreach(handset 1 3)
  execute_process(COMMAND ${LIACTL} pb export "${db}" --handset ${handset} OUTPUT_FILE /dev/full
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "liactl: cannot write the export: No space left on device\n")
    message(FATAL_ERROR "export to /dev/full: exit ${rc}\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${LIACTL} show "${db}" all OUTPUT_FILE /dev/full RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "liactl: cannot write the output: No space left on device\n")
  message(FATAL_ERROR "show to /dev/full: exit ${rc}\n${err}")
endif()
liactl(1 pb export "${db}" -o /dev/full)
expect_text("^liactl: cannot write /dev/full: No space left on device\n$" "${ERR}")

if(NOT FULL_DISK)
  done()
  return()
endif()

# An export over an older one: the disk fills up after 0, 100 bytes; the old file stays whole and
# no temporary file is left beside it.
set(full "${dir}/full")
file(MAKE_DIRECTORY "${full}")
file(WRITE "${full}/old.vcf" "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Alt;;;;\r\nTEL:0301\r\nEND:VCARD\r\n")
remember_files("${full}/old.vcf")
foreach(room 0 100)
  foreach(format vcard csv)
    on_full_disk("${full}" ${room} 1 pb export "${db}" --format ${format} -o "${full}/old.vcf")
    expect_text("^liactl: cannot write [^ ]*/full/old.vcf: No space left on device\n$" "${ERR}")
    expect_same_files("${full}/old.vcf")
    file(GLOB left "${full}/*")
    if(NOT left STREQUAL "${full}/old.vcf")
      message(FATAL_ERROR "left beside the export: ${left}")
    endif()
  endforeach()
endforeach()
on_full_disk("${full}" 100000 0 pb export "${db}" -o "${full}/old.vcf")
file(READ "${full}/old.vcf" exported)
expect_text("^BEGIN:VCARD.*\nN:Adam;Bert;" "${exported}")

# An import the disk refuses, at the first add or at the commit, in either journal mode: nothing
# is said to be added, one line says nothing was stored, and the file is as it was. A dry run
# needs no room on the disk.
file(WRITE "${dir}/two.vcf" "BEGIN:VCARD\nVERSION:3.0\nN:Eins;A\nTEL;TYPE=HOME:0301\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:3.0\nN:Zwei;B\nTEL;TYPE=HOME:0302\nEND:VCARD\n")
foreach(mode DELETE WAL)
  set(target "${full}/import-${mode}.db")
  file(COPY_FILE "${db}" "${target}")
  execute_process(COMMAND sqlite3 "${target}" "PRAGMA journal_mode=${mode}" OUTPUT_QUIET)
  liactl(0 show "${target}" phonebook)  # a WAL file's -shm is there, as beside a running base station
  remember_files("${target}")
  foreach(room 0 12000)
    on_full_disk("${full}" ${room} 1 pb import "${target}" "${dir}/two.vcf")
    # A WAL file that no other process has open needs its -shm grown before the import begins.
    expect_text("^liactl: [^\n]*(the disk is full|database or disk is full)(; nothing was stored)?\n$" "${ERR}")
    if(NOT OUT STREQUAL "")
      message(FATAL_ERROR "an import that stored nothing said:\n${OUT}")
    endif()
    expect_same_files("${target}")
    on_full_disk("${full}" 0 0 pb import "${target}" "${dir}/two.vcf" --dry-run)
    expect_text("^line 1: Eins, A: would be added\nline 6: Zwei, B: would be added\nliactl: dry run: 2 of 2 contacts"
                "${OUT}")
  endforeach()
  liactl(0 show "${target}" phonebook)
  expect_text("^Phonebook, handset 1: 1-4 of 4\n" "${OUT}")

  # The self-test in place on a full disk names the cause and changes nothing: of its failed
  # checks when its statements meet the full disk (a rollback journal), else of its commit (WAL).
  on_full_disk("${full}" 0 1 selftest "${target}" --in-place --yes)
  if(mode STREQUAL "DELETE")
    expect_text("\nliactl: self-test on ${target}: [0-9]+ checks, [0-9]+ passed, [0-9]+ failed by design, [0-9]+ failed; its statements failed: cannot write ${target}: the disk is full; nothing was changed\n$"
                "${OUT}")
  else()
    expect_text("^liactl: cannot write ${target}: the disk is full; nothing was changed\n$" "${ERR}")
  endif()
  expect_same_files("${target}")
endforeach()
done()
