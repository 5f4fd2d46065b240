// ctest-label: subsystem-19
// Connection views: the six kinds, the bounds between the ends' centres (as a table), the name
// built once per pair of ends, ends that move, a removed end asking the controller once, the "size"
// events with both bounds, a replaced end let go of and an empty end ignored.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"

namespace {

namespace connectionTypes = gwl::gui::components::connectionTypes;
namespace ioTypes = gwl::gui::components::ioTypes;
using gwl::gui::components::GwlConcreteConnection;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConnection;
using gwl::gui::components::GwlIO;
using gwl::gui::testkit::CircuitViewRig;
using gwl::gui::testkit::RecordedControl;
using tarsel::glint::Rectangle;

// The pin is not on any view. A connection takes its name and bounds from its ends alone, so tests
// that remove an end have to add the pins to a view themselves.
std::shared_ptr<GwlIO> end(const std::string& name, const Rectangle& bounds) {
    auto pin = GwlConcreteIO<ioTypes::Input>::create();
    pin->setName(name);
    pin->setBounds(bounds);
    return pin;
}

// The kind matters to the tests below only through the default name, which the connection carries
// until both ends are set.
std::shared_ptr<GwlConnection> ioConnection() { return GwlConcreteConnection<connectionTypes::IO>::create(); }

TEST(ConnectionTest, TheSixKindsHaveTheirNamesAndTypeIds) {
    struct KindCase {
        std::shared_ptr<GwlConnection> made;
        std::string name, typeId;
    };
    using namespace gwl::gui::components;
    const std::vector<KindCase> cases = {
        {createConnectionView<connectionTypes::IO>(), "input/output connection", "gwl.gui.connection.IO"},
        {createConnectionView<connectionTypes::ProcessorInput>(), "processor/input connection",
         "gwl.gui.connection.ProcessorInput"},
        {createConnectionView<connectionTypes::ProcessorOutput>(), "processor/output connection",
         "gwl.gui.connection.ProcessorOutput"},
        {createConnectionView<connectionTypes::ProcessorParameter>(), "processor/parameter connection",
         "gwl.gui.connection.ProcessorParameter"},
        {createConnectionView<connectionTypes::Parameter>(), "parameter/parameter connection",
         "gwl.gui.connection.Parameter"},
        {createConnectionView<connectionTypes::ParameterOP>(), "parameter/operator parameter connection",
         "gwl.gui.connection.ParameterOp"},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(c.made->getName(), c.name);
        // Creation alone already leaves the flag text equal to the kind's name, with no setName
        // call by the test.
        EXPECT_EQ(c.made->getUpperFlagText(), c.name);
        EXPECT_EQ(c.made->getTypeId(), c.typeId);
        EXPECT_FALSE(c.made->getUI());
    }
}

TEST(ConnectionTest, BoundsSpanTheEndsCentres) {
    struct BoundsCase {
        Rectangle source, target, expected;
    };
    // In the first row the centres are (10 + 10, 10 + 10) = (20, 20) and (110 + 20, 60 + 20) =
    // (130, 80), which gives the corner 20, 20 and the size 110 × 60. Swapping the ends changes
    // nothing, so the size never turns negative. Ends with the same centre give an empty rectangle
    // at that point. In the last row the centres are (105, 5) and (15, 115): the corner 15, 5
    // takes x from the target and y from the source.
    const std::vector<BoundsCase> cases = {
        {{10, 10, 20, 20}, {110, 60, 40, 40}, {20, 20, 110, 60}},
        {{110, 60, 40, 40}, {10, 10, 20, 20}, {20, 20, 110, 60}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 0, 0}},
        {{100, 0, 10, 10}, {0, 100, 30, 30}, {15, 5, 90, 110}},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " to " << c.target);
        auto connection = ioConnection();
        connection->setSource(end("a", c.source));
        EXPECT_EQ(connection->getBounds(), Rectangle(0, 0, 0, 0)) << "unchanged with one end";
        connection->setTarget(end("b", c.target));
        EXPECT_EQ(connection->getBounds(), c.expected);
    }
}

TEST(ConnectionTest, TheNameIsBuiltOncePerPairOfEnds) {
    auto connection = ioConnection();
    auto a = end("a", Rectangle(0, 0, 10, 10));
    auto b = end("b", Rectangle(50, 0, 10, 10));
    connection->setSource(a);
    EXPECT_EQ(connection->getName(), "input/output connection");
    connection->setTarget(b);
    EXPECT_EQ(connection->getName(), "\"a\" to \"b\"");
    a->setName("renamed");
    EXPECT_EQ(connection->getName(), "\"a\" to \"b\"") << "kept until an end is set again";
    // Setting the same end again is enough to rebuild the name, so the setter must not return
    // early when the end is unchanged.
    connection->setSource(a);
    EXPECT_EQ(connection->getName(), "\"renamed\" to \"b\"");
    std::string viaViewObject = static_cast<gwl::gui::ViewObject&>(*connection).getName();
    EXPECT_EQ(viaViewObject, "\"renamed\" to \"b\"");
}

