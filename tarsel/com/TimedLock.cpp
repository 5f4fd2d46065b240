/*
 * Turns a lock timeout into an exception that carries the site.
 */
#include "tarsel/com/TimedLock.h"

namespace tarsel::com {

void InHouseDeadlock::fail(const char* file, int line) {
    throw DeadLockException("deadlock exception", file, std::to_string(line));
}

}  // namespace tarsel::com
