// ctest-label: subsystem-18
// Connecting two components through the controller: which pairs join and in which direction, and
// that every refusal leaves the model, the map and the view as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/com/testing/HeldMutex.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace gwl::gui {
namespace connectTest {

using components::GwlComponent;
using components::GwlConcreteParameter;
using components::GwlConcreteProcessor;
using components::GwlConnection;
namespace processorTypes = components::processorTypes;
using Knob = GwlConcreteParameter<components::contollerTypes::StdKnob>;

/// A circuit with the entry, the exit, a Volume, two Pans and four free knobs, none connected.
struct Board {
    // First member, so it is built before the components below and destroyed after these pointers
    // to them.
    testkit::ShownCircuit circuit;
    std::shared_ptr<GwlComponent> entry, exit;
    std::shared_ptr<GwlConcreteProcessor<processorTypes::Volume>> volume;
    std::shared_ptr<GwlConcreteProcessor<processorTypes::Pan>> pan, pan2;
    std::vector<std::shared_ptr<Knob>> knobs;

    Board() {
        auto control = circuit.control();
        auto pins = control->createEntryAndExit(circuit.view());
        entry = pins.first;
        exit = pins.second;
        volume = circuit.makeNode<processorTypes::Volume>("internal.Volume");
        pan = circuit.makeNode<processorTypes::Pan>("internal.Pan");
        pan2 = circuit.makeNode<processorTypes::Pan>("internal.Pan");
        // The three nodes are not of one type, and a braced list in a range loop needs a single
        // one, hence the conversions to pointers to the base class.
        for (const auto& node :
             {std::shared_ptr<components::GwlProcessorNode>(volume), std::shared_ptr<components::GwlProcessorNode>(pan),
              std::shared_ptr<components::GwlProcessorNode>(pan2)})
            control->addProcessor(circuit.view(), node);
        // Each knob stands for a parameter of its own made on the model, not for one of a
        // processor's, and is paired with it before it is added.
        for (int i = 0; i < 4; ++i) {
            auto knob = Knob::create();
            circuit.rig.map()->registerPair(knob, circuit.rig.model()->createParameter());
            control->addKnob(circuit.view(), knob);
            knobs.push_back(knob);
        }
    }
    // Takes the first pin, so cases that name the same two nodes in the same roles also name the
    // same edge.
    std::shared_ptr<GwlComponent> in(const std::shared_ptr<components::GwlProcessorNode>& node) {
        return node->getInput(0);
    }
    std::shared_ptr<GwlComponent> out(const std::shared_ptr<components::GwlProcessorNode>& node) {
        return node->getOutput(0);
    }
};

// The pair first, second goes to connect() in this order; source and target say how the connection
// must run. Rows with the two sides swapped show that for pins the kinds decide, not the order.
struct Case {
    const char* what;
    std::shared_ptr<GwlComponent> first, second;
    std::shared_ptr<GwlComponent> source, target;  // both empty: refused
};

// The first five rows make volume to pan, pan to pan2, entry to volume, pan2 to exit and entry to
// exit. So near the end, pan's input on volume's output is the first row's edge again, and
// volume's input on pan's output would lead from pan back to volume. Between two knobs the first
// argument becomes the source.
TEST(ControllerConnect, EachPairJoinsInTheDirectionOfItsKindsOrNotAtAll) {
    Board b;
    // An input would fit the output it is tried on, so the refusal of its row comes from the
    // missing pair in the map.
    auto unpaired = components::GwlConcreteIO<components::ioTypes::Input>::create();
    // The cases run in order on one circuit: a later case may rely on an edge an earlier one made.
    const std::vector<Case> cases = {
        {"output on input", b.out(b.volume), b.in(b.pan), b.out(b.volume), b.in(b.pan)},
        {"input on output", b.in(b.pan2), b.out(b.pan), b.out(b.pan), b.in(b.pan2)},
        {"input on entry", b.in(b.volume), b.entry, b.entry, b.in(b.volume)},
        {"exit on output", b.exit, b.out(b.pan2), b.out(b.pan2), b.exit},
        {"exit on entry", b.exit, b.entry, b.entry, b.exit},
        {"knob on knob", b.knobs[0], b.knobs[1], b.knobs[0], b.knobs[1]},
        {"the other knob on the first", b.knobs[3], b.knobs[2], b.knobs[3], b.knobs[2]},
        {"input on input", b.in(b.volume), b.in(b.pan), nullptr, nullptr},
        {"input on exit", b.in(b.volume), b.exit, nullptr, nullptr},
        {"output on output", b.out(b.volume), b.out(b.pan), nullptr, nullptr},
        {"output on entry", b.out(b.volume), b.entry, nullptr, nullptr},
        {"entry on entry", b.entry, b.entry, nullptr, nullptr},
        {"exit on exit", b.exit, b.exit, nullptr, nullptr},
        {"input on knob", b.in(b.volume), b.knobs[0], nullptr, nullptr},
        {"knob on output", b.knobs[0], b.out(b.pan), nullptr, nullptr},
        {"knob on entry", b.knobs[1], b.entry, nullptr, nullptr},
        {"processor node on input", b.volume, b.in(b.pan), nullptr, nullptr},
        {"output on processor node", b.out(b.volume), b.pan, nullptr, nullptr},
        {"nothing on input", nullptr, b.in(b.pan), nullptr, nullptr},
        {"output on nothing", b.out(b.pan), nullptr, nullptr, nullptr},
        {"a pin without model object", unpaired, b.out(b.volume), nullptr, nullptr},
        {"a knob on itself", b.knobs[0], b.knobs[0], nullptr, nullptr},
        {"an edge the graph has already", b.in(b.pan), b.out(b.volume), nullptr, nullptr},
        {"an edge that closes a loop", b.in(b.volume), b.out(b.pan), nullptr, nullptr},
    };
    auto control = b.circuit.control();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for every case, since accepted rows before it have added components and
        // pairs.
        const std::size_t pane = b.circuit.paneCount(), pairs = b.circuit.pairCount();
        auto made = control->connect(b.circuit.view(), c.first, c.second);
        // A refusal is an empty result, not an exception; the unchanged counts show that no
        // component or pair was left.
        if (!c.source) {
            EXPECT_FALSE(made);
            EXPECT_EQ(b.circuit.paneCount(), pane);
            EXPECT_EQ(b.circuit.pairCount(), pairs);
            continue;
        }
        auto connection = std::dynamic_pointer_cast<GwlConnection>(made);
        // Ends the whole test on a failure: the pointer is used below, and later rows build on
        // this edge.
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->getSource(), c.source);
        EXPECT_EQ(connection->getTarget(), c.target);
        EXPECT_EQ(components::GwlCircuidView::zOf(made, -1.0f), 5.0f);
        EXPECT_EQ(b.circuit.paneCount(), pane + 1);
        EXPECT_EQ(b.circuit.pairCount(), pairs + 1);
        EXPECT_TRUE(std::dynamic_pointer_cast<processing::IConnection>(b.circuit.rig.map()->getModelObject(made)));
        // The source's kind is enough to choose the type id, since the table refuses a knob joined
        // with a pin or the entry.
        const bool knobs = std::dynamic_pointer_cast<Knob>(c.source) != nullptr;
        EXPECT_EQ(made->getTypeId(), knobs ? "gwl.gui.connection.Parameter" : "gwl.gui.connection.IO");
    }
    // A parameter connection makes the target follow its source.
    auto first = getModelObject<processing::IParameter>(b.circuit.view(), b.knobs[0]);
    // The row "knob on knob" joined these two with knobs[0] as the source. The value has to arrive
    // within setValue, with no tick served in between.
    auto second = getModelObject<processing::IParameter>(b.circuit.view(), b.knobs[1]);
    first->setValue(0.75f);
    EXPECT_FLOAT_EQ(second->getValue(), 0.75f);
}

