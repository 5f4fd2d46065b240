// The state lock of the processors whose state other threads change while they process (the
// switches and steps).
#pragma once

#include <chrono>
#include <mutex>

#include "com/kexError/DeadlockPolicy.h"

namespace processing {

/// A guarded lock with a deadline of 1 s that throws com::kexError::DeadlockException
/// "DeadlockException." with the site's file and line.
using StateMutex = std::timed_mutex;
#define GWL_STATE_LOCK(name, mutex) \
    TARSEL_TIMED_LOCK(name, mutex, ::tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin)

/// The state lock for the audio thread's copy of a processor's state at a block's start: tried
/// again and again for at most 200 µs (another thread holds it only to restart a fade), never a
/// wait in the kernel. False when it stayed taken.
inline bool lockStateBriefly(StateMutex& mutex) noexcept {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    do {
        if (mutex.try_lock()) return true;
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

}  // namespace processing
