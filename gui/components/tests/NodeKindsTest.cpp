// ctest-label: subsystem-19
// The node kinds that the view factory and the controller make: the twelve processor views, the
// standard knob view over its parameter node, the flag that labels a component and the packet
// that folds components into one node.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gui/ProcessorDescriptions.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/components/Knob.h"

namespace gwl::gui::components {

/// A component that counts the listeners on its removal and property events.
class KindsTarget : public GwlComponent {
public:
    // The qualifier is needed to say which sender is meant, because the removal events and the
    // property events each have a signal of the same name. The counts include listeners that the
    // component itself may have connected, so tests compare them with an earlier reading.
    std::size_t removalListeners() const { return RemovingSender::eventSignal.num_slots(); }
    std::size_t propertyListeners() const { return PropertySender::eventSignal.num_slots(); }

protected:
    // The constructor is protected and the tests make targets through AComponent::create, which
    // needs this friendship to reach it.
    friend class tarsel::glint::components::AComponent;
    KindsTarget() = default;
};

}  // namespace gwl::gui::components

namespace {

namespace gc = gwl::gui::components;
namespace pt = gwl::gui::components::processorTypes;
using gc::GwlConcreteProcessor;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;

// One kind seen from several sides: the view object, the static name of its class, and the key
// under which the description functions find it. The test holds them all against the same expected
// name and tooltip.
struct KindsRow {
    std::shared_ptr<gc::GwlProcessorNode> view;
    const char* displayName;    // the class's own
    std::string kindName;       // the key's name part
    std::string name, tooltip;  // expected
};

// T cannot be deduced from the arguments, so each call names its kind explicitly. Each row gets a
// newly created view.
template <class T>
KindsRow kindsRow(const char* name, const char* tooltip) {
    return {GwlConcreteProcessor<T>::create(), GwlConcreteProcessor<T>::getDisplayName(), T::typeName, name, tooltip};
}

TEST(ProcessorViews, EveryKindNamesItselfAndExplainsItself) {
    const std::vector<KindsRow> rows = {
        kindsRow<pt::Plugin>("Plugin", "click the (e) to open/close plug's editor."),
        kindsRow<pt::Volume>("Volume", "changes volume"),
        kindsRow<pt::Pan>("Pan", "changes panning"),
        kindsRow<pt::InStep>("Input Step", "steps through several inputs"),
        kindsRow<pt::OutStep>("Output Step", "steps through several outputs"),
        kindsRow<pt::InSwitch>("Input Switch", "switchs several inputs"),
        kindsRow<pt::OutSwitch>("Output Switch", "switchs several outputs"),
        kindsRow<pt::ADSR>("ADSR Trigger", "creates an ASDR sequence triggered by an input audio event"),
        kindsRow<pt::PeakTracker>("Peak Tracker", "transforms audio peaks into parameter values"),
        kindsRow<pt::MIDIReceiver>("Midi Receiver", "transform midi events into parameter values"),
        kindsRow<pt::RemoteChReceiver>("Remote Channel Receiver", "receives remote channel data"),
        kindsRow<pt::DCTester>("DC Tester", "adds delay between input and output"),
    };
    // The names are kept both in the view classes and behind the description functions, so a text
    // changed on one side only fails here, with the trace naming the kind.
    for (const KindsRow& row : rows) {
        SCOPED_TRACE(row.kindName);
        EXPECT_EQ(row.view->getName(), row.name);
        EXPECT_EQ(row.view->getUpperFlagText(), row.name);
        EXPECT_EQ(row.view->getTooltipText(), row.tooltip);
        EXPECT_EQ(std::string(row.displayName), row.name);
        EXPECT_EQ(gwl::gui::processorDisplayName(row.kindName), row.name);
        EXPECT_EQ(gwl::gui::processorDescription(row.kindName), row.tooltip);
        EXPECT_TRUE(row.view->getTypeId().empty()) << "the component factory gives the type id";
        // A view straight from create() has no connections yet, neither inputs nor outputs.
        EXPECT_TRUE(row.view->getInputs().empty() && row.view->getOutputs().empty());
    }
}

TEST(ProcessorViews, NamesWithoutARowFallBack) {
    struct Fallback {
        std::string name, displayName, description;
    };
    // The lookup is exact: "volume" misses although "Volume" is a kind, and an empty name misses
    // like an unknown one. "MidiProcessor" is a further key that leads to the texts of the Midi
    // Receiver.
    for (const Fallback& f :
         {Fallback{"Delay", "unkown processor", "?"}, Fallback{"volume", "unkown processor", "?"},
          Fallback{"", "unkown processor", "?"},
          Fallback{"MidiProcessor", "Midi Receiver", "transform midi events into parameter values"}}) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(gwl::gui::processorDisplayName(f.name), f.displayName);
        EXPECT_EQ(gwl::gui::processorDescription(f.name), f.description);
        // In this table the description "?" marks a miss, so the lookup must return null for
        // exactly those rows: null for "Delay", an entry for "MidiProcessor".
        EXPECT_EQ(gwl::gui::findProcessorInfo(f.name) != nullptr, f.description != "?");
    }
}

