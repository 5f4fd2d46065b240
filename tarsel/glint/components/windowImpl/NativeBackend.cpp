#include "tarsel/glint/components/windowImpl/NativeBackend.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <mutex>

#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

namespace tarsel::glint::components {

namespace {

struct BackendSlot {
    std::mutex mutex;  // guards the fields below
    std::shared_ptr<NativeBackend> backend;
    // The backend stands in for a display that could not be reached: the display is tried again
    // a while later, so that one failure does not leave the process without windows for good.
    bool standIn = false;
    std::string why;
    std::chrono::steady_clock::time_point lastTry{};
};

BackendSlot& slot() {
    static BackendSlot instance;
    return instance;
}

constexpr std::chrono::seconds retryDisplayAfter{1};

}  // namespace

std::shared_ptr<NativeBackend> currentNativeBackend() {
    BackendSlot& s = slot();
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.backend && s.backend->isAlive() && (!s.standIn || now - s.lastTry < retryDisplayAfter)) return s.backend;
    }
    std::shared_ptr<NativeBackend> chosen;
    std::string why;
    const char* display = std::getenv("DISPLAY");
    const bool wanted = display && *display;
    if (wanted) {
        try {
            chosen = X11Backend::connect("");
        } catch (const std::exception& e) {
            why = e.what();
            logCaughtFailureOnce("no X display; windows stay in memory");
        } catch (...) {
            why = "unkown error";
            logCaughtFailureOnce("no X display; windows stay in memory");
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lastTry = now;
    s.standIn = wanted && !chosen;
    s.why = why;
    if (!chosen) {
        // The same stand-in again: windows made in memory meanwhile stay with it.
        chosen = s.standIn && s.backend && s.backend->isAlive() && s.backend->name() == "headless"
                     ? s.backend
                     : std::shared_ptr<NativeBackend>(HeadlessBackend::create());
    }
    s.backend = chosen;
    return chosen;
}

std::shared_ptr<NativeBackend> nestingNativeBackend() {
    std::shared_ptr<NativeBackend> backend = currentNativeBackend();
    BackendSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.standIn && backend == s.backend) {
        throw std::runtime_error("the X display \"" +
                                 std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") +
                                 "\" cannot be reached (" + s.why + ")");
    }
    return backend;
}

void setNativeBackend(std::shared_ptr<NativeBackend> backend) {
    std::shared_ptr<NativeBackend> replaced;  // released outside the lock
    BackendSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    replaced = std::move(s.backend);
    s.backend = std::move(backend);
    s.standIn = false;
}

}  // namespace tarsel::glint::components
