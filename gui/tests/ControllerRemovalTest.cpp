// ctest-label: subsystem-18
// Removing components through the controller: what may not go, a knob that leaves through its
// parameter's announcement, a removal that the model refuses or that fails, and a processor that
// takes its pins along.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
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
namespace removalTest {

using components::GwlCircuidViewEvent;
using components::GwlComponent;
namespace processorTypes = components::processorTypes;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;

/// A circuit of entry and exit, wired, with the dialogs it shows recorded.
struct Wired {
    testkit::ShownCircuit circuit;
    std::shared_ptr<GwlComponent> entry, exit, wire;
    // The pins come first because the wire connects them. connect gives null when it makes no
    // wire, so the tests that use the wire assert it before going on.
    Wired() {
        auto pins = circuit.control()->createEntryAndExit(circuit.view());
        entry = pins.first;
        exit = pins.second;
        wire = circuit.control()->connect(circuit.view(), entry, exit);
    }
    std::size_t dialogs() { return circuit.rig.circuit.dialogs().shown.size(); }
    // Asks for the parent and not for visibility: a component counts as shown as long as it sits
    // in the view's content pane.
    bool shown(const std::shared_ptr<GwlComponent>& c) { return c->getParent() == circuit.view()->getContentPane(); }
};

TEST(ControllerRemoval, PinsEntryAndExitStay) {
    Wired w;
    auto node = w.circuit.makeNode<processorTypes::Volume>("internal.Volume");
    w.circuit.control()->addProcessor(w.circuit.view(), node);
    const std::size_t pane = w.circuit.paneCount(), pairs = w.circuit.pairCount();
    // Both pins of the circuit and both kinds of processor pin are tried in turn. Each call must
    // return quietly, leaving the pane and the pairs as they were and showing no box.
    for (const auto& pin : {w.entry, w.exit, std::shared_ptr<GwlComponent>(node->getInput(0)),
                            std::shared_ptr<GwlComponent>(node->getOutput(0))})
        w.circuit.control()->removeComponents(w.circuit.view(), pin);
    EXPECT_EQ(w.circuit.paneCount(), pane);
    EXPECT_EQ(w.circuit.pairCount(), pairs);
    EXPECT_EQ(w.dialogs(), 0u);
}

TEST(ControllerRemoval, AKnobLeavesThroughItsParameterAndIsAnnouncedOnce) {
    Wired w;
    auto knob = Knob::create();
    auto parameter = w.circuit.rig.model()->createParameter();
    // Paired before addKnob, which looks up the knob's model object and needs it to be a
    // parameter.
    w.circuit.rig.map()->registerPair(knob, parameter);
    w.circuit.control()->addKnob(w.circuit.view(), knob);
    int removed = 0;
    w.circuit.view()->viewEvents().addEventListener([&](void*, const GwlCircuidViewEvent& e) {
        // Counts only the removal of this knob. If the parameter's announcement and the
        // controller's own call both took it out of the view, the count would be 2.
        if (e.kind == GwlCircuidViewEvent::Removed && e.component == knob) ++removed;
    });

    w.circuit.control()->removeComponents(w.circuit.view(), knob);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(w.shown(knob));
    EXPECT_FALSE(w.circuit.rig.map()->getModelObject(knob));
    EXPECT_FALSE(w.circuit.rig.map()->getViewObject(parameter));
    EXPECT_EQ(w.dialogs(), 0u);
}

TEST(ControllerRemoval, ARefusedRemovalKeepsTheComponentAndItsPair) {
    Wired w;
    ASSERT_TRUE(w.wire);
    auto model = w.circuit.rig.map()->getModelObject(w.wire);
    // A listener that returns false vetoes the removal. It sits on the wire's own model object, so
    // the refusal comes from the model, before the pair or the view is touched.
    model->connectRemovalListener([](std::shared_ptr<processing::ModelObject>) { return false; });
    const std::size_t pane = w.circuit.paneCount(), pairs = w.circuit.pairCount();
    w.circuit.control()->removeComponents(w.circuit.view(), w.wire);
    EXPECT_TRUE(w.shown(w.wire));
    EXPECT_EQ(w.circuit.rig.map()->getModelObject(w.wire), model);
    EXPECT_EQ(w.circuit.paneCount(), pane);
    EXPECT_EQ(w.circuit.pairCount(), pairs);
    // A veto is an ordinary answer and not an error, unlike the throwing listeners of the next
    // test, which do show a box.
    EXPECT_EQ(w.dialogs(), 0u);
    // The graph kept the edge: the same wire cannot be made twice.
    EXPECT_FALSE(w.circuit.control()->connect(w.circuit.view(), w.entry, w.exit));
}

TEST(ControllerRemoval, AFailingRemovalShowsOneBoxWithTheComponentsName) {
    struct Failure {
        const char* what;
        std::function<void()> thrower;
        std::string text;
    };
    const std::vector<Failure> failures = {
        {"a standard exception", [] { throw std::runtime_error("held by a test"); }, " failed: held by a test"},
        {"anything else", [] { throw 7; }, " failed: unkown error"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        // A new circuit for each failure, so the list of dialogs starts empty and the wire is
        // there to be removed.
        Wired w;
        ASSERT_TRUE(w.wire);
        auto model = w.circuit.rig.map()->getModelObject(w.wire);
        model->connectRemovalListener([&f](std::shared_ptr<processing::ModelObject>) -> bool {
            f.thrower();
            // Never reached, since the thrower always throws. It only satisfies the listener's
            // bool result.
            return true;
        });
        w.circuit.control()->removeComponents(w.circuit.view(), w.wire);
        ASSERT_EQ(w.dialogs(), 1u);
        const auto& box = w.circuit.rig.circuit.dialogs().shown[0];
        EXPECT_EQ(box.title, "Error:");
        // The wire's name is made of the names of its two ends. For the first failure the whole
        // text reads: removing of "GwlEntry" to "GwlExit" failed: held by a test.
        EXPECT_EQ(box.text, "removing of \"GwlEntry\" to \"GwlExit\"" + f.text);
        EXPECT_TRUE(w.shown(w.wire));
        EXPECT_EQ(w.circuit.rig.map()->getModelObject(w.wire), model);
    }
}

TEST(ControllerRemoval, AComponentWithoutModelObjectStillLeavesTheView) {
    Wired w;
    auto knob = Knob::create();
    // Added straight to the view, past the controller, so the map has no pair for this knob. Its
    // removal has no model object to ask and must still clear the view without a box.
    w.circuit.view()->addComponent(knob, 3.0f, false);
    w.circuit.control()->removeComponents(w.circuit.view(), knob);
    EXPECT_FALSE(w.shown(knob));
    EXPECT_EQ(w.dialogs(), 0u);
}

TEST(ControllerRemoval, AWireLeavesTheModelTheMapAndTheView) {
    Wired w;
    ASSERT_TRUE(w.wire);
    const std::size_t pairs = w.circuit.pairCount();
    w.circuit.control()->removeComponents(w.circuit.view(), w.wire);
    EXPECT_FALSE(w.shown(w.wire));
    // Only the wire's own pair goes. Entry and exit keep theirs, which is why they can be
    // connected again below.
    EXPECT_EQ(w.circuit.pairCount(), pairs - 1);
    // The graph lost the edge: it can be made again.
    EXPECT_TRUE(w.circuit.control()->connect(w.circuit.view(), w.entry, w.exit));
}

TEST(ControllerRemoval, AProcessorTakesItsPinsAlong) {
    Wired w;
    auto node = w.circuit.makeNode<processorTypes::Pan>("internal.Pan");
    w.circuit.control()->addProcessor(w.circuit.view(), node);
    // The pin and the model object are fetched before the removal, because afterwards the map no
    // longer leads from the node to its model.
    auto input = node->getInput(0);
    auto model = w.circuit.rig.map()->getModelObject(node);
    w.circuit.control()->removeComponents(w.circuit.view(), node);
    EXPECT_FALSE(w.shown(node));
    EXPECT_FALSE(w.shown(input));
    EXPECT_FALSE(w.circuit.rig.map()->getModelObject(node));
    EXPECT_FALSE(w.circuit.rig.map()->getModelObject(input));
    // Checks the opposite direction too: a pair has to vanish from both sides of the map.
    EXPECT_FALSE(w.circuit.rig.map()->getViewObject(model));
    EXPECT_EQ(w.dialogs(), 0u);
}

TEST(ControllerRemoval, AViewThatIsNotRegisteredFailsBeforeAnythingChanges) {
    Wired w;
    w.circuit.rig.unregisterView();
    // The failed lookup reaches the caller as an exception, while an exception from a removal
    // listener ends in a box.
    EXPECT_THROW(w.circuit.control()->removeComponents(w.circuit.view(), w.wire), __ControllerMapEx);
    EXPECT_TRUE(w.shown(w.wire));
}

}  // namespace removalTest
}  // namespace gwl::gui
