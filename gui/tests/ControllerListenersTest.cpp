// ctest-label: subsystem-18
// What a shown processor node hears of its processor: a switch's new state and a new status text
// come from any thread (the audio thread among them), wait for the GUI thread's tick and are served
// there, several changes as one; and the hearing ends with the node's place in the view.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/ProcessAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/com/testing/AllocationCounter.h"

namespace gwl::gui {
namespace listenersTest {

namespace processorTypes = components::processorTypes;
using Side = std::pair<bool, std::size_t>;
using tarsel::com::events::PropertyChanged;

/// A shown input switch of three inputs and a way to make its processor announce things.
struct SwitchBoard {
    testkit::ShownCircuit circuit;
    std::shared_ptr<components::GwlConcreteProcessor<processorTypes::InSwitch>> node;
    std::shared_ptr<::processing::ProcessAdapter> announcer;

    SwitchBoard() {
        node = circuit.makeNode<processorTypes::InSwitch>("internal.InputSwitch");
        circuit.control()->addProcessor(circuit.view(), node);
        circuit.control()->addInput(circuit.view(), node, false);
        auto adapter = std::dynamic_pointer_cast<processing::ProcessorAdapter>(circuit.rig.map()->getModelObject(node));
        announcer = adapter->getProcessAdapter();
        for (const auto& pin : node->getInputs()) pin->setFlag(components::GwlIO::ACTIVE_BIT, false);
    }
    /// The announcements, sent from a thread of their own, as the audio thread sends them.
    void announceElsewhere(const std::vector<PropertyChanged>& events) {
        std::thread([&] {
            for (const auto& e : events) announcer->ProcessAdapter::PropertySender::notifyListeners(announcer.get(), e);
        }).join();
    }
    std::vector<bool> active() const {
        std::vector<bool> flags;
        for (const auto& pin : node->getInputs()) flags.push_back(pin->isState(components::GwlIO::ACTIVE_BIT));
        return flags;
    }
};

PropertyChanged switched(Side from, Side to) { return PropertyChanged("switch state", from, to); }

TEST(ControllerListeners, ASwitchStateFromAnotherThreadIsShownAtTheNextTick) {
    SwitchBoard b;
    ASSERT_EQ(b.node->getInputs().size(), 3u);
    b.announceElsewhere({switched({true, 0}, {true, 1}), switched({true, 1}, {true, 2})});
    EXPECT_EQ(b.active(), (std::vector<bool>{false, false, false}));  // nothing touched off the GUI thread
    serveNodeStates();
    EXPECT_EQ(b.active(), (std::vector<bool>{false, false, true}));

    // A state outside the node's pins finds no pin; the old one is still cleared.
    b.announceElsewhere({switched({true, 2}, {true, 7})});
    serveNodeStates();
    EXPECT_EQ(b.active(), (std::vector<bool>{false, false, false}));
}

TEST(ControllerListeners, TheGuiLoopServesTheChangeByItself) {
    SwitchBoard b;
    b.announceElsewhere({switched({true, 0}, {true, 2})});
    // The pump's clock: the knobs' timer, which the toolkit's service keeps running, serves it on its tick.
    EXPECT_TRUE(b.circuit.screen.pumpUntil([&]() -> bool { return b.active()[2]; }, std::chrono::seconds(5),
                                           std::chrono::milliseconds(5)));
    EXPECT_EQ(b.active(), (std::vector<bool>{false, false, true}));
}

TEST(ControllerListeners, TheSameChangeTwiceBeforeATickIsServedOnce) {
    SwitchBoard b;
    int changes = 0;
    b.node->getInput(1)->propertyEvents().addEventListener([&](void*, const PropertyChanged& e) {
        if (e.name == components::GwlIO::STATE_PROPERTY) ++changes;
    });
    b.announceElsewhere({switched({true, 0}, {true, 1}), switched({true, 0}, {true, 1})});
    serveNodeStates();
    EXPECT_EQ(changes, 1);
    serveNodeStates();  // nothing pending any more
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.active(), (std::vector<bool>{false, true, false}));
}

TEST(ControllerListeners, TheAnnouncingThreadNeitherAllocatesNorTouchesTheView) {
    SwitchBoard b;
    // Through a volatile pointer: the compiler may drop a new whose result is deleted unused.
    const bool counted = tarsel::com::testing::allocationCounter::countOnThisThread([] {
                             int* volatile probe = new int(1);
                             delete probe;
                         }) > 0;
    if (!counted) GTEST_SKIP() << "this program does not count allocations";
    // The events are made before: what is measured is the announcement alone.
    const std::vector<PropertyChanged> events = {switched({true, 0}, {true, 1}), switched({true, 1}, {true, 2}),
                                                 PropertyChanged("status message", std::string(), std::string("x"))};
    long allocations = -1;
    std::thread([&] {
        allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
            for (const auto& e : events)
                b.announcer->ProcessAdapter::PropertySender::notifyListeners(b.announcer.get(), e);
        });
    }).join();
    EXPECT_EQ(allocations, 0);
    serveNodeStates();
    EXPECT_EQ(b.active(), (std::vector<bool>{false, false, true}));
}

TEST(ControllerListeners, AStatusTextFromAnotherThreadIsShownAtTheNextTick) {
    testkit::ShownCircuit circuit;
    auto node = circuit.makeNode<processorTypes::Volume>("internal.Volume");
    circuit.control()->addProcessor(circuit.view(), node);
    auto processor = getModelObject<processing::IProcessor>(circuit.view(), node);
    node->setLowerFlagText("before");
    auto adapter = std::dynamic_pointer_cast<processing::ProcessorAdapter>(processor)->getProcessAdapter();
    std::thread([&] {
        adapter->ProcessAdapter::PropertySender::notifyListeners(
            adapter.get(), PropertyChanged("status message", std::string(), std::string("sent")));
    }).join();
    EXPECT_EQ(node->getLowerFlagText(), "before");
    serveNodeStates();
    // The text the processor has now, read on the GUI thread (the event's own box may be reused).
    EXPECT_EQ(node->getLowerFlagText(), processor->getStatusText());
}

TEST(ControllerListeners, ANodeOutOfTheViewHearsNothingMore) {
    SwitchBoard b;
    b.circuit.control()->removeComponents(b.circuit.view(), b.node);
    ASSERT_EQ(b.node->getParent(), nullptr);
    b.announceElsewhere({switched({true, 0}, {true, 1})});
    serveNodeStates();
    EXPECT_EQ(b.active(), (std::vector<bool>{false, false, false}));
}

TEST(ControllerListeners, AComponentOfNoListenedKindIsLeftAlone) {
    testkit::ShownCircuit circuit;
    auto connection = components::GwlConcreteConnection<components::connectionTypes::IO>::create();
    EXPECT_NO_THROW(circuit.control()->connectModelListeners(circuit.view(), connection));
    // A processor node without a model object cannot be hooked.
    auto node = components::GwlConcreteProcessor<processorTypes::Volume>::create();
    EXPECT_THROW(circuit.control()->connectModelListeners(circuit.view(), node), tarsel::com::Exception);
}

}  // namespace listenersTest
}  // namespace gwl::gui
