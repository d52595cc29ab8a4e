# The manual page and the bash completion that the build writes from liactl's own help texts:
# every command is in both, the exit codes once in the manual, and the completion completes.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

liactl(0 --manpage)
set(page "${OUT}")
expect_text("^\\.TH LIACTL 1 " "${page}")
foreach(command "init" "check" "show" "calls add" "calls delete" "phonebook add" "phonebook edit" "phonebook share"
                "phonebook delete" "phonebook export" "phonebook import" "device add" "device rename" "device remove"
                "selftest" "backup" "restore" "demo" "help")
  expect_text("\n\\.SS \"liactl ${command}[ \"]" "${page}")
endforeach()
expect_text("\n\\.SH EXIT STATUS\n\\.nf\nExit status:\n  0  done" "${page}")
string(REGEX MATCHALL "Exit status:" said "${page}")
list(LENGTH said times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the manual says the exit codes ${times} times")
endif()
# The aliases and the defaults are in the manual, and the shapes of the JSON for scripts.
expect_text("\n\\.SS \"liactl phonebook COMMAND\"\n[^\n]*\n\\.br\nAlso: \\\\fBliactl pb\\\\fR\n" "${page}")
expect_text("\n\\.SS \"liactl device COMMAND\"\n[^\n]*\n\\.br\nAlso: \\\\fBliactl dev\\\\fR\n" "${page}")
expect_text("\n\\.B \\\\-\\\\-handset INT\nthe handset, 1 to 8 \\(default: 1\\)\n" "${page}")
expect_text("\ncolours on a terminal: auto, always or never \\(default: auto\\)\n" "${page}")
expect_text("\nmissed, outgoing, accepted, door or 5 \\(default: missed\\)\n" "${page}")
expect_text("json says the same as one object, its keys always in this order:\n" "${page}")
expect_text("json reports as one object, its keys always in this order:\n" "${page}")
if("${page}" MATCHES "manpage|bash-completion")
  message(FATAL_ERROR "the manual names the hidden options that write it")
endif()

liactl(0 --bash-completion)
file(WRITE "${dir}/liactl.bash" "${OUT}")
function(complete expect)
  string(REPLACE ";" " " line "${ARGN}")
  execute_process(COMMAND bash -c "source '${dir}/liactl.bash'; COMP_WORDS=(${line}); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _liactl; echo \"\${COMPREPLY[*]}\""
                  OUTPUT_VARIABLE got RESULT_VARIABLE rc WORKING_DIRECTORY "${dir}")
  if(NOT rc EQUAL 0 OR NOT "${got}" MATCHES "${expect}" OR "${got}" MATCHES "^liactl: ")
    message(FATAL_ERROR "completing '${line}': '${got}' lacks '${expect}'")
  endif()
endfunction()
# Commands, their options and the global ones after them, the values of options and arguments
# with choices, help topics, and the positions of the list, read from the database; an option's
# value is never taken for an argument.
# (LIACTL is a list in a cross build: the emulator, then the program.)
string(REPLACE ";" " " liactl_line "${LIACTL}")
file(WRITE "${dir}/liactl" "#!/bin/sh\nexec ${liactl_line} \"$@\"\n")
file(CHMOD "${dir}/liactl" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(db "${dir}/mgnt.db")
make_fixture("${db}")
foreach(case
    "^phonebook\n$|liactl 'ph'"
    "^import\n$|liactl pb 'im'"
    "^--dry-run\n$|liactl phonebook import '--d'"
    "^--handset\n$|liactl --trace show db.sqlite all '--ha'"
    "^all missed outgoing accepted door phonebook names handsets inhome doors cameras switches pictures apps\n$|liactl show db.sqlite ''"
    "^phonebook\n$|liactl show --color never db.sqlite 'ph'"
    "^--trace\n$|liactl show db.sqlite all '--tr'"
    "^--lossy\n$|liactl pb add db.sqlite --last X '--lo'"
    "^auto always never\n$|liactl show db.sqlite all --color ''"
    "^vcard csv\n$|liactl pb export db.sqlite --format ''"
    "^missed outgoing accepted door 5\n$|liactl calls add db.sqlite --type ''"
    "^1 2 3 4 5 6 7 8\n$|liactl pb add db.sqlite --handset ''"
    "^help init check show calls phonebook device selftest backup restore demo\n$|liactl help ''"
    "^add edit share delete export import\n$|liactl help pb ''"
    "^add rename remove\n$|liactl help device ''"
    "^\n$|liactl pb add db.sqlite --last ''"
    "^1 2 3 4\n$|./liactl pb edit mgnt.db ''"
    "^1 2\n$|./liactl pb delete mgnt.db --handset 2 ''"
    "^1 2 3 4 5 6\n$|./liactl calls delete mgnt.db all ''"
    "^1\n$|./liactl calls delete mgnt.db missed ''"
    "^1 2\n$|./liactl pb share mgnt.db --handset=2 --with 3 ''")
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} expect)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 line)
  complete("${expect}" ${line})
