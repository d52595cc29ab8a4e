cmake_minimum_required(VERSION 3.21)
# Configures and builds tests/subproject (dectlia through add_subdirectory) in a temporary
# folder with the compilers of the build, and runs its host.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/temp_dir.cmake)
dectlia_temp_dir(dir subproject)
function(must)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE "${dir}")
    message(FATAL_ERROR "${ARGN}: exit ${rc}\n${out}${err}")
  endif()
endfunction()
must(${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}" -B "${dir}/build" -DDECTLIA_SOURCE=${SOURCE}
     -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Debug)
must(${CMAKE_COMMAND} --build "${dir}/build" -j4)
must("${dir}/build/host" "${dir}/mgnt.db")
file(REMOVE_RECURSE "${dir}")
message(STATUS "dectlia builds and links as a subproject")
