# The manual page and the bash completion that the build writes from liactl's own help texts:
# every command is in both, the exit codes once in the manual, and the completion completes.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

liactl(0 --manpage)
set(page "${OUT}")
expect_text("^\\.TH LIACTL 1 " "${page}")
foreach(command "init" "check" "show" "calls add" "calls delete" "phonebook add" "phonebook edit" "phonebook share"
                "phonebook delete" "phonebook export" "phonebook import" "device add" "device rename" "device remove"
                "selftest" "demo" "help")
  expect_text("\n\\.SS \"liactl ${command}[ \"]" "${page}")
endforeach()
expect_text("\n\\.SH EXIT STATUS\n\\.nf\nExit status:\n  0  done" "${page}")
string(REGEX MATCHALL "Exit status:" said "${page}")
list(LENGTH said times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the manual says the exit codes ${times} times")
endif()
if("${page}" MATCHES "manpage|bash-completion")
  message(FATAL_ERROR "the manual names the hidden options that write it")
endif()

liactl(0 --bash-completion)
file(WRITE "${dir}/liactl.bash" "${OUT}")
function(complete expect)
  string(REPLACE ";" " " line "${ARGN}")
  execute_process(COMMAND bash -c "source '${dir}/liactl.bash'; COMP_WORDS=(${line}); COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _liactl; echo \"\${COMPREPLY[*]}\""
                  OUTPUT_VARIABLE got RESULT_VARIABLE rc WORKING_DIRECTORY "${dir}")
  if(NOT rc EQUAL 0 OR NOT "${got}" MATCHES "${expect}")
    message(FATAL_ERROR "completing '${line}': '${got}' lacks '${expect}'")
  endif()
endfunction()
complete("phonebook" liactl "'ph'")
complete("^import\n" liactl pb "'im'")
complete("--dry-run" liactl phonebook import "'--d'")
complete("--handset" liactl --trace show db.sqlite all "'--ha'")
done()
