# Compile settings shared by the main build and the fuzz build (fuzz/CMakeLists.txt), so that
# both compile the library's sources alike.
#
# 32-bit builds (armhf) use 64-bit file offsets and inode numbers, and a 64-bit time_t: without
# them reading a directory fails with EOVERFLOW on file systems that hand out 64-bit inode numbers
# or directory cookies, and times from 2038 on convert wrongly. No public record holds a type
# that this changes.
set(DECTLIA_DEFINITIONS _FILE_OFFSET_BITS=64 _TIME_BITS=64)

# Warnings are shown always and are errors only when the build asks for it (CI does): a
# distribution's compiler and flags may warn where ours do not, and that must not break its build.
option(DECTLIA_WERROR "Treat compiler warnings as errors" OFF)
set(DECTLIA_WARNINGS -Wall -Wextra)
if(DECTLIA_WERROR)
  list(APPEND DECTLIA_WARNINGS -Werror)
endif()
