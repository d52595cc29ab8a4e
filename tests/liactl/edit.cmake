# The commands that act as a handset or the DECT stack: stored calls, phonebook entries added,
# edited, shared and deleted by position, DECT devices added, renamed and removed, caller-list
# deletes; and the self-test, which leaves the original database as it was.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
set(db "${dir}/mgnt.db")
make_fixture("${db}")

# A stored call is read back with the name of the phonebook entry that holds its number.
liactl(0 calls add "${db}" --number 0301234567 --at "2024-03-16 08:00")
liactl(0 show "${db}" missed --json)
expect_text("\"date\": \"2024-03-16T08:00:00\\+00:00\",[^}]*\"new\": true,[^}]*\"name\": \"Müller\",[^}]*\"match\": \"home\"" "${OUT}")

# show leaves calls new unless --mark-read keeps the read's marks; the read packs them as they
# were before it marked them.
liactl(0 show "${db}" missed)
liactl(0 show "${db}" missed --mark-read)
expect_text("1  16.03.24 08:00  new " "${OUT}")
liactl(0 show "${db}" missed)
expect_text("1  16.03.24 08:00  read" "${OUT}")
expect_text("2  15.03.24 10:00  read" "${OUT}")

liactl(0 calls delete "${db}" missed 1)
liactl(0 show "${db}" missed --json)
expect_text("\"rows\": 1,.*\"date\": \"2024-03-15T10:00:00\\+00:00\"" "${OUT}")
liactl(0 calls add "${db}" --type door --number f40 --device "Hoftür" --at @1710600000)
liactl(0 show "${db}" door)
expect_text("1  16.03.24 14:40  new     door  Hoftür " "${OUT}")
liactl(0 calls delete "${db}" all --all --yes)
liactl(0 show "${db}" all)
expect_text("^All calls, handset 1: no entries\n$" "${OUT}")

# The first and the last second a call can have; the later sorts first.
liactl(0 calls add "${db}" --number 70 --at @0)
liactl(0 calls add "${db}" --number 2106 --at "2106-02-07 06:28:15")
expect_text("at 2106-02-07 06:28:15" "${OUT}")
liactl(0 show "${db}" all)
expect_text("1  07.02.06 06:28  new  [^\n]* 2106 [^\n]*\n2  01.01.70 00:00  new  [^\n]* 70 " "${OUT}")
liactl(0 calls delete "${db}" all --all --yes)

# says(RC LINE args...): standard output is LINE, byte for byte.
function(says rc line)
  liactl(${rc} ${ARGN})
  if(NOT "${OUT}" STREQUAL "${line}\n")
    message(FATAL_ERROR "liactl ${ARGN}:\n--- expected\n${line}\n--- got\n${OUT}${ERR}")
  endif()
endfunction()

# Handset 3 adds an entry (UTF-8 in, Latin-9 stored, UTF-8 out), edits a shared one, shares its
# own with handset 2 and deletes it again; handset 2 keeps its share. Each line names the entry
# it changed, as the handset showed it before.
liactl(0 pb add "${db}" --handset 3 --last "Özil" --first Mesut --mobile 0170)
expect_text("added the entry on handset 3 at position 2 of 2" "${OUT}")
says(0 "liactl: changed Adam, Bert (id 4, position 1 on handset 3)" pb edit "${db}" 1 --handset 3 --first Bertram)
liactl(0 show "${db}" phonebook --handset 1)
expect_text("1  A    Adam  +Bertram +040111" "${OUT}")
says(0 "liactl: shared Özil, Mesut (id 6, position 2 on handset 3) with handset 2"
     pb share "${db}" 2 --handset 3 --with 2)
liactl(0 show "${db}" phonebook --handset 2 --json)
expect_text("\"last_name\": \"Özil\"" "${OUT}")
says(0 "liactl: deleted Özil, Mesut (id 6, position 2 on handset 3); handset 2 still shows it"
     pb delete "${db}" 2 --handset 3)
