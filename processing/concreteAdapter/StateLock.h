// The state lock of the processors whose state other threads change while they process (the
// switches and steps).
#pragma once

#include <mutex>

#include "com/kexError/DeadlockPolicy.h"

namespace processing {

/// A guarded lock with a deadline of 1 s that throws com::kexError::DeadlockException
/// "DeadlockException." with the site's file and line.
using StateMutex = std::timed_mutex;
#define GWL_STATE_LOCK(name, mutex) \
    TARSEL_TIMED_LOCK(name, mutex, ::tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin)

}  // namespace processing
