// ctest-label: subsystem-19
// Nodes and pins: attached children kept centred, the pins a processor view makes (names, display
// texts), the arcs they are placed on for one to five pins per side, a pin joined to its node
// once, the depth of pins and their connections, the state word and the display text, and the
// core radius from a skin.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/components/SvgComponent.h"

namespace {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConnection;
using gwl::gui::components::GwlIO;
using gwl::gui::components::GwlNode;
using gwl::gui::components::GwlProcessorNode;
using gwl::gui::testkit::CircuitViewRig;
namespace ioTypes = gwl::gui::components::ioTypes;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;

/// A processor view of the tests (the concrete processor views come with their own kinds).
struct TestProcessorNode : GwlProcessorNode {};

// A bare component with no behaviour of its own, so when its place changes in the tests below, the
// node that holds it has moved it.
struct AttachedBlock : AComponent {};

// Name and bounds are set here, before a caller runs setupIOs, because the pins are expected to
// carry the node's name as their prefix.
std::shared_ptr<TestProcessorNode> processorNode(const std::string& name, const Rectangle& bounds) {
    auto node = AComponent::create<TestProcessorNode>();
    node->setName(name);
    node->setBounds(bounds);
    return node;
}

// The result is in the coordinates of the component's parent, so two centres can be compared only
// when both components share one. A node and its pins do, since the pins are put beside the node
// on the view's content pane, not inside the node.
Point2D centreOf(const std::shared_ptr<AComponent>& c) {
    return Point2D(c->getX() + c->getWidth() / 2, c->getY() + c->getHeight() / 2);
}

TEST(NodeTest, PinKindsHaveTheirNamesTypeIdsAndAClearState) {
    struct KindCase {
        std::shared_ptr<GwlIO> pin;
        std::string name, typeId;
    };
    // The type ids are compared as literal text, so renaming a pin class or its tag shows up here
    // even if the rest still compiles.
    const std::vector<KindCase> cases = {
        {GwlConcreteIO<ioTypes::Input>::create(), "GwlInput", "gwl.gui.io.Input"},
        {GwlConcreteIO<ioTypes::Output>::create(), "GwlOutput", "gwl.gui.io.Output"},
        {GwlConcreteIO<ioTypes::Entry>::create(), "GwlEntry", "gwl.gui.io.Entry"},
        {GwlConcreteIO<ioTypes::Exit>::create(), "GwlExit", "gwl.gui.io.Exit"},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(c.pin->getName(), c.name);
        EXPECT_EQ(c.pin->getUpperFlagText(), c.name);
        EXPECT_EQ(c.pin->getTypeId(), c.typeId);
        EXPECT_EQ(c.pin->getStateWord(), 0u);
        EXPECT_EQ(c.pin->getDisplayText(), "");
        EXPECT_FALSE(c.pin->getUI()) << "no look and feel, no delegate";
    }
    // Unlike a pin, a processor node starts without a name. Pins set up before it is named would
    // have nothing in front of "_input_1", as in the third case of the next test.
    EXPECT_EQ(AComponent::create<TestProcessorNode>()->getName(), "");
}

// Pin names count from 1 while the lists are indexed from 0. A display text is given only where a
// side has more than one pin, and the two sides are judged separately: one input and two outputs
// give "" for the input and "1", "2" for the outputs.
TEST(NodeTest, SetupNamesAndNumbersThePins) {
    struct SetupCase {
        std::string node;
        int inputs, outputs;
        std::vector<std::string> inputNames, inputTexts, outputNames, outputTexts;
    };
    const std::vector<SetupCase> cases = {
        {"Pan",
         3,
         2,
         {"Pan_input_1", "Pan_input_2", "Pan_input_3"},
         {"1", "2", "3"},
         {"Pan_output_1", "Pan_output_2"},
         {"1", "2"}},
        {"Volume", 1, 1, {"Volume_input_1"}, {""}, {"Volume_output_1"}, {""}},
        {"", 1, 2, {"_input_1"}, {""}, {"_output_1", "_output_2"}, {"1", "2"}},
        {"None", 0, 0, {}, {}, {}, {}},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.node);
        auto node = processorNode(c.node, Rectangle(0, 0, 50, 50));
        node->setupIOs(c.inputs, c.outputs);
        // Both sizes are asserted, not just expected, because the loops below index the node's
        // lists by the length of the expected ones.
        ASSERT_EQ(node->getInputs().size(), c.inputNames.size());
        ASSERT_EQ(node->getOutputs().size(), c.outputNames.size());
        for (std::size_t i = 0; i < c.inputNames.size(); ++i) {
            EXPECT_EQ(node->getInputs()[i]->getName(), c.inputNames[i]);
            EXPECT_EQ(node->getInputs()[i]->getDisplayText(), c.inputTexts[i]);
            EXPECT_EQ(node->getInputs()[i]->getTypeId(), "gwl.gui.io.Input");
        }
        for (std::size_t i = 0; i < c.outputNames.size(); ++i) {
            EXPECT_EQ(node->getOutputs()[i]->getName(), c.outputNames[i]);
            EXPECT_EQ(node->getOutputs()[i]->getDisplayText(), c.outputTexts[i]);
            EXPECT_EQ(node->getOutputs()[i]->getTypeId(), "gwl.gui.io.Output");
        }
        // The index equals the list's size, the first one out of range. For the node without pins
        // that is index 0 of an empty list.
        EXPECT_FALSE(node->getInput(c.inputNames.size())) << "past the list: no pin";
    }
}

