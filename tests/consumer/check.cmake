cmake_minimum_required(VERSION 3.21)
# Installs the build into a temporary prefix, builds consumer.c against the installed copy once
# with pkg-config and once with find_package(dectlia CONFIG), runs both on a database made by
# the installed liactl, and checks a DESTDIR install. RUN is the emulator of a cross build.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/temp_dir.cmake)
dectlia_temp_dir(dir consumer)
set(prefix "${dir}/prefix")
set(libdir "${prefix}/${LIBDIR}")

function(fail text)
  file(REMOVE_RECURSE "${dir}")
  message(FATAL_ERROR "${text}")
endfunction()

# Runs a command that must succeed; its standard output lands in the variable `out`.
function(must)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    fail("${ARGN}: exit ${rc}\n${stdout}${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

# ---- the installed files --------------------------------------------------------------------
must(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(file include/dectlia.h bin/liactl share/dectlia/mgnt.sql ${LIBDIR}/pkgconfig/dectlia.pc
             ${LIBDIR}/cmake/dectlia/dectliaConfig.cmake ${LIBDIR}/cmake/dectlia/dectliaConfigVersion.cmake
             ${LIBDIR}/cmake/dectlia/dectliaTargets.cmake)
  if(NOT EXISTS "${prefix}/${file}")
    fail("not installed: ${file}")
  endif()
endforeach()
file(READ_SYMLINK "${libdir}/libdectlia.so" dev_link)
file(READ_SYMLINK "${libdir}/libdectlia.so.1" soname_link)
if(NOT dev_link STREQUAL "libdectlia.so.1" OR NOT soname_link MATCHES "^libdectlia\\.so\\.1\\.[0-9]+\\.[0-9]+$"
   OR IS_SYMLINK "${libdir}/${soname_link}" OR NOT EXISTS "${libdir}/${soname_link}")
  fail("library links: libdectlia.so -> ${dev_link}, libdectlia.so.1 -> ${soname_link}")
endif()
if(EXISTS "${BUILD_DIR}/install_manifest.txt")
  file(STRINGS "${BUILD_DIR}/install_manifest.txt" installed)
  foreach(path IN LISTS installed)
    string(FIND "${path}" "${prefix}/" at)
    if(NOT at EQUAL 0)
      fail("installed outside the prefix: ${path}")
    endif()
  endforeach()
endif()

# ---- a database made by the installed liactl ------------------------------------------------
set(db "${dir}/mgnt.db")
# A build for the prefix /usr gives liactl no search path (the loader finds the library there);
# installed elsewhere for this test, it is told where the library is.
if(BUILD_PREFIX STREQUAL "/usr")
  set(ENV{LD_LIBRARY_PATH} "${libdir}")
endif()
must(${RUN} "${prefix}/bin/liactl" init "${db}")

file(READ "${SOURCE_DIR}/expected.txt" expected)
function(run_consumer exe how)
  file(REMOVE "${db}-copy")
  file(COPY_FILE "${db}" "${db}-copy")
  must(${RUN} "${exe}" "${db}-copy")
  if(NOT out STREQUAL expected)
    fail("consumer built with ${how} printed:\n${out}\nexpected:\n${expected}")
  endif()
  if(READELF)
    must(${READELF} -d "${exe}")
    if(NOT out MATCHES "\\(NEEDED\\)[^\n]*\\[libdectlia\\.so\\.1\\]")
      fail("consumer built with ${how} does not need libdectlia.so.1:\n${out}")
    endif()
  endif()
endfunction()

# ---- pkg-config -----------------------------------------------------------------------------
set(pc_path "${libdir}/pkgconfig")
if(TOOLCHAIN)
  # Only the target's .pc files: the installed one and the armhf system packages'.
  set(ENV{PKG_CONFIG_LIBDIR} "${pc_path}:/usr/lib/${ARCH}/pkgconfig:/usr/share/pkgconfig")
else()
  set(ENV{PKG_CONFIG_PATH} "${pc_path}")
endif()
must(pkg-config --cflags --libs dectlia)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
must(pkg-config --variable=libdir dectlia)
string(STRIP "${out}" pc_libdir)
if(NOT pc_libdir STREQUAL libdir)
  fail("dectlia.pc gives libdir ${pc_libdir}, installed in ${libdir}")
endif()
file(MAKE_DIRECTORY "${dir}/pc")
must(${CC} -std=c99 -Wall -Wextra -Werror -o "${dir}/pc/consumer" "${SOURCE_DIR}/consumer.c" ${pc_flags}
     "-Wl,-rpath,${pc_libdir}")
run_consumer("${dir}/pc/consumer" "pkg-config")

# ---- find_package(dectlia CONFIG) -----------------------------------------------------------
set(cmake_args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
if(TOOLCHAIN)
  list(APPEND cmake_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
else()
  list(APPEND cmake_args -DCMAKE_C_COMPILER=${CC})
endif()
must(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${dir}/cmake" ${cmake_args})
file(STRINGS "${dir}/cmake/CMakeCache.txt" found REGEX "^dectlia_DIR:")
if(NOT found STREQUAL "dectlia_DIR:PATH=${libdir}/cmake/dectlia")
  fail("find_package found another dectlia: ${found}")
endif()
must(${CMAKE_COMMAND} --build "${dir}/cmake")
run_consumer("${dir}/cmake/consumer" "find_package")

# ---- DESTDIR: an image with the prefix /usr -------------------------------------------------
set(ENV{DESTDIR} "${dir}/image")
must(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr)
unset(ENV{DESTDIR})
if(NOT EXISTS "${dir}/image/usr/${LIBDIR}/libdectlia.so.1" OR NOT EXISTS "${dir}/image/usr/bin/liactl")
  fail("DESTDIR install did not land in ${dir}/image/usr")
endif()
file(STRINGS "${dir}/image/usr/${LIBDIR}/pkgconfig/dectlia.pc" pc_prefix REGEX "^prefix=")
if(NOT pc_prefix STREQUAL "prefix=/usr")
  fail("dectlia.pc of the image says ${pc_prefix}, expected prefix=/usr")
endif()

file(REMOVE_RECURSE "${dir}")
message(STATUS "installed copy: pkg-config and find_package consumers pass")
