// ctest-label: subsystem-18
// Adding through the controller: a processor with its pins and first knobs, selected together in
// their order and placed around the node; the entry and the exit; one more pin of a processor that
// takes more; and what the model's removal of a pin does to the view.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/testing/HostingTestKit.h"

namespace gwl::gui {
namespace addingTest {

using components::GwlComponent;
using components::GwlProcessorNode;
namespace processorTypes = components::processorTypes;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;

/// What the selection holds, in its order.
std::vector<std::shared_ptr<tarsel::glint::components::AComponent>> selected(testkit::ShownCircuit& circuit) {
    // The selection holds weak pointers. One that has expired locks to null and still takes its
    // place in the list, so positions and the size match the selection's own.
    std::vector<std::shared_ptr<tarsel::glint::components::AComponent>> list;
    for (const auto& weak : circuit.view()->getSelection()->getSelected()) list.push_back(weak.lock());
    return list;
}

// A row's make runs inside the loop, on the circuit built for that row. The length of offsets
// tells how many knobs are expected; knobNames adds a name check for the first of them.
struct Expected {
    const char* what;
    std::function<std::shared_ptr<GwlProcessorNode>(testkit::ShownCircuit&)> make;
    std::vector<std::string> knobNames;  // the parameters whose knobs are made, in order
    /// Each knob's top-left corner from (x + w/2, y) of the node.
    std::vector<std::pair<double, double>> offsets;
};

// The expected selection is the node, its knobs, its inputs, its outputs. For the input step with
// three knobs that is index 0, then 1 to 3, then the pins from 4 on.
TEST(ControllerAdding, AProcessorComesWithItsFirstKnobsAndIsSelectedWithThemAndItsPins) {
    const std::string synth = ::processing::testkit::fixture("synth");
    // Knob rows lie 35 apart: -15, 20 and 55 for the input step, 40 and 75 for the plug-in. The
    // lambdas take auto&, so c has a dependent type and makeNode needs the keyword template before
    // it.
    const std::vector<Expected> table = {
        {"a volume: the knob of parameter 0",
         [](auto& c) { return c.template makeNode<processorTypes::Volume>("internal.Volume"); },
         {"Volume"},
         {{55, -15}}},
        {"an input step: parameters 0, 1 and 6, a row apart",
         [](auto& c) { return c.template makeNode<processorTypes::InStep>("internal.InputStep"); },
         {"Step Type", "Step 1 duration.", "Step 2 duration."},
         {{55, -15}, {55, 20}, {55, 55}}},
        {"an input step of one step has six parameters: 6 is missing, 0 and 1 keep their rows",
         [](auto& c) { return c.template makeNode<processorTypes::InStep>("internal.InputStep(1, 0)"); },
         {"Step Type", "Step 1 duration."},
         {{55, -15}, {55, 20}}},
        {"a plug-in of two parameters: both, 40 and 75 below the node's top",
         [synth](auto& c) { return c.template makeNode<processorTypes::Plugin>("vst2x.Plugin('" + synth + "')"); },
         {"Level", "Sysex"},
         {{35, 40}, {35, 75}}},
        {"a peak tracker: its output parameter, half the node's width and 15 aside",
         [](auto& c) { return c.template makeNode<processorTypes::PeakTracker>("internal.PeakTracker", false); },
         {"peak tracker output"},
         {{15, -15}}},
        {"a DC tester: no knob",
         [](auto& c) { return c.template makeNode<processorTypes::DCTester>("internal-private.DCTester"); },
         {},
         {}},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.what);
        testkit::ShownCircuit circuit;
        auto node = e.make(circuit);
        circuit.control()->addProcessor(circuit.view(), node);

        EXPECT_EQ(node->getParent(), circuit.view()->getContentPane());
        EXPECT_EQ(components::GwlCircuidView::zOf(node, -1.0f), 4.0f);
        const auto list = selected(circuit);
        // This has to end the test on a failure: the list is indexed below by these same counts,
        // and a shorter one would be read past its end.
        ASSERT_EQ(list.size(), 1 + e.offsets.size() + node->getInputs().size() + node->getOutputs().size());
        EXPECT_EQ(list[0], node);
        for (std::size_t k = 0; k < e.offsets.size(); ++k) {
            SCOPED_TRACE("knob " + std::to_string(k));
            auto knob = std::dynamic_pointer_cast<Knob>(list[1 + k]);
            ASSERT_TRUE(knob);
            auto parameter = getModelObject<processing::IParameter>(circuit.view(), knob);
            if (k < e.knobNames.size()) {
                EXPECT_EQ(parameter->getName(), e.knobNames[k]);
            }
            // Dividing by 2.0 keeps the half of an odd width. With the offset {55, -15}, a node at
            // (100, 200) that is 50 wide has its knob at x 100 + 25 + 55 = 180 and y 185.
            EXPECT_DOUBLE_EQ(knob->getX() - (node->getX() + node->getWidth() / 2.0), e.offsets[k].first);
            EXPECT_DOUBLE_EQ(knob->getY() - node->getY(), e.offsets[k].second);
        }
        std::size_t at = 1 + e.offsets.size();
        // The index runs on through both loops, so the first output is expected right after the
        // last input.
        for (const auto& pin : node->getInputs()) EXPECT_EQ(list[at++], pin);
        for (const auto& pin : node->getOutputs()) EXPECT_EQ(list[at++], pin);
        // Pins are siblings of the node in the content pane, not its children, so their place
        // there is checked on its own.
        for (const auto& pin : node->getInputs()) EXPECT_EQ(pin->getParent(), circuit.view()->getContentPane());
    }
}

TEST(ControllerAdding, AProcessorThatCannotBeShownLeavesNothingAndSaysSo) {
    testkit::ShownCircuit circuit;
    const std::size_t pane = circuit.paneCount();
    // A node without a model object: its listeners cannot be attached after it was put in.
    auto node = components::GwlConcreteProcessor<processorTypes::Volume>::create();
    // Gives the node pins, so that the pane count below would also show a pin left behind.
    node->setupIOs(2, 2);
    EXPECT_THROW(circuit.control()->addProcessor(circuit.view(), node), tarsel::com::exceptions::IllegalStateException);
    // The failure comes late, so these two checks are about undoing: the pane is back at its old
    // count and the node has no parent.
    EXPECT_EQ(circuit.paneCount(), pane);
    EXPECT_EQ(node->getParent(), nullptr);

    // A view in no window: nothing is added, and the caller hears it.
    testkit::ControllerRig hidden;
    auto volume = components::GwlConcreteProcessor<processorTypes::Volume>::create();
    // The node is paired here, so a missing model object, the cause above, is ruled out for the
    // exception below.
    hidden.map()->registerPair(volume, hidden.model()->createNode("gwl.processing.internal.Volume", false));
    EXPECT_THROW(GwlControl::instance()->addProcessor(hidden.view, volume), tarsel::com::Exception);
    EXPECT_EQ(volume->getParent(), nullptr);
}

TEST(ControllerAdding, EntryAndExitStandForTheGraphsEnds) {
    testkit::ShownCircuit circuit;
    auto [entry, exit] = circuit.control()->createEntryAndExit(circuit.view());
    ASSERT_TRUE(entry && exit);
    EXPECT_EQ(entry->getTypeId(), "gwl.gui.io.Entry");
    EXPECT_EQ(exit->getTypeId(), "gwl.gui.io.Exit");
    EXPECT_EQ(circuit.rig.map()->getModelObject(entry), circuit.rig.model()->getEntryNode());
    EXPECT_EQ(circuit.rig.map()->getModelObject(exit), circuit.rig.model()->getExitNode());
    EXPECT_EQ(components::GwlCircuidView::zOf(entry, -1.0f), 4.5f);
    EXPECT_EQ(components::GwlCircuidView::zOf(exit, -1.0f), 4.5f);

    circuit.rig.unregisterView();
    // Without a registration this call throws, while connect() on such a view returns an empty
    // pointer; callers have to treat the two differently.
    EXPECT_THROW(circuit.control()->createEntryAndExit(circuit.view()), __ControllerMapEx);
}

TEST(ControllerAdding, OneMorePinIsNumberedAndLeavesWhenTheModelRemovesIt) {
    testkit::ShownCircuit circuit;
    auto control = circuit.control();
    auto node = circuit.makeNode<processorTypes::InSwitch>("internal.InputSwitch");
    control->addProcessor(circuit.view(), node);
    const std::size_t before = node->getInputs().size();
    // Counted after the switch is in, so that the differences below belong to addInput alone.
    const std::size_t pane = circuit.paneCount(), pairs = circuit.pairCount();

    auto pin = control->addInput(circuit.view(), node, true);
    ASSERT_TRUE(pin);
    // The text counts from one: the switch starts with two inputs, so the pin added here reads
    // "3".
    EXPECT_EQ(pin->getDisplayText(), std::to_string(before + 1));
    EXPECT_EQ(node->getInputs().back(), pin);
    EXPECT_EQ(pin->getParent(), circuit.view()->getContentPane());
    // The pin, its connector to the node and the hover that carries it.
    EXPECT_EQ(circuit.paneCount(), pane + 3);
    // Of the three new components the pin alone has a model object; the connector and the hover
    // are in the view without a pair.
    EXPECT_EQ(circuit.pairCount(), pairs + 1);

    // A switch of inputs takes no more outputs; a node without a processor gets nothing.
    EXPECT_FALSE(control->addOutput(circuit.view(), node, false));
    auto volume = circuit.makeNode<processorTypes::Volume>("internal.Volume");
    control->addProcessor(circuit.view(), volume);
    EXPECT_FALSE(control->addInput(circuit.view(), volume, false));
    EXPECT_FALSE(
        control->addInput(circuit.view(), components::GwlConcreteProcessor<processorTypes::Pan>::create(), false));
    EXPECT_FALSE(control->addInput(circuit.view(), nullptr, false));

    // The model removes the pin: it leaves the map and the view.
    auto model = circuit.rig.map()->getModelObject(pin);
    // Fetched while the pair exists; after the removal the map has no answer for the pin.
    ASSERT_TRUE(model);
    // Nothing calls the view's controller here: the pin leaves the map and the pane as a result of
    // the model's own removal.
    EXPECT_TRUE(model->remove(circuit.rig.model()));
    EXPECT_FALSE(circuit.rig.map()->getModelObject(pin));
    EXPECT_EQ(pin->getParent(), nullptr);
}

TEST(ControllerAdding, APinRemovedAfterItsViewHasGoneChangesNothing) {
    // Both pointers are declared outside the block, so the removal can still be made after the
    // locals node and pin are out of scope.
    std::shared_ptr<processing::ModelObject> model;
    std::shared_ptr<processing::IModelController> controller;
    testkit::ShownCircuit circuit;
    {
        auto node = circuit.makeNode<processorTypes::InSwitch>("internal.InputSwitch");
        circuit.control()->addProcessor(circuit.view(), node);
        auto pin = circuit.control()->addInput(circuit.view(), node, false);
        model = circuit.rig.map()->getModelObject(pin);
        controller = circuit.rig.model();
        circuit.rig.unregisterView();
    }
    ASSERT_TRUE(model);
    // The view can no longer be found through the registry; the removal has to succeed all the
    // same, without an exception.
    EXPECT_TRUE(model->remove(controller));
}

}  // namespace addingTest
}  // namespace gwl::gui
