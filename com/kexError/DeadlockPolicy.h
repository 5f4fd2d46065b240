// The plug-in code's failure policy for guarded locks: a lock not had in time throws
// com::kexError::DeadlockException "DeadlockException." (the plug-in object, the graph during
// processing, switchable processors and hosted plug-ins). The plug-in code's LockFailure extends
// the in-house library's from above, so sites name both families in one place:
//     TARSEL_TIMED_LOCK(lock, mutex, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
#pragma once

#include "com/kexError/KEXError.h"
#include "tarsel/com/TimedLock.h"

namespace com::kexError {

struct DeadlockPolicy {
    /// Throws DeadlockException "DeadlockException." with the site.
    [[noreturn]] static void fail(const char* file, int line);
};

}  // namespace com::kexError

// The failure policies of the plug-in code's lock sites: the in-house family's and its own.
namespace com::LockFailure {
using ::tarsel::com::LockFailure::InHouse;
inline constexpr ::com::kexError::DeadlockPolicy Plugin{};
}  // namespace com::LockFailure
