#include "tarsel/glint/components/ToolkitTimer.h"

#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

void ToolkitTimer::startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) {
    getWindowToolkit().startTimer(timer);
}

void ToolkitTimer::stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) {
    // Once the toolkit is gone no timer ticks: the destructors that stop theirs at the end of the
    // process have nothing to stop.
    if (!isWindowToolkitAlive()) return;
    getWindowToolkit().stopTimer(timer);
}

std::chrono::steady_clock::time_point ToolkitTimer::stopwatchNow() {
    if (!isWindowToolkitAlive()) return std::chrono::steady_clock::now();
    if (auto* toolkit = dynamic_cast<Win32WindowToolkit*>(&getWindowToolkit())) {
        GuiLoop& loop = toolkit->getGuiLoop();
        if (loop.isGuiThread()) return loop.now();
    }
    return std::chrono::steady_clock::now();
}

}  // namespace tarsel::glint::components