endforeach()

# The README's examples of show on the demo installation print what the README says, in the
# time zone an example names.
liactl(0 demo)
file(READ "${LIACTL_TESTS}/../../README.md" readme_text)
string(REPLACE ";" "," readme_text "${readme_text}")
string(REPLACE "\n" ";" readme_lines "${readme_text}")
set(command "")
set(examples 0)
foreach(line IN LISTS readme_lines ITEMS "")
  if(command AND (NOT line MATCHES "^    " OR line MATCHES "^    \\$ "))
    set(ENV{TZ} UTC)
    if(zone)
      # Without the time-zone data the zone's own rule for 2024 stands in.
      set(ENV{TZ} "${zone}")
      if(zone STREQUAL "Europe/Berlin" AND NOT EXISTS "/usr/share/zoneinfo/${zone}")
        set(ENV{TZ} "CET-1CEST,M3.5.0,M10.5.0/3")
      endif()
    endif()
    separate_arguments(words UNIX_COMMAND "${command}")
    liactl(0 ${words})
    set(ENV{TZ} UTC)
    string(REPLACE ";" "," OUT "${OUT}")
    if(NOT "${OUT}" STREQUAL "${shown}")
      message(FATAL_ERROR "the README's example '${command}' prints otherwise:\n--- README\n${shown}--- liactl\n${OUT}")
    endif()
    math(EXPR examples "${examples} + 1")
    set(command "")
  endif()
  if(command)
    string(SUBSTRING "${line}" 4 -1 shown_line)
    string(APPEND shown "${shown_line}\n")
  elseif(line MATCHES "^    \\$ (TZ=([^ ]+) )?\\./build/liactl (show demo/mgnt\\.db .*)$")
    set(zone "${CMAKE_MATCH_2}")
    set(command "${CMAKE_MATCH_3}")
    set(shown "")
  endif()
endforeach()
if(examples LESS 2)
  message(FATAL_ERROR "found ${examples} examples of show in the README")
endif()

# The text limits that the README and the help texts give are the public header's.
file(READ "${LIACTL_TESTS}/../../dectlia/dectlia.h" header)
foreach(limit ADD_TEXT ADD_MOBILE UPDATE_TEXT)
  if(NOT header MATCHES "\n#define LIA_PBOOK_${limit}_MAX ([0-9]+)\n")
    message(FATAL_ERROR "dectlia.h defines no LIA_PBOOK_${limit}_MAX")
  endif()
  set(${limit} "${CMAKE_MATCH_1}")
endforeach()
file(READ "${LIACTL_TESTS}/../../README.md" readme)
string(REGEX REPLACE "[ \n]+" " " readme "${readme}")
expect_text("\\(${ADD_TEXT} characters for names, ${ADD_MOBILE} for a mobile number, ${UPDATE_TEXT} in an edit: " "${readme}")
liactl(0 help phonebook add)
string(REGEX REPLACE "[ \n]+" " " help "${OUT}")
expect_text("take at most ${ADD_TEXT} characters, mobile numbers ${ADD_MOBILE};" "${help}")
liactl(0 help phonebook edit)
string(REGEX REPLACE "[ \n]+" " " help "${OUT}")
expect_text("An edit stores at most ${UPDATE_TEXT} characters per field" "${help}")
done()