TEST(NodeTest, ArrangedPinsLieOnArcsAroundTheNode) {
    // Offsets of the pins' centres from the node's centre, inputs (above) in list order.
    struct ArcCase {
        int count;
        std::vector<Point2D> inputs;
    };
    // The pins lie 45 from the centre, at multiples of 100/count degrees from the vertical. The
    // left half comes first, from the middle outwards, then the centre pin of an odd count, then
    // the right half. Four pins give a step of 25 degrees and the order -25, -50, 25, 50, so the
    // first is at 45 * sin(-25°) = -19.018 and -45 * cos(25°) = -40.784. Three pins step by 33.33
    // degrees, with the second at 0.
    const std::vector<ArcCase> cases = {
        {1, {{0, -45}}},
        {2, {{-34.472, -28.925}, {34.472, -28.925}}},
        {3, {{-24.728, -37.597}, {0, -45}, {24.728, -37.597}}},
        {4, {{-19.018, -40.784}, {-34.472, -28.925}, {19.018, -40.784}, {34.472, -28.925}}},
        {5,
         {{45 * std::sin(-20 * M_PI / 180), -45 * std::cos(-20 * M_PI / 180)},
          {45 * std::sin(-40 * M_PI / 180), -45 * std::cos(-40 * M_PI / 180)},
          {0, -45},
          {45 * std::sin(20 * M_PI / 180), -45 * std::cos(20 * M_PI / 180)},
          {45 * std::sin(40 * M_PI / 180), -45 * std::cos(40 * M_PI / 180)}}},
    };
    CircuitViewRig rig;
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.count);
        auto view = rig.makeView();
        auto node = processorNode("N", Rectangle(0, 0, 50, 50));
        node->setupIOs(c.count, c.count);
        // Inputs and outputs get different sizes before they are arranged. Both sides must still
        // match the same table, which holds only if a pin's centre, not its corner, is put on the
        // arc.
        for (const auto& pin : node->getInputs()) pin->setSize(20, 20);
        for (const auto& pin : node->getOutputs()) pin->setSize(14, 14);
        view->addComponent(node, 4.0f, true);
        node->arrangeIOs();
        const Point2D m = centreOf(node);
        // The node was given the corner (0, 0), and addComponent with true as its last argument
        // shifts it by 5000 both ways on the pane. Half of its 50 by 50 size then gives 5025.
        EXPECT_EQ(m, Point2D(5025, 5025));
        for (int k = 0; k < c.count; ++k) {
            const Point2D in = centreOf(node->getInputs()[k]);
            EXPECT_NEAR(in.x() - m.x(), c.inputs[k].x(), 1e-3) << "input " << k;
            EXPECT_NEAR(in.y() - m.y(), c.inputs[k].y(), 1e-3) << "input " << k;
            // The outputs mirror the inputs below the node.
            const Point2D out = centreOf(node->getOutputs()[k]);
            EXPECT_NEAR(out.x() - m.x(), c.inputs[k].x(), 1e-3) << "output " << k;
            // Only y changes its sign, so output k lies straight below input k and both sides run
            // from left to right alike.
            EXPECT_NEAR(out.y() - m.y(), -c.inputs[k].y(), 1e-3) << "output " << k;
        }
    }
}

