# liactl demo makes its installation in a local folder (./demo by default) and shows every list
# as handset 1 sees it; it can be run again, and it never takes over a folder it did not make.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

liactl(0 demo)
# Its closing hint names the tool as it was started; the missing passwords are warnings.
expect_text("\nTry: [^\n]*liactl show demo/mgnt.db phonebook --handset 2 --screen\n$" "${OUT}")
expect_text("^liactl: warning: DECTLIA_ADMIN_PASSWORD is not set" "${ERR}")
foreach(heading "All calls, handset 1: 1-10 of 10" "Missed calls, handset 1: 1-3 of 3"
                "Outgoing calls, handset 1: 1-2 of 2" "Accepted calls, handset 1: 1-2 of 2"
                "Door calls, handset 1: 1-2 of 2" "Phonebook, handset 1: 1-10 of 10"
                "Internal names, handset 1: 1-4 of 4" "In-home devices, handset 1:" "Doors, handset 1:"
                "Cameras, handset 1:" "Switches, handset 1:" "Pictures: 1-3 of 3" "App devices: 4")
  expect_text("\n${heading}" "${OUT}")
endforeach()
expect_text("Eingangstür \\(v\\) +f33" "${OUT}")
expect_text("Bundesanstalt für…" "${OUT}")
if(NOT EXISTS "${dir}/demo/mgnt.db")
  message(FATAL_ERROR "the demo database is not in ./demo")
endif()

liactl(0 demo)
liactl(0 show demo/mgnt.db phonebook --handset 2 --screen)
expect_text("│ Phonebook       1-5/5 │" "${OUT}")

file(WRITE "${dir}/other/notes.txt" "mine\n")
liactl(1 demo other)
expect_text("other exists and was not made by liactl demo" "${ERR}")
file(READ "${dir}/other/notes.txt" notes)
if(NOT notes STREQUAL "mine\n")
  message(FATAL_ERROR "the demo touched a folder it did not make")
endif()
done()
