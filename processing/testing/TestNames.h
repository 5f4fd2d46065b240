// Unique shared-memory names for the tests, so that parallel test programs never meet.
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>

namespace processing::testkit {

inline std::string uniqueName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    return "gwtest-" + prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace processing::testkit
