// ctest-label: subsystem-18
// The operators of a parameter connection through the circuit controller, on a running instance:
// the names offered, the chain listed by position, adding by name (one `Changed` for the connection
// view, nothing for an unknown name), removing by position (a position at or beyond the chain's
// length, however large, changes nothing), audio connections and views of no instance; then the
// connection's own menu choosing "Inverse Operator" and the value following through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "gui/ControllerMap.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/ui/GwlConnectionUI.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace gwl::gui {
namespace operatorMenuTest {

using components::GwlCircuidView;
using components::GwlCircuidViewEvent;
using components::GwlComponent;
using components::GwlConcreteParameter;
namespace processorTypes = components::processorTypes;
using Knob = GwlConcreteParameter<components::contollerTypes::StdKnob>;
using Entries = IGwlControl::OperatorEntries;

// The order counts: std::list compares element by element, so a controller that offers the same
// six names in another order fails the comparison below. The spelling counts too, since the tests
// hand these very strings to addOperator.
const std::list<std::string> sixNames = {"Inverse Operator", "LOG Operator",        "EXP Operator",
                                         "Offset Operator",  "Multiplier Operator", "MinMax Operator"};

/// Two knobs joined by a parameter connection, and a Volume's output joined to a Pan's input; the
/// view's events of kind `Changed` are recorded.
struct WiredCircuit {
    testkit::ShownCircuit circuit;
    std::shared_ptr<Knob> first, second;
    std::shared_ptr<GwlComponent> parameterConnection, audioConnection;
    // Declared before `listener`, so it is destroyed after it: the subscription ends before the
    // vector it writes to is gone.
    std::vector<std::shared_ptr<GwlComponent>> changed;
    boost::signals2::scoped_connection listener;

    WiredCircuit() {
        auto control = circuit.control();
        for (auto* knob : {&first, &second}) {
            *knob = Knob::create();
            // Paired before addKnob, so the knob already has its parameter when it goes onto the
            // view.
            circuit.rig.map()->registerPair(*knob, circuit.rig.model()->createParameter());
            control->addKnob(circuit.view(), *knob);
        }
        // The first knob is the source and the second the target; the last test relies on this
        // direction. The result is not checked here, only by the first test.
        parameterConnection = control->connect(circuit.view(), first, second);
        auto volume = circuit.makeNode<processorTypes::Volume>("internal.Volume");
        auto pan = circuit.makeNode<processorTypes::Pan>("internal.Pan");
        control->addProcessor(circuit.view(), volume);
        control->addProcessor(circuit.view(), pan);
        audioConnection = control->connect(circuit.view(), volume->getOutput(0), pan->getInput(0));
        // Subscribed last, so the adding and connecting above leave `changed` empty and tests can
        // count from zero. The lambda holds `this`, so the struct must stay where it was built, as
        // the tests' locals do.
        listener = circuit.view()->viewEvents().addEventListener([this](void*, const GwlCircuidViewEvent& event) {
            if (event.kind == GwlCircuidViewEvent::Changed) changed.push_back(event.component);
        });
    }
    // Gives the tests a count taken from the model itself, beside what the controller lists.
    std::shared_ptr<processing::IParameterConnection> model() {
        return getModelObject<processing::IParameterConnection>(circuit.view(), parameterConnection);
    }
    // Starts from an empty list on each call, so a comparison sees the whole present chain as
    // pairs of position and name. Once the view is unregistered, the controller's call in here
    // throws.
    Entries operators() {
        Entries entries;
        circuit.control()->getConnectionOperators(circuit.view(), parameterConnection, entries);
        return entries;
    }
};

TEST(OperatorMenu, TheSixNamesFollowWhatTheListHeld) {
    WiredCircuit w;
    ASSERT_TRUE(w.parameterConnection);
    ASSERT_TRUE(w.audioConnection);
    std::list<std::string> names;
    w.circuit.control()->getOperatorNames(w.circuit.view(), names);
    EXPECT_EQ(names, sixNames);
    // A name already in the list must stay, and stay in front: the controller appends and does not
    // clear.
    std::list<std::string> held = {"already here"};
    w.circuit.control()->getOperatorNames(w.circuit.view(), held);
    std::list<std::string> expected = sixNames;
    expected.push_front("already here");
    EXPECT_EQ(held, expected);
}

TEST(OperatorMenu, AddingAppendsOneOperatorAndAnnouncesTheConnectionOnce) {
    WiredCircuit w;
    auto control = w.circuit.control();
    EXPECT_TRUE(w.operators().empty());
    // This order differs from that of sixNames, so the listing below can match only if the chain
    // keeps the order of adding.
    for (const char* name : {"Multiplier Operator", "Offset Operator", "Inverse Operator"})
        control->addOperator(w.circuit.view(), w.parameterConnection, name);
    EXPECT_EQ(w.model()->getNumOperators(), 3u);
    EXPECT_EQ(w.operators(), (Entries{{0, "Multiplier Operator"}, {1, "Offset Operator"}, {2, "Inverse Operator"}}));
    ASSERT_EQ(w.changed.size(), 3u);
    for (const auto& component : w.changed) EXPECT_EQ(component, w.parameterConnection);

    // Drops the three announcements of the adds, so that any entry found below comes from the
    // refused name.
    w.changed.clear();
    // Written out instead of EXPECT_THROW because the message is compared as well; ADD_FAILURE
    // covers the call that returns normally.
    try {
        control->addOperator(w.circuit.view(), w.parameterConnection, "Sine Operator");
        ADD_FAILURE() << "an unknown name was taken";
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()), "invalid operator: Sine Operator");
    }
    // The refusal has to come before any effect: neither an announcement nor a fourth operator.
    EXPECT_TRUE(w.changed.empty());
    EXPECT_EQ(w.model()->getNumOperators(), 3u);
}

