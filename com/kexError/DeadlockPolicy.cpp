/*
 * Turns a failed timed lock into a DeadlockException naming the caller's site.
 */
#include "com/kexError/DeadlockPolicy.h"

namespace com::kexError {

void DeadlockPolicy::fail(const char* file, int line) { throw DeadlockException("DeadlockException.", file, line); }

}  // namespace com::kexError
