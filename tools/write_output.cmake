# cmake [-DEMULATOR=<program>] -DPROGRAM=<program> -DFLAG=<flag> -DOUTPUT=<file> -P write_output.cmake:
# runs the program with the flag (under the emulator of a cross build) and writes what it prints
# on standard output into the file; fails when the program fails.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${FLAG} OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "${PROGRAM} ${FLAG}: exit ${rc}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
