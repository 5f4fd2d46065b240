// What a test of the circuit controller needs: a running instance of the effect build, a circuit
// view made with a rig's settings, and that view registered with the instance as the editor does
// it, so that the controller finds the instance's model controller and view-model map.
#pragma once

#include <memory>

#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/ShellHost.h"

namespace gwl::processing {
class IModelController;
class IViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui::testkit {

class ControllerRig {
public:
    explicit ControllerRig(float rate = 44100.0f, std::int32_t block = 64);
    ~ControllerRig();
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    ShellHost host;
    CircuitViewRig circuit;
    std::shared_ptr<components::GwlCircuidView> view;

    processing::GridwellPlug& plug() { return host.plug(); }
    std::shared_ptr<processing::IModelController> model();
    std::shared_ptr<processing::IViewModelMap> map();
    /// Takes the view out of the registry, as closing the editor does.
    void unregisterView();
};

}  // namespace gwl::gui::testkit