liactl(0 show "${db}" phonebook --handset 3)
if("${OUT}" MATCHES "Özil")
  message(FATAL_ERROR "handset 3 still sees the entry it deleted:\n${OUT}")
endif()
liactl(0 show "${db}" phonebook --handset 2)
expect_text("Özil" "${OUT}")

# A share names the handsets it added, each once; those that show the entry already are said
# so, and with none left nothing is written.
says(0 "liactl: handset 3 shows Adam, Bertram (id 4, position 1 on handset 1) already; nothing was changed"
     pb share "${db}" 1 --with 33)
says(0 "liactl: shared Adam, Bertram (id 4, position 1 on handset 1) with handsets 2 and 5; handset 3 showed it already"
     pb share "${db}" 1 --with 5323)
liactl(0 show "${db}" phonebook --handset 5)
expect_text("\n1  A    Adam " "${OUT}")

# By id instead of position: the entry is looked up in the handset's own list.
says(0 "liactl: changed Adam, Bertram (id 4, position 1 on handset 2)" pb edit "${db}" --id 4 --handset 2 --home 040222)
says(0 "liactl: handset 1 shows Adam, Bertram (id 4, position 1 on handset 5) already; nothing was changed"
     pb share "${db}" --id 4 --handset 5 --with 1)
says(0 "liactl: deleted Adam, Bertram (id 4, position 1 on handset 5); handsets 1, 2 and 3 still show it"
     pb delete "${db}" --id 4 --handset 5)
liactl(0 show "${db}" phonebook --handset 5)
expect_text("^Phonebook, handset 5: no entries\n$" "${OUT}")

# A whole caller list, or the self-test on the file itself, goes only when asked for: --yes, or
# y typed on a terminal; without a terminal and without --yes it is refused at once.
make_fixture("${dir}/ask.db")
liactl(2 calls delete ask.db all --all)
set(refused "liactl: this deletes all 6 calls of ask.db; give --yes to go on (there is no terminal to ask)\n")
if(NOT "${ERR}" STREQUAL "${refused}")
  message(FATAL_ERROR "--all without --yes and without a terminal:\n--- expected\n${refused}--- got\n${ERR}")
endif()
liactl(2 selftest ask.db --in-place)
set(refused "liactl: the self-test on ask.db itself empties the phonebooks of handsets 1 and 2; give --yes to go on (there is no terminal to ask)\n")
if(NOT "${ERR}" STREQUAL "${refused}")
  message(FATAL_ERROR "--in-place without --yes and without a terminal:\n--- expected\n${refused}--- got\n${ERR}")
endif()
liactl(0 show ask.db all)
expect_text("^All calls, handset 1: 1-6 of 6\n" "${OUT}")
# on_terminal(ANSWER RC SAID args...): liactl on a terminal of its own, ANSWER typed; what the
# terminal shows after the echo of the answer is SAID.
find_program(SCRIPT script)
if(NOT SCRIPT)
  message(FATAL_ERROR "the script command (util-linux) is needed for this test")
endif()
function(on_terminal answer expect_rc said)
  string(JOIN " " command ${LIACTL} ${ARGN})
  execute_process(COMMAND sh -c "printf '%s\\n' '${answer}' | '${SCRIPT}' -qec '${command}' /dev/null"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out WORKING_DIRECTORY "${dir}")
  string(REPLACE "\r" "" out "${out}")
  string(REGEX REPLACE "^${answer}\n" "" out "${out}")
  if(NOT rc EQUAL expect_rc OR NOT "${out}" STREQUAL "${said}")
    message(FATAL_ERROR "liactl ${ARGN} answered ${answer}: exit ${rc}\n--- expected\n${said}--- got\n${out}")
  endif()
endfunction()
on_terminal(n 1 "liactl: this deletes all 6 calls of ask.db; go on? [y/N] liactl: nothing was changed\n"
            calls delete ask.db all --all)
liactl(0 show ask.db all)
expect_text("^All calls, handset 1: 1-6 of 6\n" "${OUT}")
on_terminal(y 0 "liactl: this deletes all 6 calls of ask.db; go on? [y/N] liactl: deleted all 6 calls\n"
            calls delete ask.db all --all)