TEST(ControllerConnect, AViewOutsideTheRegistryConnectsNothing) {
    Board b;
    b.circuit.rig.unregisterView();
    EXPECT_FALSE(b.circuit.control()->connect(b.circuit.view(), b.entry, b.exit));
    processing::registerPlugView(&b.circuit.rig.plug(), b.circuit.view());
    // Registering the view again is enough; the board is not rebuilt. Success also shows that the
    // refusal left no edge behind, since an edge the graph has already is refused.
    EXPECT_TRUE(b.circuit.control()->connect(b.circuit.view(), b.entry, b.exit));
}

TEST(ControllerConnect, AViewThatCannotTakeTheConnectionLeavesNoModelConnection) {
    Board b;
    const std::size_t pane = b.circuit.paneCount(), pairs = b.circuit.pairCount();
    {
        // The view's lock is held elsewhere past its deadline: the model connection was made first.
        tarsel::com::testing::ShortLockTimeouts quick(std::chrono::milliseconds(50));
        // Both guards last until the closing brace, this one ending first, so the connect() after
        // the block finds the lock free and the usual deadlines.
        tarsel::com::testing::HeldMutex held(b.circuit.view()->getLock());
        // The wait ends in an empty pointer, not an exception, and the connection already made on
        // the model has to be taken back.
        EXPECT_FALSE(b.circuit.control()->connect(b.circuit.view(), b.out(b.volume), b.in(b.pan)));
    }
    EXPECT_EQ(b.circuit.paneCount(), pane);
    EXPECT_EQ(b.circuit.pairCount(), pairs);
    // The graph no longer has the edge (it refuses one it has, as the table shows), so the same
    // connection can be made again.
    EXPECT_TRUE(b.circuit.control()->connect(b.circuit.view(), b.out(b.volume), b.in(b.pan)));
}

}  // namespace connectTest
}  // namespace gwl::gui
