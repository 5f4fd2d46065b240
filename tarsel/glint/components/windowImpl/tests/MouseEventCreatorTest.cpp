// ctest-label: subsystem-10
// The mouse event creator: presses, releases, moves and wheel turns become pressed, released,
// clicked, dragged, moved and wheel events, in order, on the creator's listeners and the root.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/windowImpl/MouseEventCreator.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;

/// "type x,y buttons" for each event, wheel events with their rotation.
std::string describe(const MouseEvent& e) {
    // The first number is the event type. As the cases below show, 32 is a press, 64 a release, 1
    // a click, 2 a drag, 16 a move and 128 a wheel turn. Coordinates are cut to whole numbers, so
    // "32 5,5 1" is button 1 pressed at 5,5.
    std::string text = std::to_string(e.getType()) + " " + std::to_string(static_cast<int>(e.getLocation().x())) + "," +
                       std::to_string(static_cast<int>(e.getLocation().y())) + " " + std::to_string(e.getButtons());
    if (e.getType() == MouseEvent::GLINT_MOUSE_WHEEL)
        text += " " + std::to_string(static_cast<int>(e.getWheelRotation()));
    return text;
}

struct CreatorTest : ::testing::Test {
    // The same event is recorded at two places: as the creator fires it, and as it arrives at the
    // root. The two lists need not be equal, since the root's dispatch leaves some events out.
    CreatorTest() {
        creator->setRoot(root);
        creator->addEventListener([this](void*, const MouseEvent& e) { fired.push_back(describe(e)); });
        root->mouseEvents().addEventListener([this](void*, const MouseEvent& e) { atRoot.push_back(describe(e)); });
    }

    std::shared_ptr<Panel> root = Panel::create();
    std::shared_ptr<MouseEventCreator> creator = std::make_shared<MouseEventCreator>();
    std::vector<std::string> fired;
    std::vector<std::string> atRoot;
};

