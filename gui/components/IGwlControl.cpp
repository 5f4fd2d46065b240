/*
 * Keeps one process-wide function pointer and asks it for the controller anew at each call.
 */
#include "gui/components/IGwlControl.h"

#include <atomic>
#include <string>

#include "tarsel/com/Exception.h"

namespace gwl::gui {

namespace {

std::atomic<ControlSource> controlSource{nullptr};

}  // namespace

void setControlSource(ControlSource source) { controlSource.store(source); }

std::shared_ptr<IGwlControl> controlOf(const std::shared_ptr<components::GwlCircuidView>& /*view*/) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // stores a new source in between.
    const ControlSource source = controlSource.load();
    if (!source) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "no circuit controller");
    return source();
}

}  // namespace gwl::gui
