// Holds the audio handoff thread inside a piece of work until the test lets it go, so that a test
// can look at what the audio thread left for the handoff thread before it runs: the handoff
// thread is started (an audioHandoff::Owner) and busy from construction to `release`.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "tarsel/com/AudioHandoff.h"

namespace tarsel::com::testing {

class HandoffPause {
public:
    HandoffPause() {
        if (!audioHandoff::post(&hold, std::weak_ptr<void>(gate)))
            throw std::runtime_error("the handoff thread took no work");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gate->entered.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!gate->entered.load()) throw std::runtime_error("the handoff thread did not start the holding work");
    }
    ~HandoffPause() { release(); }
    HandoffPause(const HandoffPause&) = delete;
    HandoffPause& operator=(const HandoffPause&) = delete;

    /// Lets the handoff thread go on with what was posted meanwhile.
    void release() { gate->open.store(true); }

    /// Waits up to 10 s, in steps of 1 ms, until `done()` answers true; its last answer.
    template <class Done>
    static bool waitFor(Done&& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    struct Gate {
        std::atomic<bool> entered{false};
        std::atomic<bool> open{false};
    };

    static void hold(const std::shared_ptr<void>& target) {
        auto* g = static_cast<Gate*>(target.get());
        g->entered.store(true);
        while (!g->open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    audioHandoff::Owner owner;  // declared first: it outlives the gate's release
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

}  // namespace tarsel::com::testing