// As the rows above show, create() has already named the view "Peak Tracker". Running
// postConstructor again must not bring that name back, yet it does overwrite the upper flag text
// with the current name, so "something else" is lost.
TEST(ProcessorViews, AViewNamedBeforeItsCompletionKeepsItsName) {
    auto view = GwlConcreteProcessor<pt::PeakTracker>::create();
    view->setName("Tracker of the kick");
    view->setUpperFlagText("something else");
    view->postConstructor();
    EXPECT_EQ(view->getName(), "Tracker of the kick");
    EXPECT_EQ(view->getUpperFlagText(), "Tracker of the kick");
    EXPECT_EQ(view->getTooltipText(), "transforms audio peaks into parameter values");
}

class KindsUI : public tarsel::glint::components::ui::AComponentUI {
public:
    static std::shared_ptr<KindsUI> create() { return std::make_shared<KindsUI>(); }
};

// Besides Pan and the flag it registers the general classes on purpose. A lookup that climbed to a
// base class would then find a delegate for Volume, and the test could tell.
class KindsLookAndFeel : public tarsel::glint::components::ui::ALookAndFeel {
public:
    void install() override {
        registerComponentUI<gc::GwlProcessorNode, KindsUI>();
        registerComponentUI<gc::GwlNode, KindsUI>();
        registerComponentUI<gc::GwlComponent, KindsUI>();
        registerComponentUI<GwlConcreteProcessor<pt::Pan>, KindsUI>();
        registerComponentUI<gc::GwlFlag, KindsUI>();
    }
};

// Volume and Plugin are processor nodes, and a delegate is registered for that base, but they
// still get none. A new kind therefore needs a registration of its own before it can have a
// delegate.
TEST(ProcessorViews, ADelegateOnlyForExactlyTheKind) {
    auto lookAndFeel = std::make_shared<KindsLookAndFeel>();
    lookAndFeel->install();
    EXPECT_TRUE(GwlConcreteProcessor<pt::Pan>::create()->createUI(lookAndFeel));
    EXPECT_FALSE(GwlConcreteProcessor<pt::Volume>::create()->createUI(lookAndFeel)) << "no creator, no delegate";
    EXPECT_FALSE(GwlConcreteProcessor<pt::Plugin>::create()->createUI(lookAndFeel));
    EXPECT_FALSE(gc::GwlPacket::create()->createUI(lookAndFeel));
    EXPECT_TRUE(gc::GwlFlag::create()->createUI(lookAndFeel));
}

// ---- the standard knob view ------------------------------------------------------------------

using StdKnobView = gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>;

TEST(KnobView, ItsKnobRunsFromZeroToOneAndStaysCentred) {
    auto view = StdKnobView::create();
    EXPECT_EQ(view->getTypeId(), "gwl.gui.parameter.StdKnob");
    EXPECT_EQ(view->getName(), "");
    EXPECT_EQ(view->getUpperFlagText(), "");
    auto knob = std::dynamic_pointer_cast<tarsel::glint::components::Knob>(view->getEncapsulatedCtrl());
    ASSERT_TRUE(knob);
    // The knob is its own range model: the view hands out the knob's base part, not a separate
    // object, so a value set through the model is the knob's value. The cast makes both sides
    // pointers to that same part.
    EXPECT_EQ(view->getRangeModel().get(),
              static_cast<tarsel::glint::components::DefaultBoundedRangeModel*>(knob.get()));
    EXPECT_EQ(knob->getMinimum(), 0.0);
    EXPECT_EQ(knob->getMaximum(), 1.0);
    ASSERT_EQ(view->getComponentCount(), 1u);
    view->setBounds(Rectangle(100, 100, 30, 30));
    // The size changes after the view got its bounds, so the view has to react to the control's
    // own resizing. The position is relative to the view: (30 - 20) / 2 = 5, not 105.
    knob->setSize(20, 20);  // a delegate that installs a skin resizes the knob
    EXPECT_EQ(knob->getX(), 5.0);
    EXPECT_EQ(knob->getY(), 5.0);
}

