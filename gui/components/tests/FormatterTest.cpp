// ctest-label: subsystem-19
// The formatters: single components placed at the cursor, side by side (vertical formatter) or
// stacked (horizontal formatter), with or without a gap; groups collected and moved together by the
// cursor; reset, and a group given up before it completed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/components/Formatters.h"
#include "tarsel/glint/components/AComponent.h"

namespace {

using gwl::gui::components::HorizontalFormatter;
using gwl::gui::components::IFormatter;
using gwl::gui::components::LineFormatter;
using gwl::gui::components::VerticalFormatter;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;

/// A plain component of a given size.
struct FormattedBlock : tarsel::glint::components::AComponent {};

// The x and y given here matter only to groups, whose members keep their offsets; a component
// placed singly has its location overwritten.
std::shared_ptr<FormattedBlock> block(double x, double y, double width, double height) {
    auto made = tarsel::glint::components::AComponent::create<FormattedBlock>();
    made->setBounds(Rectangle(x, y, width, height));
    return made;
}

// Returning the shared base type lets one table of cases drive both directions: true advances the
// cursor in x, false in y.
std::shared_ptr<LineFormatter> formatterOf(bool vertical) {
    if (vertical) return std::make_shared<VerticalFormatter>();
    return std::make_shared<HorizontalFormatter>();
}

// One run of format calls from the cursor (100, 50). sizes and placed must have the same length,
// because the loop indexes placed by the position in sizes without a check.
struct SingleCase {
    bool vertical;
    double gap;
    std::vector<Rectangle> sizes;  // only width and height are used
    std::vector<Point2D> placed;
    // The gap follows the last component too: with widths 30 and 40 and a gap of 5, x goes 100,
    // 135, 180, not 175.
    Point2D cursorAfter;
};

TEST(FormatterTest, PlacesSingleComponentsAtTheCursorAndAdvances) {
    const std::vector<SingleCase> cases = {
        {true, 0, {{0, 0, 30, 10}, {0, 0, 40, 10}}, {{100, 50}, {130, 50}}, {170, 50}},
        {false, 0, {{0, 0, 10, 20}, {0, 0, 10, 25}}, {{100, 50}, {100, 70}}, {100, 95}},
        {true, 5, {{0, 0, 30, 10}, {0, 0, 40, 10}}, {{100, 50}, {135, 50}}, {180, 50}},
        {false, 5, {{0, 0, 10, 20}, {0, 0, 10, 25}}, {{100, 50}, {100, 75}}, {100, 105}},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.vertical ? "vertical" : "horizontal") << " gap " << c.gap);
        auto formatter = formatterOf(c.vertical);
        formatter->setGap(c.gap);
        formatter->setCursor(Point2D(100, 50));
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            // The odd start at (-7, -9) shows that single placement sets the location outright;
            // adding the cursor to it would give (93, 41) for the first component.
            auto item = block(-7, -9, c.sizes[i].width, c.sizes[i].height);
            formatter->format(item);
            EXPECT_EQ(item->getLocation(), c.placed[i]) << "component " << i;
        }
        EXPECT_EQ(formatter->getCursor(), c.cursorAfter);
    }
}

TEST(FormatterTest, MovesACompletedGroupByTheCursorAndThenPlacesSinglyAgain) {
    struct GroupCase {
        bool vertical;
        Point2D cursorAfter;
    };
    // The two blocks together span x 0 to 40 and y 0 to 15, so the vertical formatter advances by
    // 40 to (140, 50) and the horizontal one by 15 to (100, 65).
    for (const GroupCase& c : {GroupCase{true, {140, 50}}, GroupCase{false, {100, 65}}}) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        auto formatter = formatterOf(c.vertical);
        formatter->setCursor(Point2D(100, 50));
        formatter->setGroupSize(2);
        EXPECT_EQ(formatter->getGroupSize(), 2u);
        auto first = block(0, 0, 20, 10);
        auto second = block(30, 5, 10, 10);
        formatter->format(first);
        EXPECT_EQ(first->getLocation(), Point2D(0, 0)) << "collected, not moved";
        formatter->format(second);
        EXPECT_EQ(first->getLocation(), Point2D(100, 50));
        // Each member moves by the full cursor, so the layout inside the group survives: (30, 5)
        // plus (100, 50) is (130, 55).
        EXPECT_EQ(second->getLocation(), Point2D(130, 55));
        EXPECT_EQ(formatter->getCursor(), c.cursorAfter);
        // Completing the group puts the size back to 0, which is why the next component is placed
        // at once instead of being collected.
        EXPECT_EQ(formatter->getGroupSize(), 0u);
        auto next = block(3, 3, 5, 5);
        formatter->format(next);
        EXPECT_EQ(next->getLocation(), c.cursorAfter);
    }
}