// With the node at 4.0, its pins at 4.5 and the connections at 5.0, the three kinds keep separate
// depths. These values are exact in a float, so they can be compared without a tolerance.
TEST(NodeTest, ArrangingPutsPinsAt4_5AndTheirConnectionsAt5_0OnceEach) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto node = processorNode("Pan", Rectangle(0, 0, 50, 50));
    node->setupIOs(2, 1);
    view->addComponent(node, 4.0f, true);
    node->arrangeIOs();
    node->arrangeIOs();  // again: the pins are only placed again
    auto pane = view->getContentPane();
    int pins = 0, connections = 0;
    for (const auto& child : pane->getComponents()) {
        // The pane lists its children weakly. A child that is gone locks to null, and the casts
        // below turn that into null again, so it is simply not counted.
        auto c = child.lock();
        if (std::dynamic_pointer_cast<GwlIO>(c)) {
            ++pins;
            EXPECT_EQ(GwlCircuidView::zOf(c, -1), 4.5f);
        }
        if (auto connection = std::dynamic_pointer_cast<GwlConnection>(c)) {
            ++connections;
            EXPECT_EQ(GwlCircuidView::zOf(c, -1), 5.0f);
            // The type id tells the direction: an input's connection runs from the pin to the
            // node, an output's from the node to its pin.
            const bool input = connection->getTypeId() == "gwl.gui.connection.ProcessorInput";
            if (input) {
                EXPECT_EQ(connection->getTarget(), node);
                EXPECT_TRUE(std::dynamic_pointer_cast<GwlIO>(connection->getSource()));
            } else {
                EXPECT_EQ(connection->getTypeId(), "gwl.gui.connection.ProcessorOutput");
                EXPECT_EQ(connection->getSource(), node);
            }
        }
    }
    // Two inputs and one output make three pins with one connection apiece. A second round of
    // adding by the repeated arrangeIOs would show here as six.
    EXPECT_EQ(pins, 3);
    EXPECT_EQ(connections, 3);
    // A pin that lies in the view already is appended but gets no second connection.
    node->addInput(view, node->getInputs()[0]);
    // The input list does not filter duplicates: it grows from two to three and now holds the same
    // pin twice. What is held to one per pin is the connection, not the list entry.
    EXPECT_EQ(node->getInputs().size(), 3u);
    int after = 0;
    for (const auto& child : pane->getComponents())
        if (std::dynamic_pointer_cast<GwlConnection>(child.lock())) ++after;
    EXPECT_EQ(after, 3);
}

TEST(NodeTest, ANodeOutsideAnyViewArrangesNothingAndAPinAddedLaterIsJoinedNotPlaced) {
    auto lonely = processorNode("L", Rectangle(0, 0, 50, 50));
    lonely->setupIOs(1, 1);
    lonely->arrangeIOs();
    // Without a view there is no pane to put the pins on, so arrangeIOs leaves them at their
    // initial place instead of failing.
    EXPECT_EQ(lonely->getInputs()[0]->getLocation(), Point2D(0, 0));
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto node = processorNode("N", Rectangle(0, 0, 50, 50));
    view->addComponent(node, 4.0f, true);
    auto pin = GwlConcreteIO<ioTypes::Output>::create();
    pin->setBounds(Rectangle(10, 20, 14, 14));
    node->addOutput(view, pin);
    // The pin keeps its own (10, 20) plus the view's shift of 5000. It would move to the arc only
    // through arrangeIOs, which addOutput does not run.
    EXPECT_EQ(pin->getLocation(), Point2D(5010, 5020)) << "where addComponent puts it";
    EXPECT_EQ(pin->getFirstContainer<GwlCircuidView>(), view);
}

