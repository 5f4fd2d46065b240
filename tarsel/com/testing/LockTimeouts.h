// Shorter guarded-lock time-outs for tests: a test of a deadlock waits milliseconds, not the
// 30 s of a site.
#pragma once

#include <chrono>

#include "tarsel/com/TimedLock.h"

namespace tarsel::com::testing {

struct LockTimeouts {
    /// Every guarded-lock site waits `timeout` from now on.
    static void shorten(std::chrono::microseconds timeout) {
        lockTimeouts::Effective::shortened.store(timeout.count(), std::memory_order_relaxed);
    }
    /// Every site waits its own time-out again.
    static void restore() { lockTimeouts::Effective::shortened.store(0, std::memory_order_relaxed); }
};

/// Every site waits `timeout` while this lives.
class ShortLockTimeouts {
public:
    explicit ShortLockTimeouts(std::chrono::microseconds timeout) { LockTimeouts::shorten(timeout); }
    ~ShortLockTimeouts() { LockTimeouts::restore(); }
    ShortLockTimeouts(const ShortLockTimeouts&) = delete;
    ShortLockTimeouts& operator=(const ShortLockTimeouts&) = delete;
};

}  // namespace tarsel::com::testing
