// call_lock.hpp - the one process-wide lock over the library's state.
//
// Every exported function that uses the connection, its kept statements, the callback result
// byte, the phonebook's cash views and counters, the self-test's flag or the process's local
// time holds it for the whole of its call, so that calls from several threads take turns and
// each returns what it would return alone. It is re-entrant: an export called during another on
// the same thread (by the self-test, or by a host's row callback inside a walk) takes it again.
// Taking it also takes the handle the host left in pdb_mgnt as the connection's
// (sql::Connection::follow_host).
// The functions that touch no state (field records, text conversion, DECT decoders, the row
// callbacks that only copy a row into the caller's buffer) take no lock.
#pragma once

namespace dectlia {

// Held from construction to destruction; construct one as the first statement of an export.
class CallLock {
public:
    CallLock() noexcept;
    ~CallLock();
    CallLock(const CallLock &) = delete;
    CallLock &operator=(const CallLock &) = delete;
};

}  // namespace dectlia
