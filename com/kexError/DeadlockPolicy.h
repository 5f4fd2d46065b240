// The plug-in code's failure policy for guarded locks: a lock not had in time throws
// com::kexError::DeadlockException "DeadlockException." (the plug-in object, the graph during
// processing, switchable processors and hosted plug-ins). Sites spell it like the in-house one:
//     TARSEL_TIMED_LOCK(lock, mutex, tarsel::com::lockTimeouts::tenSeconds, tarsel::com::LockFailure::Plugin);
#pragma once

#include "com/kexError/KEXError.h"
#include "tarsel/com/TimedLock.h"

namespace com::kexError {

struct DeadlockPolicy {
    /// Throws DeadlockException "DeadlockException." with the site.
    [[noreturn]] static void fail(const char* file, int line);
};

}  // namespace com::kexError

// The plug-in's policy under the name the lock sites use beside the in-house one.
namespace tarsel::com::LockFailure {
inline constexpr ::com::kexError::DeadlockPolicy Plugin{};
}  // namespace tarsel::com::LockFailure