TEST(OperatorMenu, RemovingTakesThePositionOrNothing) {
    WiredCircuit w;
    auto control = w.circuit.control();
    for (const char* name : {"EXP Operator", "LOG Operator", "MinMax Operator"})
        control->addOperator(w.circuit.view(), w.parameterConnection, name);
    w.changed.clear();
    struct Case {
        // 64 bits wide, so that a position such as 2 to the power 32 reaches the controller whole.
        // Cut to 32 bits it would become 0 and take away the first operator.
        std::uint64_t position;
        Entries after;
    };
    // The cases run in turn on one chain, so each `after` is the next case's starting point and
    // they cannot be reordered. The first three leave all three operators; 1 takes LOG, 0 takes
    // EXP, 0 takes MinMax, and the last 0 meets an empty chain.
    const std::vector<Case> cases = {
        {3, {{0, "EXP Operator"}, {1, "LOG Operator"}, {2, "MinMax Operator"}}},  // the chain's length
        {std::uint64_t{1} << 32, {{0, "EXP Operator"}, {1, "LOG Operator"}, {2, "MinMax Operator"}}},  // not 0
        {std::numeric_limits<std::uint64_t>::max(), {{0, "EXP Operator"}, {1, "LOG Operator"}, {2, "MinMax Operator"}}},
        {1, {{0, "EXP Operator"}, {1, "MinMax Operator"}}},
        {0, {{0, "MinMax Operator"}}},
        {0, {}},
        {0, {}},
    };
    std::size_t removals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const std::size_t before = w.operators().size();
        control->removeOperatorAt(w.circuit.view(), w.parameterConnection, c.position);
        EXPECT_EQ(w.operators(), c.after);
        // Counted from the chain's shrinking, not from the table. Over the seven cases the
        // expected number of events runs 0, 0, 0, 1, 2, 3, 3.
        if (w.operators().size() < before) ++removals;
        EXPECT_EQ(w.changed.size(), removals) << "one Changed for each removal, none otherwise";
    }
    for (const auto& component : w.changed) EXPECT_EQ(component, w.parameterConnection);
}

