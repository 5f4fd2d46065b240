// How the process's controller is made, handed out and replaced for a test (declared in
// GwlControl.h), apart from the operations, which use none of it. Every program that links the
// GUI layer links this file, which names the controller, from the program's start, as the source
// through which the views below reach it (`controlOf`).
#include <atomic>
#include <memory>
#include <mutex>

#include <loki/Singleton.h>

#include "gui/GwlControl.h"

namespace gwl::gui {

namespace controlInstance {

std::mutex controllerMutex;                     // guards `installedControl`
std::shared_ptr<IGwlControl> installedControl;  // empty: the real controller
std::atomic<GwlControl*> liveControl{nullptr};  // the real controller while it exists

using ControlHolder = Loki::SingletonHolder<GwlControl, Loki::CreateUsingNew>;

/// The process's controller, made on first use. Only this one is live: another controller made
/// for a while (a test's) neither takes its place nor ends it.
GwlControl& theControl() {
    GwlControl& control = ControlHolder::Instance();
    liveControl.store(&control);
    return control;
}

/// The real controller, without owning it (the holder does, until exit).
std::shared_ptr<IGwlControl> realControl() {
    return std::shared_ptr<IGwlControl>(std::shared_ptr<void>(), &theControl());
}

std::shared_ptr<IGwlControl> handedOut() { return GwlControl::instance(); }

}  // namespace controlInstance

GwlControl::GwlControl() = default;

GwlControl::~GwlControl() {
    GwlControl* self = this;
    controlInstance::liveControl.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<IGwlControl> GwlControl::instance(std::shared_ptr<components::GwlCircuidView> view) {
    using namespace controlInstance;
    view.reset();
    {
        std::lock_guard<std::mutex> guard(controllerMutex);
        if (installedControl) return installedControl;
    }
    return realControl();
}

void GwlControl::createInstance() { controlInstance::theControl(); }

std::shared_ptr<IGwlControl> GwlControl::install(std::shared_ptr<IGwlControl> controller) {
    using namespace controlInstance;
    std::shared_ptr<IGwlControl> previous;
    {
        std::lock_guard<std::mutex> guard(controllerMutex);
        previous = std::move(installedControl);
        installedControl = std::move(controller);
    }
    return previous ? previous : realControl();
}

void GwlControl::onInstanceReleased(int instancesLeft) {
    if (instancesLeft > 0) return;
    // Only a controller that exists has a menu; none is made for this.
    if (GwlControl* control = controlInstance::liveControl.load()) control->shownPopupMenu.reset();
    // Their marks tick in the GUI loop that ends with the last instance.
    releaseNodeStates();
}

}  // namespace gwl::gui

// Named in the GUI layer's link (CMakeLists.txt): a program that links the views links this unit,
// and its views reach the controller from the program's start.
extern "C" {
bool gwl_gui_control_source_named = (gwl::gui::setControlSource(&gwl::gui::controlInstance::handedOut), true);
}
