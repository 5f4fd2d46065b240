#include "processing/ProcessingMutex.h"

namespace processing {

bool ProcessingMutex::waitUntil(const std::chrono::steady_clock::time_point* deadline) {
    if (try_lock()) return true;
    std::unique_lock<std::mutex> guard(gate);
    waiters.fetch_add(1);
    for (;;) {
        if (try_lock()) break;
        if (!deadline) {
            wake.wait(guard);
        } else if (wake.wait_until(guard, *deadline) == std::cv_status::timeout) {
            bool had = try_lock();
            waiters.fetch_sub(1);
            return had;
        }
    }
    waiters.fetch_sub(1);
    return true;
}

void ProcessingMutex::unlock() {
    held.store(false);
    // A waiter counts itself before its last try, under the gate; passing the gate here means
    // it is either asleep (and is woken) or has not tried yet (and will find the lock free).
    if (waiters.load() > 0) {
        { std::lock_guard<std::mutex> pass(gate); }
        wake.notify_all();
    }
}

}  // namespace processing
