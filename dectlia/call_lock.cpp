// call_lock.cpp - the process-wide re-entrant lock of the exported calls.
//
// A statically initialized mutex: taking it never allocates, and it is never destroyed, so that
// a host may call the library from an exit handler that runs after the library's static objects
// are gone. The start of every call is where the connection takes the handle the host left in
// pdb_mgnt; the end of the outermost call is where it gives back the turn it may hold beside the
// management side.
#include "call_lock.hpp"

#include <pthread.h>

#include "sql.hpp"

namespace dectlia {
namespace {

pthread_mutex_t g_call_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
int g_depth = 0;  // calls under way on the thread that holds the mutex

}  // namespace

CallLock::CallLock() noexcept {
    pthread_mutex_lock(&g_call_mutex);
    ++g_depth;
    // The handle the host left in pdb_mgnt is the one this call works on.
    sql::Connection::library().follow_host();
}

CallLock::~CallLock() {
    if (--g_depth == 0) sql::Connection::library().call_ended();
    pthread_mutex_unlock(&g_call_mutex);
}

}  // namespace dectlia
