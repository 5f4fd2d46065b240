#include "tarsel/glint/components/ToolkitTimer.h"

#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

void ToolkitTimer::startTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) {
    getWindowToolkit().startTimer(timer);
}

void ToolkitTimer::stopTimer(const std::shared_ptr<ToolkitGenericTimer>& timer) { getWindowToolkit().stopTimer(timer); }

}  // namespace tarsel::glint::components
