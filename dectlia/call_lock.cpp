// call_lock.cpp - the process-wide re-entrant lock of the exported calls.
//
// A statically initialized mutex: taking it never allocates, and it is never destroyed, so that
// a host may call the library from an exit handler that runs after the library's static objects
// are gone.
#include "call_lock.hpp"

#include <pthread.h>

namespace dectlia {
namespace {

pthread_mutex_t g_call_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

}  // namespace

CallLock::CallLock() noexcept { pthread_mutex_lock(&g_call_mutex); }

CallLock::~CallLock() { pthread_mutex_unlock(&g_call_mutex); }

}  // namespace dectlia
