// Waiting in real time, for tests that drive the built plug-in as a host does (its GUI thread runs
// on its own): how long a call took, and a wait for a condition with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace gwl::gui::testkit {

/// Polls `done` every 10 ms until it holds or `timeout` has passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// How long `call` took.
inline std::chrono::milliseconds timed(const std::function<void()>& call) {
    const auto started = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

}  // namespace gwl::gui::testkit
