/*
 * Starts the host, makes the view and registers it with the running plug, in that order because
 * the registration takes both.
 */
#include "gui/testing/ControllerRig.h"

#include "processing/GridwellPlug.h"
#include "processing/PlugViewRegistry.h"

namespace gwl::gui::testkit {

ControllerRig::ControllerRig(float rate, std::int32_t block) {
    host.start(rate, block);
    view = circuit.makeView();
    processing::registerPlugView(&host.plug(), view);
}

// Runs before the members are destroyed, so the view leaves the registry while the plug still
// lives.
ControllerRig::~ControllerRig() { unregisterView(); }

std::shared_ptr<processing::IModelController> ControllerRig::model() { return host.plug().getModelController(); }

std::shared_ptr<processing::IViewModelMap> ControllerRig::map() { return host.plug().getViewModelMap(); }

void ControllerRig::unregisterView() { processing::unregisterPlugView(view); }

}  // namespace gwl::gui::testkit
