// ctest-label: subsystem-18
// The lookups as the operations meet them: a view that no instance has registered fails every
// operation that needs the instance with the same text, before anything changed, and a component
// paired with a model object of another kind fails as the wrong kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"

namespace gwl::gui {
namespace lookupsTest {

namespace processorTypes = components::processorTypes;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;

/// The text and the kind of what `f` throws.
std::string thrownBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const __ControllerMapEx& e) {
        return std::string("__ControllerMapEx ") + e.what();
    } catch (const tarsel::com::Exception& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(ControllerLookups, AViewOfNoInstanceFailsEveryOperationThatNeedsOne) {
    testkit::ShownCircuit circuit;
    auto view = circuit.view();
    auto control = circuit.control();
    // Made while the view was registered.
    auto node = circuit.makeNode<processorTypes::Volume>("internal.Volume");
    control->addProcessor(view, node);
    auto knob = Knob::create();
    auto parameter = circuit.rig.model()->createParameter();
    circuit.rig.map()->registerPair(knob, parameter);
    auto fresh = circuit.makeNode<processorTypes::Pan>("internal.Pan");
    circuit.rig.unregisterView();
    const std::size_t pane = circuit.paneCount(), pairs = circuit.pairCount();

    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"createEntryAndExit", [&] { control->createEntryAndExit(view); }},
        {"addProcessor", [&] { control->addProcessor(view, fresh); }},
        {"addKnob", [&] { control->addKnob(view, knob); }},
        {"addParameterKnob", [&] { control->addParameterKnob(view, node, parameter); }},
        {"addInput", [&] { control->addInput(view, node, false); }},
        {"addOutput", [&] { control->addOutput(view, node, false); }},
        {"removeComponents", [&] { control->removeComponents(view, node); }},
        {"connectModelListeners", [&] { control->connectModelListeners(view, node); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrownBy(operation), "__ControllerMapEx IModelController == NULL");
        EXPECT_EQ(circuit.paneCount(), pane);
        EXPECT_EQ(circuit.pairCount(), pairs);
    }
    // connect never throws: it connects nothing.
    EXPECT_FALSE(control->connect(view, node->getOutput(0), fresh->getInput(0)));
}

TEST(ControllerLookups, AComponentOfAnotherModelKindFailsAsTheWrongKind) {
    testkit::ShownCircuit circuit;
    auto control = circuit.control();
    // A node paired with a parameter, a knob paired with a processor.
    auto node = components::GwlConcreteProcessor<processorTypes::Volume>::create();
    circuit.rig.map()->registerPair(node, circuit.rig.model()->createParameter());
    auto knob = Knob::create();
    circuit.rig.map()->registerPair(knob, circuit.rig.model()->createNode("gwl.processing.internal.Pan", false));
    const std::size_t pane = circuit.paneCount();
    EXPECT_EQ(thrownBy([&] { control->connectModelListeners(circuit.view(), node); }),
              "accessing to model object failed.");
    EXPECT_EQ(thrownBy([&] { control->addProcessor(circuit.view(), node); }), "accessing to model object failed.");
    EXPECT_EQ(thrownBy([&] { control->addKnob(circuit.view(), knob); }), "accessing to model object failed.");
    EXPECT_EQ(circuit.paneCount(), pane);
}

}  // namespace lookupsTest
}  // namespace gwl::gui
