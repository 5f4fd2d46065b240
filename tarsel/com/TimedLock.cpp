#include "tarsel/com/TimedLock.h"

namespace tarsel::com {

void throwDeadlock(LockFailure kind, const char* file, int line) {
    if (kind == LockFailure::InHouse) throw DeadLockException("deadlock exception", file, std::to_string(line));
    throw ::com::kexError::DeadlockException("DeadlockException.", file, line);
}

}  // namespace tarsel::com