TEST(KnobView, AReplacedControlIsNoLongerFollowed) {
    auto view = StdKnobView::create();
    view->setBounds(Rectangle(0, 0, 30, 30));
    // This reference keeps the first control alive after it is replaced, so that its position can
    // still be checked further down.
    auto first = view->getEncapsulatedCtrl();
    std::vector<std::pair<std::shared_ptr<AComponent>, std::shared_ptr<AComponent>>> changes;
    auto listening = view->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        // Other properties are announced through the same event, so anything but the control's own
        // property is passed over before the value is unpacked.
        if (e.name != gc::GwlParameter::ENCAPSULATED_CTRL_PROPERTY) return;
        std::pair<std::shared_ptr<AComponent>, std::shared_ptr<AComponent>> pair;
        tarsel::com::getValue(e.value, pair);
        changes.push_back(pair);
    });
    auto second = tarsel::glint::components::Knob::create();
    second->setSize(10, 10);
    view->setEncapsulatedCtrl(second);
    view->setEncapsulatedCtrl(nullptr);  // an empty control changes nothing
    // One entry after two calls: the empty control was dropped without an event, and the second
    // knob stayed in place.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, first);
    EXPECT_EQ(changes[0].second, second);
    EXPECT_EQ(view->getEncapsulatedCtrl(), second);
    ASSERT_EQ(view->getComponentCount(), 1u);
    EXPECT_EQ(view->getComponent(0), second);
    // Centred as soon as it is set: (30 - 10) / 2 = 10.
    EXPECT_EQ(second->getX(), 10.0);
    // A place off the centre makes the check telling. If the view still followed this control, the
    // resize to 20 would move it to 5; it has to stay at 1.
    first->setLocation(1, 1);
    first->setSize(20, 20);
    EXPECT_EQ(first->getX(), 1.0) << "the former control is not centred any more";
    second->setSize(20, 20);
    EXPECT_EQ(second->getX(), 5.0);
    // The same control again: removed and attached again, still one child.
    view->setEncapsulatedCtrl(second);
    EXPECT_EQ(view->getComponentCount(), 1u);
    // After one replacement and one repeated setting there is still a single entry, so the
    // listeners of the former control were dropped and those of the current one not doubled.
    EXPECT_EQ(view->getListenerMap().size(), 1u);
    // The listener writes into a local vector that is destroyed before the view, so it is cut off
    // while both still exist.
    listening.disconnect();
}

TEST(KnobView, TheRangeModelIsAnnouncedAlsoWhenItStays) {
    auto view = StdKnobView::create();
    int fired = 0;
    bool equal = false;
    auto listening = view->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name != gc::GwlParameter::RANGE_MODEL_PROPERTY) return;
        std::pair<gc::GwlParameter::RangeModelPtr, gc::GwlParameter::RangeModelPtr> pair;
        tarsel::com::getValue(e.value, pair);
        // Two empty pointers would be equal too, so the first one must also be set before the pair
        // counts as the same model.
        equal = pair.first && pair.first == pair.second;
        ++fired;
    });
    view->setRangeModel(view->getRangeModel());
    // Setting the model that is already there still fires exactly once, with the old and the new
    // value equal. Listeners cannot take the event as proof of a change.
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(equal);
    listening.disconnect();
}

// ---- the flag --------------------------------------------------------------------------------

TEST(Flag, FollowsTheVisibilityOfItsTarget) {
    auto target = AComponent::create<gc::KindsTarget>();
    auto flag = gc::GwlFlag::create();
    flag->setTarget(target);
    target->setVisible(false);
    EXPECT_FALSE(flag->isVisible());
    target->setVisible(true);
    EXPECT_TRUE(flag->isVisible());
    // A "visibility" value that is no pair of booleans hides it.
    flag->onTargetPropertyChanged(tarsel::com::events::PropertyChanged("visibility", 1, 0));
    // The flag was visible just before, so hiding it is the effect of this one event, whose value
    // is a plain integer.
    EXPECT_FALSE(flag->isVisible());
}

