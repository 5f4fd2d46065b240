// ctest-label: subsystem-24
// The selection frame of a group just added, in the editor with the styles the project ships: it
// follows its members whether a script or a drag of the pointer moves them, and leaves their knob
// and pins to the pointer (a press on the knob turns it, one on a pin's inner edge under the node's
// lit corona starts a wire); a click on the background clears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/components/Viewport.h"

namespace selectionFrameTest {

namespace gc = gwl::gui::components;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::PointerJourney;
using gwl::scripts::PluginScriptCtrl;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using Knob = gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>;
using Exit = gc::GwlConcreteIO<gc::ioTypes::Exit>;
using AudioWire = gc::GwlConcreteConnection<gc::connectionTypes::IO>;

template <class T>
std::vector<std::shared_ptr<T>> onPane(const std::shared_ptr<gc::GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (auto component = std::dynamic_pointer_cast<T>(reference.lock())) found.push_back(component);
    return found;
}

/// The rig's editor with the instance's own script controller.
std::shared_ptr<PluginScriptCtrl> scriptedEditor(EditorRig& rig) {
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
    rig.editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    return ctrl;
}

/// The union of the selected components' bounds.
Rectangle unionOfSelected(const gc::GwlSelection& selection) {
    constexpr double far = std::numeric_limits<double>::infinity();
    double left = far, top = far, right = -far, bottom = -far;
    for (const auto& entry : selection.getSelected())
        if (const auto member = entry.lock()) {
            const Rectangle& b = member->getBounds();
            left = std::min(left, b.x);
            top = std::min(top, b.y);
            right = std::max(right, b.x + b.width);
            bottom = std::max(bottom, b.y + b.height);
        }
    return Rectangle(left, top, right - left, bottom - top);
}

/// The screen point on a node's core ring at `radius` from its centre, towards `angle` (degrees,
/// 0 to the right, 90 downwards).
Point2D aroundCentre(const std::shared_ptr<AComponent>& node, double radius, double angle) {
    const Point2D centre = PointerJourney::centreOf(node);
    return Point2D(centre.x() + radius * std::cos(angle * M_PI / 180.0),
                   centre.y() + radius * std::sin(angle * M_PI / 180.0));
}

std::shared_ptr<gwl::processing::IParameter> parameterOf(EditorRig& rig, const std::shared_ptr<Knob>& knob) {
    return std::dynamic_pointer_cast<gwl::processing::IParameter>(
        rig.host.plug().getViewModelMap()->getModelObject(knob));
}

TEST(SelectionFrame, FollowsMembersMovedByAScriptAndByADragAndLeavesTheirKnobAndPinsToThePointer) {
    EditorRig rig;
    rig.useOurSkins();
    const auto ctrl = scriptedEditor(rig);
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    const auto view = rig.editor().getCurrentView();
    const auto selection = view->getSelection();
    ctrl->executeString("volume = gwl.view:add('internal.Volume')");
    rig.settle();
    const auto nodes = onPane<gc::GwlProcessorNode>(view);
    ASSERT_EQ(nodes.size(), 1u);
    const auto volume = nodes[0];
    ASSERT_EQ(selection->getSelected().size(), 4u) << "node, knob, input, output";
    EXPECT_EQ(selection->getBounds(), unionOfSelected(*selection));

    // A script moves the node (and a pin by itself): the frame is their union again.
    ctrl->executeString(
        "x, y = volume:getLocation()\nvolume:setLocation(x + 60, y + 40)\n"
        "pin = volume:getInputs()[1]\npx, py = pin:getLocation()\npin:setLocation(px - 30, py)");
    rig.settle();
    EXPECT_EQ(selection->getBounds(), unionOfSelected(*selection)) << "after the script";

    // A drag of the node's corona moves it; the frame follows.
    const Point2D before = volume->getLocation();
    const Point2D corona = aroundCentre(volume, 36.0, -60.0);
    PointerJourney pointer(rig.screen);
    pointer.moveTo(PointerJourney::centreOf(volume));
    for (int i = 0; i < 6; ++i) rig.settle();
    pointer.drag(corona, Point2D(corona.x() + 50, corona.y() + 30));
    rig.settle();
    EXPECT_NE(volume->getLocation(), before) << "the corona's drag moved the node";
    EXPECT_EQ(selection->getBounds(), unionOfSelected(*selection)) << "after the drag";
    EXPECT_TRUE(selection->isVisible());

    // The selected node's knob turns under a drag; the group stays where it is.
    const auto knob = onPane<Knob>(view).at(0);
    const auto parameter = parameterOf(rig, knob);
    ASSERT_TRUE(parameter);
    const float value = parameter->getValue();
    const Point2D at = volume->getLocation();
    const Point2D knobCentre = PointerJourney::centreOf(knob);
    pointer.drag(knobCentre, Point2D(knobCentre.x(), knobCentre.y() + 30));
    EXPECT_NE(parameter->getValue(), value) << "the press reached the knob";
    EXPECT_EQ(volume->getLocation(), at) << "the frame did not take the press";

    // A press on the output pin's inner edge, under the node's lit corona, starts a wire.
    const auto output = volume->getOutput(0);
    const Point2D pinCentre = PointerJourney::centreOf(output), nodeCentre = PointerJourney::centreOf(volume);
    const double dx = nodeCentre.x() - pinCentre.x(), dy = nodeCentre.y() - pinCentre.y();
    const double distance = std::sqrt(dx * dx + dy * dy);
    const Point2D innerEdge(pinCentre.x() + dx / distance * 7.0, pinCentre.y() + dy / distance * 7.0);
    pointer.moveTo(nodeCentre);
    for (int i = 0; i < 6; ++i) rig.settle();
    pointer.drag(innerEdge, PointerJourney::centreOf(onPane<Exit>(view).at(0)));
    rig.settle();
    EXPECT_EQ(onPane<AudioWire>(view).size(), 1u) << "the press on the pin started a wire";
    EXPECT_EQ(volume->getLocation(), at) << "the node did not move";

    // A click on the background clears the selection.
    pointer.click(PointerJourney::freeCanvasPoint(view));
    EXPECT_TRUE(selection->getSelected().empty());
    EXPECT_FALSE(selection->isVisible());
}

}  // namespace selectionFrameTest
