#include "tarsel/glint/components/windowImpl/NativeBackend.h"

#include <cstdlib>
#include <mutex>

#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

namespace tarsel::glint::components {

namespace {

struct BackendSlot {
    std::mutex mutex;
    std::shared_ptr<NativeBackend> backend;  // guarded by mutex
};

BackendSlot& slot() {
    static BackendSlot instance;
    return instance;
}

}  // namespace

std::shared_ptr<NativeBackend> currentNativeBackend() {
    BackendSlot& s = slot();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.backend && s.backend->isAlive()) return s.backend;
    }
    std::shared_ptr<NativeBackend> chosen;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        try {
            chosen = X11Backend::connect("");
        } catch (...) {
            logCaughtFailureOnce("no X display; windows stay in memory");
        }
    }
    if (!chosen) chosen = HeadlessBackend::create();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.backend = chosen;
    return chosen;
}

void setNativeBackend(std::shared_ptr<NativeBackend> backend) {
    std::shared_ptr<NativeBackend> replaced;  // released outside the lock
    BackendSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    replaced = std::move(s.backend);
    s.backend = std::move(backend);
}

}  // namespace tarsel::glint::components
