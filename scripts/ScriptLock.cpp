#include "scripts/ScriptLock.h"

namespace gwl::scripts {

bool ScriptLock::takeLocked() {
    const std::thread::id self = std::this_thread::get_id();
    if (count != 0 && owner != self) return false;
    owner = self;
    ++count;
    return true;
}

bool ScriptLock::try_lock() {
    std::lock_guard lock(guard);
    return takeLocked();
}

bool ScriptLock::try_lock_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(guard);
    while (!takeLocked()) {
        if (freed.wait_until(lock, deadline) == std::cv_status::timeout) return takeLocked();
    }
    return true;
}

void ScriptLock::unlock() {
    {
        std::lock_guard lock(guard);
        if (count == 0) return;  // an unlock without a lock: nothing to release
        if (--count != 0) return;
        owner = std::thread::id();
    }
    freed.notify_all();
}

bool ScriptLock::isHeld() {
    std::lock_guard lock(guard);
    return count != 0;
}

}  // namespace gwl::scripts
