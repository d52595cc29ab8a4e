/* A host in a parent project: it reaches the public header, and no private one. */
#include "dectlia.h"

#if defined(__has_include)
#if __has_include("sql.hpp") || __has_include("ifdb_lia.hpp")
#error "a private header of dectlia is on the include path of its host"
#endif
#endif

int main(int argc, char **argv) {
    if (argc < 2 || ifdb_liaInitialize(argv[1]) != 0) return 1;
    ifdb_liaDestroy();
    return 0;
}
