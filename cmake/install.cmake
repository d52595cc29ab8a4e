# Install rules: the shared library with its SONAME links, the public header, liactl, the schema,
# a pkg-config file and a relocatable CMake package (find_package(dectlia CONFIG) gives
# dectlia::dectlia). Included from the top-level CMakeLists.txt after the targets exist.
include(CMakePackageConfigHelpers)

set(DECTLIA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dectlia)
set(DECTLIA_SCHEMA_DIR ${CMAKE_INSTALL_DATADIR}/dectlia)

set_target_properties(dectlia PROPERTIES EXPORT_NAME dectlia)
install(TARGETS dectlia EXPORT dectliaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# liactl finds the library beside it in any prefix (or inside an image). Under /usr the library
# is in a folder the loader searches anyway, and distributions forbid a search path there.
if(TARGET liactl)
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(liactl PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  endif()
  install(TARGETS liactl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/schema/mgnt.sql DESTINATION ${DECTLIA_SCHEMA_DIR})

# dectlia.pc names the prefix given to `cmake --install --prefix`, so it is written at install
# time (a DESTDIR install keeps the prefix of the image, as image builders expect).
set(DECTLIA_PC ${PROJECT_BINARY_DIR}/pkgconfig/dectlia.pc)
install(CODE "
  set(DECTLIA_PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/cmake/dectlia.pc.in]])
  set(DECTLIA_PC [[${DECTLIA_PC}]])
  set(DECTLIA_PC_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
  set(DECTLIA_PC_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(DECTLIA_PC_VERSION [[${PROJECT_VERSION}]])
  include([[${PROJECT_SOURCE_DIR}/cmake/write_pc.cmake]])")
install(FILES ${DECTLIA_PC} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT dectliaTargets NAMESPACE dectlia:: DESTINATION ${DECTLIA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dectliaConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/dectliaConfig.cmake
                              INSTALL_DESTINATION ${DECTLIA_CMAKE_DIR}
                              PATH_VARS DECTLIA_SCHEMA_DIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dectliaConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dectliaConfig.cmake ${PROJECT_BINARY_DIR}/dectliaConfigVersion.cmake
        DESTINATION ${DECTLIA_CMAKE_DIR})
