#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace tarsel::glint::components {

ManualGuiPump::ManualGuiPump() : owner(static_cast<Win32WindowToolkit&>(getWindowToolkit())) {
    owner.getGuiThread().beginManual();
    start = loop().now();
}

ManualGuiPump::~ManualGuiPump() {
    owner.killAllTimers();  // first: what the timers release may queue requests, dropped next
    owner.discardQueuedJobs();
    loop().discardPosted();
    owner.getGuiThread().endManual();
}

void ManualGuiPump::advance(std::chrono::milliseconds by) { loop().advanceTo(loop().now() + by); }

void ManualGuiPump::advanceTo(std::chrono::milliseconds at) { loop().advanceTo(start + at); }

void ManualGuiPump::runPending() { loop().runTurn(); }

bool ManualGuiPump::waitAndRun(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A wake-up may be left over from earlier work: wait until a turn really runs something.
    while (!loop().runTurn()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || !loop().waitForWake(left + std::chrono::milliseconds(1))) {
            return false;
        }
    }
    return true;
}

std::chrono::milliseconds ManualGuiPump::elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(owner.getGuiLoop().now() - start);
}

}  // namespace tarsel::glint::components