TEST(FormatterTest, MeasuresAGroupAroundTheOriginFromItsTopmostToItsLowestEdge) {
    auto formatter = std::make_shared<HorizontalFormatter>();
    formatter->setCursor(Point2D(1000, 2000));
    formatter->setGroupSize(2);
    auto node = block(0, 0, 50, 50);
    // The pin reaches above the origin, from y -30 to -10, so the group's height runs from -30 to
    // the node's lower edge at 50.
    auto pin = block(15, -30, 20, 20);
    formatter->format(node);
    formatter->format(pin);
    EXPECT_EQ(formatter->getCursor(), Point2D(1000, 2080));  // height 80
    // The negative offset is kept and not shifted below the cursor: 2000 - 30 is 1970, so a group
    // can stand partly above the cursor.
    EXPECT_EQ(pin->getLocation(), Point2D(1015, 1970));
    auto vertical = std::make_shared<VerticalFormatter>();
    vertical->setGroupSize(2);
    vertical->format(block(0, 0, 50, 50));
    vertical->format(block(15, -30, 20, 20));
    // No cursor was set, so the advance starts from (0, 0). The pin spans x 15 to 35, inside the
    // node's 0 to 50, and adds nothing to the width.
    EXPECT_EQ(vertical->getCursor(), Point2D(50, 0));  // width 50
}

TEST(FormatterTest, AGroupOfOneMovesByTheCursorAndResetStartsAtTheOrigin) {
    auto formatter = std::make_shared<VerticalFormatter>();
    formatter->setCursor(Point2D(100, 50));
    // A size of 1 still means a group: the block keeps its own offset and lands at (107, 58),
    // where single placement would give (100, 50).
    formatter->setGroupSize(1);
    auto single = block(7, 8, 10, 10);
    formatter->format(single);
    EXPECT_EQ(single->getLocation(), Point2D(107, 58));
    formatter->reset();
    auto atOrigin = block(7, 8, 10, 10);
    formatter->format(atOrigin);
    // Landing at (0, 0) and not at (7, 8) shows both that the cursor is back at the origin and
    // that no group is active after the reset.
    EXPECT_EQ(atOrigin->getLocation(), Point2D(0, 0));
}

TEST(FormatterTest, AGivenUpGroupLeavesItsComponentsAndPlacesTheNextOneAtOnce) {
    auto formatter = std::make_shared<VerticalFormatter>();
    formatter->setCursor(Point2D(10, 10));
    formatter->setGroupSize(3);
    auto collected = block(1, 1, 10, 10);
    formatter->format(collected);
    // One of three members has been collected here. Giving up neither moves it nor advances the
    // cursor, so the next block still lands at (10, 10).
    formatter->discardGroup();
    EXPECT_EQ(formatter->getGroupSize(), 0u);
    auto next = block(1, 1, 10, 10);
    formatter->format(next);
    EXPECT_EQ(next->getLocation(), Point2D(10, 10));
    EXPECT_EQ(collected->getLocation(), Point2D(1, 1));
}

TEST(FormatterTest, TheOtherNamesReachTheSameOperations) {
    auto formatter = std::make_shared<VerticalFormatter>();
    // Values are set through the interface's names and read back through the formatter's own, so
    // the test fails if the two sets of names ever keep separate state.
    IFormatter& asInterface = *formatter;
    asInterface.setStartPoint(Point2D(4, 5));
    asInterface.setNumItems(2);
    EXPECT_EQ(formatter->getCursor(), Point2D(4, 5));
    EXPECT_EQ(asInterface.getStartPoint(), Point2D(4, 5));
    EXPECT_EQ(formatter->getGroupSize(), 2u);
}

}  // namespace