// Each case is a list of steps and the events they must cause. The steps take the creator as an
// argument, so the table is built once and played on a new creator for each case.
TEST_F(CreatorTest, TheStateMachineOfClicksAndDrags) {
    using Step = std::function<void(MouseEventCreator&)>;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    };
    // The values are captured by copy because the step runs long after this helper has returned.
    auto press = [](double x, double y, int b) { return Step([=](MouseEventCreator& c) { c.mousePressed(x, y, b); }); };
    auto release = [](double x, double y, int b) {
        return Step([=](MouseEventCreator& c) { c.mouseReleased(x, y, b); });
    };
    auto move = [](double x, double y) { return Step([=](MouseEventCreator& c) { c.mouseMoved(x, y); }); };
    auto wheel = [](double x, double y, float r) { return Step([=](MouseEventCreator& c) { c.mouseWheel(x, y, r); }); };
    // A click needs a release of the button pressed last, at the very point of the press, with no
    // drag or wheel turn between. Drags carry the held button ("2 6,5 1"), plain moves and wheel
    // turns carry 0. In the case of two buttons the second press takes over: releasing 2 clicks,
    // and the later release of 1 gives just "64 2,2 1".
    const std::vector<Case> cases = {
        {"a click is reported after the release",
         {press(5, 5, 1), release(5, 5, 1)},
         {"32 5,5 1", "64 5,5 1", "1 5,5 1"}},
        {"a move between press and release cancels the click",
         {press(5, 5, 1), move(6, 5), release(5, 5, 1)},
         {"32 5,5 1", "2 6,5 1", "64 5,5 1"}},
        {"a drag to the same point again is no event",
         {press(5, 5, 2), move(6, 5), move(6, 5)},
         {"32 5,5 2", "2 6,5 2"}},
        {"moves without a button are reported every time", {move(3, 3), move(3, 3)}, {"16 3,3 0", "16 3,3 0"}},
        {"a wheel turn between press and release cancels the click",
         {press(5, 5, 1), wheel(5, 5, -1), release(5, 5, 1)},
         {"32 5,5 1", "128 5,5 0 -1", "64 5,5 1"}},
        {"two clicks are two clicks",
         {press(1, 1, 1), release(1, 1, 1), press(1, 1, 1), release(1, 1, 1)},
         {"32 1,1 1", "64 1,1 1", "1 1,1 1", "32 1,1 1", "64 1,1 1", "1 1,1 1"}},
        {"a release without a press is only a release", {release(7, 8, 4)}, {"64 7,8 4"}},
        {"a release elsewhere without a move between is no click",
         {press(5, 5, 1), release(9, 12, 1)},
         {"32 5,5 1", "64 9,12 1"}},
        {"a release one pixel off the press is no click either",
         {press(5, 5, 1), release(6, 5, 1), press(8, 8, 2), release(8, 7, 2)},
         {"32 5,5 1", "64 6,5 1", "32 8,8 2", "64 8,7 2"}},
        {"a second button replaces the first",
         {press(2, 2, 1), press(2, 2, 2), release(2, 2, 2), release(2, 2, 1)},
         {"32 2,2 1", "32 2,2 2", "64 2,2 2", "1 2,2 2", "64 2,2 1"}},
        {"after a click a move is a move",
         {press(4, 4, 1), release(4, 4, 1), move(4, 4)},
         {"32 4,4 1", "64 4,4 1", "1 4,4 1", "16 4,4 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_shared<MouseEventCreator>();  // a new window: nothing remembered
        fresh->setRoot(root);
        fresh->addEventListener([this](void*, const MouseEvent& e) { fired.push_back(describe(e)); });
        // The records belong to the fixture and the root is shared by all cases, so both lists are
        // emptied before the steps run. The fixture's own creator gets no calls here and adds
        // nothing.
        fired.clear();
        atRoot.clear();
        for (const Step& step : c.steps) step(*fresh);
        EXPECT_EQ(fired, c.events);
        // The root (a panel of no size) gets them through its dispatch, in the same order, but
        // for drags (no component had an entered event) and wheel turns (a panel takes none).
        std::vector<std::string> dispatched;
        // With position 0 rfind looks at the beginning of the text alone, so "2 6,5 1" is left out
        // while "32 5,5 1", which also contains "2 ", stays.
        for (const std::string& e : c.events)
            if (e.rfind("2 ", 0) != 0 && e.rfind("128 ", 0) != 0) dispatched.push_back(e);
        EXPECT_EQ(atRoot, dispatched);
    }
}

// The creator keeps its last event as its state, and a clone takes that state along. The press at
// 5,5 is made on the original, the release on the clone, and the clone still reports a click
// because it remembers where the press was.
TEST_F(CreatorTest, EventsComeFromTheRootAndACloneStartsWhereItsOriginalStands) {
    creator->mousePressed(5, 5, 1);
    EXPECT_EQ(creator->getLastEvent().getSource(), root);
    auto copy = creator->clone();
    EXPECT_EQ(copy->getLastEvent().getType(), MouseEvent::GLINT_MOUSE_PRESSED);
    std::vector<int> types;
    // The listener is added to the clone itself and after the press, so it sees the release and
    // the click but not the press.
    copy->addEventListener([&](void*, const MouseEvent& e) { types.push_back(e.getType()); });
    copy->mouseReleased(5, 5, 1);  // the clone finishes the click its original began
    EXPECT_EQ(types, (std::vector<int>{MouseEvent::GLINT_MOUSE_RELEASED, MouseEvent::GLINT_MOUSE_CLICKED}));
}

TEST_F(CreatorTest, WithoutARootEveryCallFails) {
    // Made apart from the fixture's creator, which has a root from the constructor on. The missing
    // root is found at the call, not at construction.
    MouseEventCreator lonely;
    try {
        lonely.mouseMoved(1, 1);
        FAIL() << "no error";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        // The exact text is part of what is checked, so a change of the message in the creator
        // breaks this test.
        EXPECT_STREQ(e.what(), "root==NULL");
    }
}

TEST(MouseEventCreatorPrototype, TheToolkitKeepsOneDefaultPrototype) {
    auto first = getWindowToolkit().getMouseEventCreatorPrototype();
    ASSERT_TRUE(first);
    // The second call must return the very same object, not an equal one: shared pointers compare
    // by address. Whoever changes the prototype therefore changes it for later callers too.
    EXPECT_EQ(getWindowToolkit().getMouseEventCreatorPrototype(), first);
}

}  // namespace