// The expected place is half of what the child leaves free in the node: (50 - 10) / 2 = 20 and (50
// - 20) / 2 = 15. Both a resize of the child and a resize of the node must bring the calculation
// about again.
TEST(NodeTest, AttachedChildrenStayCentred) {
    auto node = processorNode("N", Rectangle(0, 0, 50, 50));
    auto child = AComponent::create<AttachedBlock>();
    child->setSize(10, 20);
    node->attachComponent(child);
    EXPECT_EQ(child->getLocation(), Point2D(20, 15));
    child->setSize(30, 10);  // its own size changes: centred again
    EXPECT_EQ(child->getLocation(), Point2D(10, 20));
    node->setBounds(Rectangle(300, 300, 70, 70));  // the node grows
    // (70 - 30) / 2 = 20 and (70 - 10) / 2 = 30. The node's new corner at 300 plays no part, as a
    // child's location is relative to its node.
    EXPECT_EQ(child->getLocation(), Point2D(20, 30));
    node->setLocation(900, 900);  // moving keeps children where they are (relative to the node)
    EXPECT_EQ(child->getLocation(), Point2D(20, 30));
    // One attached child means one entry in the map, through which the node follows the child's
    // size. Removing the child must take the entry out too, or the node would go on moving a
    // component it no longer holds.
    EXPECT_EQ(node->getListenerMap().size(), 1u);
    node->remove(child);
    EXPECT_TRUE(node->getListenerMap().empty());
    child->setSize(4, 4);
    // Centring would have put the 4 by 4 child at (33, 33), so the old place shows that nobody
    // reacts any more.
    EXPECT_EQ(child->getLocation(), Point2D(20, 30)) << "no longer followed";
    // A child added without attaching is removed without touching the map.
    auto plain = AComponent::create<AttachedBlock>();
    node->add(plain);
    node->remove(plain);
    EXPECT_TRUE(node->getListenerMap().empty());
}

// NaN is unequal even to itself, so a check such as "has the place changed?" keeps answering yes.
// If moving the child led to centring it again, that would never end without a stop of its own.
TEST(NodeTest, AChildOrANodeOfASizeThatIsNoNumberSettles) {
    // A damaged saved view can hand a component such a size; centring must still come to rest.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto node = processorNode("N", Rectangle(0, 0, 50, 50));
    auto child = AComponent::create<AttachedBlock>();
    child->setSize(10, 20);
    node->attachComponent(child);
    int moves = 0;
    // Listening starts after the child is attached, so the count covers only what the setSize
    // calls from here on set off.
    child->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged&) { ++moves; });
    child->setSize(nan, 20);
    EXPECT_LE(moves, 2);
    EXPECT_TRUE(std::isnan(child->getLocation().x()));
    // The axes are worked out separately: the width that is no number spoils x, while y is still
    // (50 - 20) / 2 = 15.
    EXPECT_EQ(child->getLocation().y(), 15);
    node->setBounds(Rectangle(0, 0, nan, 50));
    child->setSize(10, 20);
    EXPECT_TRUE(std::isnan(child->getLocation().x()));
    node->setBounds(Rectangle(0, 0, 50, 50));
    // The place is worked out from the two sizes and not from the previous place, so an earlier
    // NaN does not stick.
    EXPECT_EQ(child->getLocation(), Point2D(20, 15)) << "a real size centres it again";
}

// Listeners get the old and the new value together and are told about every call, even one that
// changes nothing. Code that reacts to these events must compare the two itself if it cares only
// about real changes.
TEST(NodeTest, StateBitsAndDisplayTextFireAlsoWhenUnchanged) {
    auto pin = GwlConcreteIO<ioTypes::Input>::create();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
    std::vector<std::pair<std::string, std::string>> texts;
    pin->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name == GwlIO::STATE_PROPERTY) {
            std::pair<std::uint32_t, std::uint32_t> pair;
            // The state event carries its words as one pair inside the value, while the text event
            // below is read through getValues. Both give the old value first.
            tarsel::com::getValue(e.value, pair);
            words.push_back(pair);
        }
        if (e.name == GwlIO::DISPLAY_TEXT_PROPERTY) {
            std::string oldText, newText;
            e.getValues(oldText, newText);
            texts.emplace_back(oldText, newText);
        }
    });
    pin->setState(1, true);
    pin->setState(1, true);
    EXPECT_TRUE(pin->isState(33)) << "bit 33 is bit 1";
    EXPECT_FALSE(pin->isState(2));
    // The number is taken modulo 32, so this clears bit 1 and the word goes from 2 to 0. That is
    // the third pair expected below, after 0 to 2 and the unchanged 2 to 2.
    pin->setState(33, false);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expectedWords = {{0, 2}, {2, 2}, {2, 0}};
    EXPECT_EQ(words, expectedWords);
    pin->setDisplayText("3");
    pin->setDisplayText("3");
    const std::vector<std::pair<std::string, std::string>> expectedTexts = {{"", "3"}, {"3", "3"}};
    EXPECT_EQ(texts, expectedTexts);
}

