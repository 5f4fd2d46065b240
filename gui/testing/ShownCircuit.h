// A circuit view that the controller can change: the controller rig's view (registered with a
// running effect instance) inside a headless window, so that it has the root pane whose lock the
// operations that add and remove components take; and nodes made the way the component factory
// makes them (model processor, view, pins, pairs), not yet added. The thread that makes it is the
// GUI thread.
#pragma once

#include <memory>
#include <string>

#include "gui/GwlControl.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/IGwlControl.h"
#include "gui/testing/ControllerRig.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace gwl::processing {
class IProcessor;
}

namespace gwl::gui::testkit {

class ShownCircuit {
public:
    ShownCircuit();
    ~ShownCircuit();
    ShownCircuit(const ShownCircuit&) = delete;
    ShownCircuit& operator=(const ShownCircuit&) = delete;

    tarsel::glint::components::testing::WindowRig screen{
        tarsel::glint::components::testing::WindowRig::Screen::Headless};
    ControllerRig rig;
    std::shared_ptr<components::GwlCircuidView> view() const { return rig.view; }
    std::shared_ptr<IGwlControl> control() const { return GwlControl::instance(rig.view); }

    /// The model processor of the key ("internal.Volume") and its node view of class N, paired
    /// with it, each pin with the processor's pin of its position; outputs only when `withOutputs`.
    template <class Tag>
    std::shared_ptr<components::GwlConcreteProcessor<Tag>> makeNode(const std::string& key, bool withOutputs = true) {
        auto node = components::GwlConcreteProcessor<Tag>::create();
        pairNode(node, key, withOutputs);
        return node;
    }

    /// The circuit components on the view's pane.
    std::size_t paneCount() const;
    /// Pairs in the instance's view-model map.
    std::size_t pairCount();

private:
    void pairNode(const std::shared_ptr<components::GwlProcessorNode>& node, const std::string& key, bool withOutputs);
};

}  // namespace gwl::gui::testkit