TEST(OperatorMenu, AnAudioConnectionHasNoChainButIsAnnouncedWhenAskedToAdd) {
    WiredCircuit w;
    auto control = w.circuit.control();
    Entries entries;
    control->getConnectionOperators(w.circuit.view(), w.audioConnection, entries);
    EXPECT_TRUE(entries.empty());
    // Removing from a connection without a chain is silent, while the add below is announced
    // although it has no chain to extend.
    control->removeOperatorAt(w.circuit.view(), w.audioConnection, 0);
    EXPECT_TRUE(w.changed.empty());
    control->addOperator(w.circuit.view(), w.audioConnection, "Offset Operator");
    // An ASSERT, because the next line indexes the vector.
    ASSERT_EQ(w.changed.size(), 1u);
    EXPECT_EQ(w.changed[0], w.audioConnection);
    // A component without a model object: nothing at all.
    auto unpaired = components::GwlConcreteConnection<components::connectionTypes::Parameter>::create();
    control->addOperator(w.circuit.view(), unpaired, "Offset Operator");
    control->getConnectionOperators(w.circuit.view(), unpaired, entries);
    EXPECT_TRUE(entries.empty());
    // Still the one event of the audio connection: the unpaired component added none.
    EXPECT_EQ(w.changed.size(), 1u);
}

TEST(OperatorMenu, AViewOfNoInstanceOffersNoNamesAndRefusesTheRest) {
    WiredCircuit w;
    // The view object lives on and is still passed below; only its registration is gone.
    w.circuit.rig.unregisterView();
    auto control = w.circuit.control();
    // The entry shows that the list is neither cleared nor extended.
    std::list<std::string> names = {"kept"};
    EXPECT_NO_THROW(control->getOperatorNames(w.circuit.view(), names));
    EXPECT_EQ(names, std::list<std::string>{"kept"});
    Entries entries;
    EXPECT_THROW(control->getConnectionOperators(w.circuit.view(), w.parameterConnection, entries), __ControllerMapEx);
    EXPECT_THROW(control->removeOperatorAt(w.circuit.view(), w.parameterConnection, 0), __ControllerMapEx);
    EXPECT_THROW(control->addOperator(w.circuit.view(), w.parameterConnection, "Offset Operator"), __ControllerMapEx);
    // The refused calls threw without announcing anything first.
    EXPECT_TRUE(w.changed.empty());
    std::list<std::string> none;
    // A null view is treated like an unregistered one here: no exception and no names.
    control->getOperatorNames(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST(OperatorMenu, TheConnectionsMenuAddsAnOperatorThatTheValueFollows) {
    namespace ct = components::connectionTypes;
    WiredCircuit w;
    w.parameterConnection->setUI(components::ui::GwlConnectionUI<ct::Parameter>::create());
    auto menu = w.parameterConnection->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    // The operators' submenu is found by its place, the fourth entry counting from 0. An entry put
    // in before it shifts it, and this index must then change too.
    auto operators = std::dynamic_pointer_cast<tarsel::glint::components::Menu>(menu->getComponent(3));
    ASSERT_TRUE(operators);
    auto popup = operators->getPopupMenu();
    ASSERT_EQ(popup->getComponentCount(), 6u);
    std::shared_ptr<tarsel::glint::components::MenuItem> inverse;
    // Looked up by text, so the order inside the submenu does not matter; without a match
    // `inverse` stays null and the ASSERT below stops the test.
    for (std::size_t i = 0; i < popup->getComponentCount(); ++i) {
        auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(popup->getComponent(i));
        if (item && item->getText() == "Inverse Operator") inverse = item;
    }
    ASSERT_TRUE(inverse);
    // Fires the item's action directly, with the item as its source, so no pointer or shown window
    // is needed.
    inverse->fireActionPerformed(tarsel::glint::components::events::ActionEvent(inverse));
    EXPECT_EQ(w.operators(), (Entries{{0, "Inverse Operator"}}));
    ASSERT_EQ(w.changed.size(), 1u);
    EXPECT_EQ(w.changed[0], w.parameterConnection);

    auto source = getModelObject<processing::IParameter>(w.circuit.view(), w.first);
    auto target = getModelObject<processing::IParameter>(w.circuit.view(), w.second);
    // Inverting gives 1 - 0.25 = 0.75, whereas a plain connection would pass on 0.25. A value of
    // 0.5 would prove nothing, being its own inverse. The target is read straight afterwards, so
    // the value must arrive within setValue.
    source->setValue(0.25f);
    EXPECT_FLOAT_EQ(target->getValue(), 0.75f) << "the target follows through the operator";
}

}  // namespace operatorMenuTest
}  // namespace gwl::gui