// The radius is half the laid-out width of the skin's element with the id "core". The node finds
// the skin through its client property, and without a skin or such an element the answer is 0.
TEST(NodeTest, TheCoreRadiusComesFromTheSkinsCoreElement) {
    auto node = processorNode("N", Rectangle(0, 0, 60, 60));
    EXPECT_EQ(node->getCoreRadius(), 0.0) << "no delegate, no skin";
    const auto skinWith = [](const std::string& body) {
        auto skin = tarsel::glint::components::SvgComponent::create();
        skin->setSvgString(R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60">)" + body + "</svg>");
        skin->setSize(60, 60);
        // The layout has to run before the radius is asked for, since the width of the element
        // comes from it. Document and component are both 60 by 60, so r="17" stays 17 on the
        // screen.
        skin->doLayout();
        return skin;
    };
    auto withCore = skinWith(R"(<circle id="core" class="glint" cx="30" cy="30" r="17"/>)");
    node->putClientProperty(GwlNode::IMAGE_COMPONENT_PROPERTY, tarsel::com::createObject(withCore));
    auto core = withCore->getDummyById("#core");
    ASSERT_TRUE(core);
    EXPECT_EQ(node->getCoreRadius(), core->getWidth() / 2);
    EXPECT_NEAR(node->getCoreRadius(), 17.0, 1.0) << "the circle's radius, its stroke around it";
    // The same circle under another id: the element is found by its id, not by its shape.
    auto withoutCore = skinWith(R"(<circle id="ring" class="glint" cx="30" cy="30" r="17"/>)");
    node->putClientProperty(GwlNode::IMAGE_COMPONENT_PROPERTY, tarsel::com::createObject(withoutCore));
    EXPECT_EQ(node->getCoreRadius(), 0.0) << "a skin without a core";
}

// The node must notice a new document, a new layout, a replaced property and the end of the skin,
// even if it keeps an earlier answer. Each step changes one of these and expects a clearly
// different radius.
TEST(NodeTest, TheCoreRadiusFollowsTheSkinsDocumentLayoutAndProperty) {
    auto node = processorNode("N", Rectangle(0, 0, 60, 60));
    const auto document = [](double r) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60"><circle id="core" class="glint" cx="30" cy="30" r=")" +
               std::to_string(r) + R"("/></svg>)";
    };
    auto skin = tarsel::glint::components::SvgComponent::create();
    skin->setSvgString(document(17));
    skin->setSize(60, 60);
    skin->doLayout();
    // Kept weakly, as the skinned delegates keep it.
    node->putClientProperty(GwlNode::IMAGE_COMPONENT_PROPERTY,
                            tarsel::com::createObject(std::weak_ptr<AComponent>(skin)));
    const double first = node->getCoreRadius();
    EXPECT_NEAR(first, 17.0, 1.0);
    EXPECT_EQ(node->getCoreRadius(), first) << "asked again, the same";

    skin->setSvgString(document(8));  // a new document in the same skin: new elements
    skin->setSize(60, 60);
    skin->doLayout();
    EXPECT_NEAR(node->getCoreRadius(), 8.0, 1.0);

    skin->setStretch(true);  // the same document laid out twice as large
    skin->setSize(120, 120);
    skin->doLayout();
    // Stretching from 60 to 120 doubles the radius from 8 to 16, and the tolerance is doubled with
    // it. The property was not set again, so the change must be picked up from the skin itself.
    EXPECT_NEAR(node->getCoreRadius(), 16.0, 2.0);

    auto other = tarsel::glint::components::SvgComponent::create();
    other->setSvgString(document(25));
    other->setSize(60, 60);
    other->doLayout();
    // The skin is handed over as a shared pointer here and as a weak one above; the node accepts
    // both.
    node->putClientProperty(GwlNode::IMAGE_COMPONENT_PROPERTY, tarsel::com::createObject(other));
    EXPECT_NEAR(node->getCoreRadius(), 25.0, 1.0) << "another skin";
    node->putClientProperty(GwlNode::IMAGE_COMPONENT_PROPERTY, nullptr);
    EXPECT_EQ(node->getCoreRadius(), 0.0) << "no skin any more";
    node->putClientProperty(GwlNode::IMAGE_COMPONENT_PROPERTY,
                            tarsel::com::createObject(std::weak_ptr<AComponent>(other)));
    EXPECT_NEAR(node->getCoreRadius(), 25.0, 1.0);
    // The property now holds the skin only weakly, so this drops the last owner. It works only as
    // long as the node keeps no owning pointer to the skin from its earlier lookups.
    other.reset();
    EXPECT_EQ(node->getCoreRadius(), 0.0) << "the skin is gone";
}

}  // namespace
