# Writes dectlia.pc for the prefix of the running install (CMAKE_INSTALL_PREFIX is the one given
# to `cmake --install --prefix`); run from the install script.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${DECTLIA_PC_${kind}}")
    set(pc_${kind} "${DECTLIA_PC_${kind}}")
  else()
    set(pc_${kind} "\${prefix}/${DECTLIA_PC_${kind}}")
  endif()
endforeach()
set(pc_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${DECTLIA_PC_TEMPLATE}" "${DECTLIA_PC}" @ONLY)