TEST(ConnectionTest, AMovedEndMovesTheBoundsAtOnceAndEverySizeEventCarriesBoth) {
    auto connection = ioConnection();
    auto a = end("a", Rectangle(0, 0, 10, 10));
    auto b = end("b", Rectangle(100, 100, 10, 10));
    connection->setSource(a);
    connection->setTarget(b);
    std::vector<std::pair<Rectangle, Rectangle>> sizes;
    // Listening starts after both ends are set, which keeps the first layout out of the list: the
    // first event recorded already has 5, 5, 100, 100 as its old bounds.
    connection->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        // Other properties are announced through the same event source; for "size" the value is
        // read as one pair, the old bounds first and the new ones second.
        if (e.name != "size") return;
        std::pair<Rectangle, Rectangle> pair;
        tarsel::com::getValue(e.value, pair);
        sizes.push_back(pair);
    });
    a->setLocation(40, 20);
    // The centre of a is now (40 + 5, 20 + 5) = (45, 25) and that of b is still (105, 105), so the
    // size is 60 × 80.
    EXPECT_EQ(connection->getBounds(), Rectangle(45, 25, 60, 80));
    b->setSize(30, 30);
    // Growing b to 30 × 30 moves its centre to (115, 115) although its corner stays, so a resize
    // has to be followed just like a move.
    EXPECT_EQ(connection->getBounds(), Rectangle(45, 25, 70, 90));
    connection->setBounds(connection->getBounds());  // unchanged, still announced
    // Each old rectangle equals the new one of the entry before it, so a listener can follow the
    // bounds without a gap.
    const std::vector<std::pair<Rectangle, Rectangle>> expected = {
        {{5, 5, 100, 100}, {45, 25, 60, 80}},
        {{45, 25, 60, 80}, {45, 25, 70, 90}},
        {{45, 25, 70, 90}, {45, 25, 70, 90}},
    };
    EXPECT_EQ(sizes, expected);
}

TEST(ConnectionTest, ARemovedEndAsksTheControllerOnce) {
    // This has to exist before an end is removed, since the request goes to whichever controller
    // is installed at that moment.
    RecordedControl recorded;
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto a = end("a", Rectangle(0, 0, 10, 10));
    auto b = end("b", Rectangle(100, 0, 10, 10));
    auto connection = ioConnection();
    connection->setSource(a);
    connection->setTarget(b);
    view->addComponent(a, 4.5f, false);
    view->addComponent(b, 4.5f, false);
    view->addComponent(connection, 5.0f, false);
    view->remove(a);
    // Removing the second end must not ask again: the first removal has already made the
    // connection let go of both ends.
    view->remove(b);
    ASSERT_EQ(recorded.control->removals.size(), 1u);
    EXPECT_EQ(recorded.control->removals[0].view, view);
    // What the controller is asked to remove is the connection, not the end that has just left the
    // view.
    EXPECT_EQ(recorded.control->removals[0].component, connection);
    const Rectangle before = connection->getBounds();
    // It is b that moves here, the end whose removal came second, so its size listener must be
    // gone as well as that of a.
    b->setLocation(500, 500);
    EXPECT_EQ(connection->getBounds(), before) << "the size listeners are gone";
}

TEST(ConnectionTest, AReplacedEndIsLetGoOfAndAnEmptyEndChangesNothing) {
    RecordedControl recorded;
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto former = end("former", Rectangle(0, 0, 10, 10));
    auto current = end("current", Rectangle(20, 0, 10, 10));
    auto other = end("other", Rectangle(100, 0, 10, 10));
    for (const auto& pin : {former, current, other}) view->addComponent(pin, 4.5f, false);
    auto connection = ioConnection();
    connection->setSource(former);
    connection->setTarget(other);
    connection->setSource(current);
    const Rectangle bounds = connection->getBounds();
    // The centres are (25, 5) and (105, 5): 80 wide and, as both lie at the same height, 0 high.
    EXPECT_EQ(bounds, Rectangle(25, 5, 80, 0));
    // Were the former end still followed, its new centre (905, 905) would stretch or shift the
    // bounds.
    former->setLocation(900, 900);
    EXPECT_EQ(connection->getBounds(), bounds) << "the former end moves nothing";
    view->remove(former);
    EXPECT_TRUE(recorded.control->removals.empty()) << "nor does its removal remove the connection";
    connection->setSource(nullptr);
    EXPECT_EQ(connection->getSource(), current);
    EXPECT_EQ(connection->getName(), "\"current\" to \"other\"");
    // The request still comes after setSource(nullptr), which shows that the empty end left the
    // listeners on the current source in place as well as the pointer to it.
    view->remove(current);
    EXPECT_EQ(recorded.control->removals.size(), 1u);
}

TEST(ConnectionTest, TheConnectionDoesNotKeepItselfAliveThroughItsEnds) {
    // The ends are declared outside the block so that they outlive the connection. Their listeners
    // must not own it: a strong reference held there would keep the weak pointer from expiring for
    // as long as a or b lives.
    auto a = end("a", Rectangle(0, 0, 10, 10));
    auto b = end("b", Rectangle(100, 0, 10, 10));
    std::weak_ptr<GwlConnection> weak;
    {
        auto connection = ioConnection();
        connection->setSource(a);
        connection->setTarget(b);
        weak = connection;
    }
    EXPECT_TRUE(weak.expired());
    // The move sends an event from an end whose connection is already destroyed, so nothing may
    // reach for that connection any more.
    a->setLocation(3, 3);  // its listeners end with it
}

}  // namespace