TEST(Flag, TheSameTargetTwiceLeavesOnePairOfListeners) {
    auto target = AComponent::create<gc::KindsTarget>();
    // Read before the flag attaches, because only the difference matters: a flag adds one listener
    // to each of the two signals.
    const std::size_t removalBefore = target->removalListeners(), propertyBefore = target->propertyListeners();
    auto flag = gc::GwlFlag::create();
    std::vector<bool> oldEqualsNew;
    auto listening = flag->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name != gc::GwlFlag::FLAG_TARGET_PROPERTY) return;
        std::pair<gc::GwlFlag::TargetPtr, gc::GwlFlag::TargetPtr> pair;
        tarsel::com::getValue(e.value, pair);
        // The first setting goes from no target to the target and records false; the repeated one
        // has the same target on both sides and records true.
        oldEqualsNew.push_back(pair.first == pair.second);
    });
    flag->setTarget(target);
    flag->setTarget(target);
    flag->setTarget(nullptr);  // an empty target changes nothing
    EXPECT_EQ(oldEqualsNew, (std::vector<bool>{false, true}));
    EXPECT_EQ(flag->getTarget(), target);
    // Still one more than before after two settings, so the repeated one released the old
    // listeners before it connected again. Otherwise one event of the target would reach the flag
    // twice.
    EXPECT_EQ(target->removalListeners(), removalBefore + 1);
    EXPECT_EQ(target->propertyListeners(), propertyBefore + 1);
    // Another target: the first one no longer moves the flag.
    auto other = AComponent::create<gc::KindsTarget>();
    flag->setTarget(other);
    // Back to the first reading: changing the target takes away both listeners from the former
    // one.
    EXPECT_EQ(target->removalListeners(), removalBefore);
    EXPECT_EQ(target->propertyListeners(), propertyBefore);
    target->setVisible(false);
    EXPECT_TRUE(flag->isVisible());
    listening.disconnect();
}

TEST(Flag, LeavesTheViewWithItsTarget) {
    gwl::gui::testkit::CircuitViewRig rig;
    auto view = rig.makeView();
    auto target = AComponent::create<gc::KindsTarget>();
    auto flag = gc::GwlFlag::create();
    flag->setTarget(target);
    // The pane is not empty to begin with, so the count after the removal is compared with this
    // reading and not with zero.
    const std::size_t before = view->getContentPane()->getComponentCount();  // the selection
    view->addComponent(target, 4.0f, false);
    view->addComponent(flag, 1.0f, false);
    // Components added to the view become children of its content pane. Unless this holds first,
    // the missing parent checked below would prove nothing.
    ASSERT_EQ(flag->getParentComponent(), view->getContentPane());
    // Only the target is removed by hand; the flag hears of it through its removal listener and
    // leaves as well, which brings the count down by two.
    view->remove(target);
    EXPECT_FALSE(flag->getParentComponent());
    EXPECT_EQ(view->getContentPane()->getComponentCount(), before);
    // Without a parent, a redraw does nothing.
    flag->redraw();
}

// ---- the packet ------------------------------------------------------------------------------

struct PacketKit {
    std::shared_ptr<gc::GwlPacket> packet = gc::GwlPacket::create();
    std::shared_ptr<gc::KindsTarget> a = AComponent::create<gc::KindsTarget>();
    std::shared_ptr<gc::KindsTarget> b = AComponent::create<gc::KindsTarget>();
    // The items are added while they are visible, since a packet refuses hidden ones. Inside the
    // packet of 40 by 40 they centre at (40 - 20) / 2 = 10 and (40 - 30) / 2 = 5.
    PacketKit() {
        a->setBounds(Rectangle(100, 50, 20, 20));
        b->setBounds(Rectangle(160, 90, 30, 30));
        packet->setBounds(Rectangle(0, 0, 40, 40));
        packet->addItem(a);
        packet->addItem(b);
    }
};

