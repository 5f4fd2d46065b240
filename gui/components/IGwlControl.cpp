#include "gui/components/IGwlControl.h"

#include <atomic>
#include <mutex>

#include <loki/Singleton.h>

namespace gwl::gui {

namespace {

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

}  // namespace

GwlControl::GwlControl() = default;

GwlControl::~GwlControl() {
    GwlControl* self = this;
    liveControl.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<IGwlControl> GwlControl::instance(std::shared_ptr<components::GwlCircuidView> view) {
    view.reset();
    {
        std::lock_guard<std::mutex> guard(controllerMutex);
        if (installedControl) return installedControl;
    }
    return realControl();
}

void GwlControl::createInstance() { theControl(); }

std::shared_ptr<IGwlControl> GwlControl::install(std::shared_ptr<IGwlControl> controller) {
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
    if (GwlControl* control = liveControl.load()) control->shownPopupMenu.reset();
    // Their marks tick in the GUI loop that ends with the last instance.
    releaseNodeStates();
}

}  // namespace gwl::gui
