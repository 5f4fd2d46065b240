// ctest-label: subsystem-19
// Pins a script adds to a node, without a pointer to follow: each stands on its side's ring around
// the node, clear of the node's other pins, and the pins there before stay where they were.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/testing/EditorRig.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"

namespace scriptPinsTest {

namespace gc = gwl::gui::components;
using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using tarsel::glint::Point2D;

// getX and getY give the top left corner, so half the size is added: a pin at 100 that is 20 wide
// has its centre at 110. Two centres can be compared only when both components use the same
// parent's coordinates.
Point2D centreOf(const std::shared_ptr<tarsel::glint::components::AComponent>& c) {
    return Point2D(c->getX() + c->getWidth() / 2, c->getY() + c->getHeight() / 2);
}

double distance(const Point2D& a, const Point2D& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Takes the pins' places before and after the script adds more, then sorts old pins from new by
// identity and checks each kind by its own rule.
TEST(ScriptPins, PinsAScriptAddsStandAroundTheirNodeClearOfEachOther) {
    EditorRig rig;
    rig.useOurSkins();
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
    ASSERT_TRUE(ctrl);
    // The lambda holds its own shared pointer, so the controller lives as long as the editor keeps
    // this source.
    rig.editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    const auto view = rig.editor().getCurrentView();
    // switch and step are Lua globals, so the second script can still reach both nodes by name.
    ctrl->executeString("switch = gwl.view:add('internal.InputSwitch')\nstep = gwl.view:add('internal.OutputStep')");
    rig.settle();
    std::vector<std::shared_ptr<gc::GwlProcessorNode>> nodes;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (auto node = std::dynamic_pointer_cast<gc::GwlProcessorNode>(reference.lock())) nodes.push_back(node);
    ASSERT_EQ(nodes.size(), 2u);
    // Keyed by the pin object and not its index, so a pin counts as new even if the order within a
    // side changes.
    std::map<std::shared_ptr<gc::GwlIO>, Point2D> before;
    for (const auto& node : nodes)
        for (const auto* side : {&node->getInputs(), &node->getOutputs()})
            for (const auto& pin : *side) before[pin] = pin->getLocation();

    ctrl->executeString("for i = 1, 4 do switch:addInput(false) end\nfor i = 1, 3 do step:addOutput(false) end");
    rig.settle();
    for (const auto& node : nodes) {
        SCOPED_TRACE(node->getName());
        std::vector<std::shared_ptr<gc::GwlIO>> pins;
        for (const auto* side : {&node->getInputs(), &node->getOutputs()})
            pins.insert(pins.end(), side->begin(), side->end());
        std::size_t added = 0;
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const auto earlier = before.find(pins[i]);
            if (earlier != before.end()) {
                // Compared without tolerance: a pin that was there before may not shift even by a
                // fraction.
                EXPECT_EQ(pins[i]->getLocation(), earlier->second) << "pin " << i << " stayed";
                continue;
            }
            ++added;
            EXPECT_NEAR(distance(centreOf(pins[i]), centreOf(node)), gc::GwlProcessorNode::PIN_RADIUS, 1.0)
                << "pin " << i << " on the ring";
            // The inner loop runs over inputs and outputs, old and new, so a new pin must also
            // keep clear of the other side's pins.
            for (std::size_t j = 0; j < pins.size(); ++j) {
                if (j == i) continue;
                // Round pins of equal width do not overlap once their centres are a width apart;
                // half a unit is allowed for rounding, so pins 20 wide pass from 19.5.
                EXPECT_GE(distance(centreOf(pins[i]), centreOf(pins[j])), pins[i]->getWidth() - 0.5)
                    << "pins " << i << " and " << j << " apart";
            }
        }
        // Without this count the loop would pass on a node that got no new pins, as the ring and
        // distance checks run only for added ones.
        EXPECT_EQ(added, node->getName() == "Input Switch" ? 4u : 3u) << "the script's pins";
    }
    rig.png("script-pins.png");
}

}  // namespace scriptPinsTest