TEST(Packet, PacksWithTheDistancesAndUnpacksAtThem) {
    PacketKit kit;
    EXPECT_EQ(kit.packet->getName(), "Packet");
    EXPECT_EQ(kit.packet->getTypeId(), "gwl.gui.internal.Packet");
    // The smallest rectangle around both items: from 100 to 160 + 30 = 190 across, which is 90,
    // and from 50 to 90 + 30 = 120 down, which is 70.
    EXPECT_EQ(kit.packet->getItemsBounds(), Rectangle(100, 50, 90, 70));
    kit.packet->pack();
    struct ItemCase {
        std::shared_ptr<gc::KindsTarget> item;
        double offsetX, offsetY, centredX, centredY, unpackedX, unpackedY;
    };
    // Offsets count from the corner of those bounds, so b has 160 - 100 = 60 and 90 - 50 = 40.
    // Unpacked at (300, 200), it lands at (360, 240).
    const std::vector<ItemCase> cases = {{kit.a, 0, 0, 10, 10, 300, 200}, {kit.b, 60, 40, 5, 5, 360, 240}};
    // Entries and rows are matched by position, so the rows must stand in the order in which the
    // packet lists its items.
    auto entry = kit.packet->getItems().begin();
    for (const ItemCase& c : cases) {
        EXPECT_EQ(entry->second.x(), c.offsetX);
        EXPECT_EQ(entry->second.y(), c.offsetY);
        ++entry;
        EXPECT_FALSE(c.item->isVisible());
        EXPECT_EQ(c.item->getX(), c.centredX);
        EXPECT_EQ(c.item->getY(), c.centredY);
    }
    kit.packet->setLocation(10, 0);  // a move takes the packed items along
    // The centred places move with the packet's x of 10: 10 + 10 = 20 for a and 10 + 5 = 15 for b.
    EXPECT_EQ(kit.a->getX(), 20.0);
    EXPECT_EQ(kit.b->getX(), 15.0);
    kit.packet->setLocation(300, 200);
    // The offsets are applied to where the packet is now, not to where it was packed. The items
    // thus keep their distance to each other but not their old places.
    kit.packet->unpack();
    for (const ItemCase& c : cases) {
        EXPECT_TRUE(c.item->isVisible());
        EXPECT_EQ(c.item->getX(), c.unpackedX);
        EXPECT_EQ(c.item->getY(), c.unpackedY);
    }
    EXPECT_EQ(kit.packet->getItemCount(), 2u) << "the items stay listed";
}

TEST(Packet, AHiddenOrMissingComponentIsNotPacked) {
    PacketKit kit;
    kit.packet->pack();
    auto second = gc::GwlPacket::create();
    second->addItem(kit.a);  // hidden: packed elsewhere
    second->addItem(nullptr);
    // Neither the hidden item nor the null one was taken, and neither call failed.
    EXPECT_EQ(second->getItemCount(), 0u);
    second->unpack();  // nothing to do, nothing touched
    // Unpacking shows only a packet's own items, so the one held by the first packet stays hidden.
    EXPECT_FALSE(kit.a->isVisible());
}

TEST(Packet, UnpackingInAViewSelectsEachItemOnce) {
    gwl::gui::testkit::CircuitViewRig rig;
    auto view = rig.makeView();
    PacketKit kit;
    view->addComponent(kit.a, 4.0f, false);
    view->addComponent(kit.b, 4.0f, false);
    view->addComponent(kit.packet, 4.0f, false);
    kit.packet->pack();
    // Cleared so that whatever is selected afterwards comes from the unpacking alone.
    view->getSelection()->clearSelection();
    kit.packet->unpack();
    // The items stay listed after the first call, so a second one goes over them again; the
    // selection must still hold two, not four.
    kit.packet->unpack();
    EXPECT_EQ(view->getSelection()->getSelected().size(), 2u);
    EXPECT_TRUE(view->getSelection()->isVisible());
}

// Unlike in the test above, the packet itself is never added to the view, only its items are. Its
// destruction therefore has to place and show them, but has no view in which to select them.
TEST(Packet, DestroyedOutsideAViewItShowsItsItemsWhereTheyBelong) {
    gwl::gui::testkit::CircuitViewRig rig;
    auto view = rig.makeView();
    PacketKit kit;
    view->addComponent(kit.a, 4.0f, false);
    view->addComponent(kit.b, 4.0f, false);
    kit.packet->pack();
    kit.packet->setLocation(300, 200);
    view->getSelection()->clearSelection();
    // Giving up this reference runs the packet's destructor, which has to unpack: otherwise the
    // items would stay hidden at their centred places with no packet left to release them.
    kit.packet.reset();
    EXPECT_TRUE(kit.a->isVisible());
    EXPECT_TRUE(kit.b->isVisible());
    // The same sum as in an explicit unpacking: 300 + 60 across and 200 + 40 down.
    EXPECT_EQ(kit.b->getX(), 360.0);
    EXPECT_EQ(kit.b->getY(), 240.0);
    EXPECT_TRUE(view->getSelection()->getSelected().empty()) << "no selection outside a view";
}

}  // namespace