liactl(0 show ask.db all)
expect_text("^All calls, handset 1: no entries\n$" "${OUT}")
says(0 "liactl: there are no calls; nothing was changed" calls delete ask.db all --all)

# DECT devices: the new one is handset 4's own entry; a rename shows on every handset.
liactl(0 dev add "${db}" 4 --ipei 0123456788 --type 2 --name "Flur")
liactl(0 show "${db}" handsets --handset 4)
expect_text("4  Flur +4 +DECT type 2 +handset +yes\n" "${OUT}")
liactl(0 dev rename "${db}" 4 "Gäste")
liactl(0 show "${db}" handsets --json)
expect_text("\"name\": \"Gäste\",[^}]*\"own\": false" "${OUT}")
liactl(0 dev remove "${db}" 4)
liactl(1 dev remove "${db}" 4)

# The self-test runs on a copy: the phonebooks of handsets 1 and 2 stay as they were. On the
# fixture its deletes fail (handset 1 shares entries: a delete that only takes the handset's
# digit leaves the entry in the view, and the next delete of position 1 finds it gone), a real
# failure: exit 1, the lines say FAILED beside those that fail on any database by design.
liactl(0 show "${db}" phonebook --json)
set(before "${OUT}")
liactl(1 selftest "${db}")
expect_text("\n---- ifdb_liaPBookEntryDelete [^\n]*  \\(FAILED\\)\n" "${OUT}")
expect_text("\nliactl: self-test on a copy of [^\n]*: [0-9]+ checks, [0-9]+ passed, [0-9]+ failed by design, [1-9][0-9]* failed\n$" "${OUT}")
liactl(0 show "${db}" phonebook --json)
if(NOT "${OUT}" STREQUAL "${before}")
  message(FATAL_ERROR "the self-test changed the original database")
endif()

# On a fresh database only the checks that fail by design fail, each saying why: exit 0. The
# summary counts the verdict lines it shows.
set(fresh "${dir}/fresh.db")
liactl(0 init "${fresh}")
liactl(0 selftest "${fresh}")
string(REPLACE ";" "," lines "\n${OUT}")  # a list of matches must not split at a semicolon
string(REGEX MATCHALL "\n(\\+\\+\\+\\+|----) [^\n]+" verdicts "${lines}")
string(REGEX MATCHALL "\n\\+\\+\\+\\+ " passes "${lines}")
string(REGEX MATCHALL "\n---- [^\n]+  \\(fails by design: [^\n]+\\)" designed "${lines}")
list(LENGTH verdicts checks)
list(LENGTH passes passed)
list(LENGTH designed by_design)
math(EXPR failed "${checks} - ${passed}")
if(NOT failed EQUAL by_design OR by_design EQUAL 0)
  message(FATAL_ERROR "${failed} checks failed, ${by_design} of them by design:\n${OUT}")
endif()
expect_text("\nliactl: self-test on a copy of [^\n]*: ${checks} checks, ${passed} passed, ${failed} failed by design, 0 failed\n$" "${OUT}")
expect_text("---- ifdb_liaPBookEntryAdd [^\n]*: 0 ----  \\(fails by design: counts handset 2" "${OUT}")
expect_text("---- _ifdb_liaDataPack [^\n]*  \\(fails by design: expects a last name of 6 bytes; sample 1's has" "${OUT}")

# In place it works on the file itself and removes the samples it added.
liactl(0 pb add "${fresh}" --handset 3 --last Keep)
liactl(0 selftest "${fresh}" --in-place --yes)
expect_text("self-test on [^\n]*fresh.db \\(samples removed\\): [0-9]+ checks" "${OUT}")
liactl(0 show "${fresh}" phonebook)
expect_text("^Phonebook, handset 1: no entries\n$" "${OUT}")
liactl(0 show "${fresh}" phonebook --handset 3)
expect_text("1  K    Keep" "${OUT}")
done()
