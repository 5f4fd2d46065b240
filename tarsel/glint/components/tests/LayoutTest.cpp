// ctest-label: subsystem-11
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/BoxLayout.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/GridLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/SolidBorder.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::com::exceptions::IllegalArgumentException;

/// A child with fixed sizes and an optional baseline.
class Box : public AComponent {
public:
    // A negative value means that the box has no baseline. Tests write this field directly, which
    // tells no layout about the change, so the panel has to be invalidated by hand afterwards.
    double baseline = -1;
    Coordinate getBaseline(Coordinate, Coordinate) override { return baseline; }
};

// Preferred and minimum size are equal, so a test gets the same figures from either query unless
// gaps or baselines make a difference. The maximum size is not set here; the box layout tests need
// one and build their children themselves.
std::shared_ptr<Box> box(double w, double h) {
    auto b = AComponent::create<Box>();
    b->setPreferredSize({w, h});
    b->setMinimumSize({w, h});
    return b;
}

// Goes through addImpl, so the layout manager hears of the child together with its constraint. The
// default null constraint is what the border layout tests use to reach the centre.
void add(const std::shared_ptr<AContainer>& container, const std::shared_ptr<AComponent>& child,
         tarsel::com::ArbitraryPtr constraints = nullptr) {
    container->addImpl(ComponentRef(child), -1, std::move(constraints));
}

// The panel gets its size while still empty. Nothing is placed until the test adds children and
// calls validate(), so a child's bounds mean nothing before that.
std::shared_ptr<Panel> panelWith(const std::shared_ptr<ALayoutManager>& layout, double width, double height) {
    auto panel = Panel::create();
    panel->setLayout(layout);
    panel->setBounds(0, 0, width, height);
    return panel;
}

// ---- flow layout ----------------------------------------------------------------------------------

TEST(FlowLayoutTest, TextForm) {
    auto layout = FlowLayout::create(FlowLayout::CENTER, 5, 5);
    EXPECT_EQ(layout->toString(), "FlowLayout [hgap=5,vgap=5,align=center]");
    EXPECT_EQ(layout->getPtr(), layout);
    layout->setHgap(2.5);
    layout->setVgap(0);
    layout->setAlignment(FlowLayout::RIGHT);
    EXPECT_EQ(layout->toString(), "FlowLayout [hgap=2.5,vgap=0,align=right]");
    // A value outside the known alignments is stored as it is; only the text form leaves the align
    // part out.
    layout->setAlignment(7);
    EXPECT_EQ(layout->getAlignment(), 7);
    EXPECT_EQ(layout->toString(), "FlowLayout [hgap=2.5,vgap=0]");
    EXPECT_EQ(FlowLayout::create(FlowLayout::LEFT, 0, 0)->toString(), "FlowLayout [hgap=0,vgap=0,align=left]");
}

TEST(FlowLayoutTest, AnEmptyPanelPrefersItsGaps) {
    auto panel = Panel::create();
    EXPECT_EQ(panel->getLayout()->toString(), "FlowLayout [hgap=5,vgap=5,align=center]");
    // With no children only the outer gaps remain, one on each side: 5 + 5 = 10 both ways.
    EXPECT_EQ(panel->getPreferredSize(), Dimension(10, 10));
    EXPECT_EQ(panel->getLayout()->maximumLayoutSize(panel), Dimension::unset());
}

TEST(FlowLayoutTest, RowsAndPlacesByTheWidth) {
    struct Case {
        int align;
        double width;
        std::vector<Point2D> places;
    };
    // Three boxes of 30 with four gaps of 5 need 110. In a width of 200 that leaves 90: CENTER
    // starts at 5 + 45 = 50, RIGHT at 5 + 90 = 95. In a width of 80 two boxes need 75 and the
    // third wraps; half of the spare 5 counts as 2, not 2.5, so the row starts at 7. The last row
    // has 40 to spare, giving x = 5 + 20 = 25 and y = 5 + 20 + 5 = 30.
    const Case cases[] = {
        {FlowLayout::CENTER, 200, {{50, 5}, {85, 5}, {120, 5}}},
        {FlowLayout::CENTER, 80, {{7, 5}, {42, 5}, {25, 30}}},
        {FlowLayout::LEFT, 200, {{5, 5}, {40, 5}, {75, 5}}},
        {FlowLayout::RIGHT, 200, {{95, 5}, {130, 5}, {165, 5}}},
        {7, 200, {{5, 5}, {40, 5}, {75, 5}}},  // an unknown alignment places as LEFT
    };
    for (const Case& c : cases) {
        auto panel = panelWith(FlowLayout::create(c.align, 5, 5), c.width, 100);
        std::vector<std::shared_ptr<Box>> boxes = {box(30, 20), box(30, 20), box(30, 20)};
        for (auto& b : boxes) add(panel, b);
        panel->validate();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i]->getLocation(), c.places[i]) << c.align << "/" << c.width << " #" << i;
            EXPECT_EQ(boxes[i]->getSize(), Dimension(30, 20));
        }
    }
}

TEST(FlowLayoutTest, AWideChildTakesARowOfItsOwn) {
    // The wide child can never fit into 80, but it still gets a row instead of being skipped. Rows
    // are 10 high with a gap of 5, so they start at 5, 20 and 35.
    auto panel = panelWith(FlowLayout::create(FlowLayout::LEFT, 5, 5), 80, 200);
    auto small = box(20, 10), wide = box(100, 10), next = box(20, 10);
    add(panel, small);
    add(panel, wide);
    add(panel, next);
    panel->validate();
    EXPECT_EQ(small->getLocation(), Point2D(5, 5));
    EXPECT_EQ(wide->getLocation(), Point2D(5, 20));
    EXPECT_EQ(next->getLocation(), Point2D(5, 35));
}

TEST(FlowLayoutTest, StatusBarLayoutAndHiddenChildren) {
    auto panel = panelWith(FlowLayout::create(FlowLayout::LEFT, 0, 0), 300, 20);
    auto a = box(40, 20), hidden = box(50, 20), b = box(60, 20);
    hidden->setVisible(false);
    // Unusual bounds that no layout would produce here, so a layout that touched the hidden child
    // would be noticed.
    hidden->setBounds(99, 99, 1, 1);
    add(panel, a);
    add(panel, hidden);
    add(panel, b);
    panel->validate();
    EXPECT_EQ(a->getLocation(), Point2D(0, 0));
    EXPECT_EQ(b->getLocation(), Point2D(40, 0));
    EXPECT_EQ(hidden->getBounds(), Rectangle(99, 99, 1, 1));  // neither sized nor moved
    // 40 + 60 across; the hidden child's 50 is not counted.
    EXPECT_EQ(panel->getPreferredSize(), Dimension(100, 20));
}

TEST(FlowLayoutTest, BaselineAlignment) {
    auto layout = FlowLayout::create(FlowLayout::LEFT, 0, 0);
    auto panel = panelWith(layout, 300, 100);
    auto tall = box(10, 30), low = box(10, 10), none = box(10, 16);
    add(panel, tall);
    add(panel, low);
    add(panel, none);
    layout->setAlignOnBaseline(true);
    EXPECT_TRUE(layout->getAlignOnBaseline());
    // Without baselines the rows are placed as without baseline alignment.
    panel->validate();
    // Each child is centred in the row height of 30, set by the tall one: (30 - 10) / 2 = 10 here,
    // and (30 - 16) / 2 = 7 for the next.
    EXPECT_EQ(low->getY(), 10.0);
    EXPECT_EQ(none->getY(), 7.0);
    tall->baseline = 10;  // 10 above, 20 below
    low->baseline = 8;    // 8 above, 2 below
    // Without this the panel would still count as valid after the plain field writes above, and
    // validate() would have no reason to place the children again.
    panel->invalidate();
    panel->validate();
    EXPECT_EQ(tall->getY(), 0.0);
    EXPECT_EQ(low->getY(), 2.0);   // baselines meet at 10
    EXPECT_EQ(none->getY(), 7.0);  // centred in the row of height 30
    // The height is the largest ascent plus the largest descent, 10 + 20, and the width is three
    // times 10. The child without a baseline fits within that height with its 16 and adds nothing.
    EXPECT_EQ(layout->preferredLayoutSize(panel), Dimension(30, 30));
    // The minimum size counts each child's own descent below its baseline (10 + 20), not the
    // row's height so far below the low child's baseline (30 - 8 = 22, which would give 32).
    EXPECT_EQ(layout->minimumLayoutSize(panel), Dimension(30, 30));
}

// ---- border layout --------------------------------------------------------------------------------

TEST(BorderLayoutTest, ConstraintsPlaceAndReplace) {
    auto layout = BorderLayout::create();
    // Unlike the flow layout, which returns itself here, a border layout gives null, so callers
    // cannot get a shared pointer to it this way.
    EXPECT_EQ(layout->getPtr(), nullptr);
    EXPECT_EQ(layout->toString(), "BorderLayout");
    auto panel = panelWith(layout, 200, 100);
    auto south = box(10, 20), centre = box(10, 10), other = box(5, 5);
    add(panel, south, BorderLayout::constraint(BorderLayout::SOUTH));
    add(panel, centre);  // no constraint: the centre
    panel->validate();
    // The south child keeps its preferred height of 20 but is stretched to the full width; the
    // centre takes the remaining 80 and ignores its own preferred size.
    EXPECT_EQ(south->getBounds(), Rectangle(0, 80, 200, 20));
    EXPECT_EQ(centre->getBounds(), Rectangle(0, 0, 200, 80));
    // Taking an occupied place replaces the entry in the layout only. The former centre stays a
    // child of the panel, hence the count of 3 below.
    add(panel, other, BorderLayout::constraint(BorderLayout::CENTER));
    EXPECT_EQ(layout->getLayoutComponent(BorderLayout::constraint(BorderLayout::CENTER)), other);
    EXPECT_EQ(panel->getComponentCount(), 3u);
}

TEST(BorderLayoutTest, UnknownConstraintsAreRefused) {
    auto layout = BorderLayout::create();
    auto panel = panelWith(layout, 200, 100);
    auto c = box(1, 1);
    add(panel, c, BorderLayout::constraint(BorderLayout::NORTH));
    // Two values that the layout does not know as constraints, cast to the enum type so that they
    // pass as the right kind of object and are refused for their value.
    for (int bad : {0, 14}) {
        try {
            layout->addLayoutComponent(ComponentRef(std::shared_ptr<AComponent>(c)),
                                       tarsel::com::createObject(static_cast<BorderLayout::Constraint>(bad)));
            ADD_FAILURE() << bad;
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "cannot add to layout: unknown constraint.");
        }
    }
    // The refused calls named the child that already sits in the north, and they must not have
    // moved or dropped it.
    EXPECT_EQ(layout->getLayoutComponent(BorderLayout::constraint(BorderLayout::NORTH)), c);
    try {
        layout->getLayoutComponent(nullptr);
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "cannot get component: unknown constraint.");
    }
}

TEST(BorderLayoutTest, FirstLineWinsOverNorthAndInvisibleChildrenAreAbsent) {
    auto layout = BorderLayout::create();
    auto panel = panelWith(layout, 200, 100);
    auto north = box(10, 10), first = box(10, 15), east = box(30, 10), centre = box(1, 1);
    // Marker bounds: the north child loses its place to the first-line child, and these values
    // show that it is then left alone.
    north->setBounds(7, 7, 7, 7);
    add(panel, north, BorderLayout::constraint(BorderLayout::NORTH));
    add(panel, first, BorderLayout::constraint(BorderLayout::FIRST_LINE));
    add(panel, east, BorderLayout::constraint(BorderLayout::EAST));
    add(panel, centre);
    east->setVisible(false);
    panel->validate();
    EXPECT_EQ(first->getBounds(), Rectangle(0, 0, 200, 15));
    EXPECT_EQ(north->getBounds(), Rectangle(7, 7, 7, 7));
    // The hidden east child takes no width, so the centre is the full 200 wide, and 100 - 15 = 85
    // high below the first line.
    EXPECT_EQ(centre->getBounds(), Rectangle(0, 15, 200, 85));
}

TEST(BorderLayoutTest, PreferredSizeAndRemoval) {
    auto layout = BorderLayout::create();
    auto panel = panelWith(layout, 200, 100);
    auto north = box(50, 10), west = box(20, 30), centre = box(40, 30);
    add(panel, north, BorderLayout::constraint(BorderLayout::NORTH));
    add(panel, west, BorderLayout::constraint(BorderLayout::WEST));
    add(panel, centre, BorderLayout::constraint(BorderLayout::CENTER));
    // West and centre stand side by side, 20 + 40 = 60, which beats the north child's 50. The
    // height is the north's 10 plus the taller of the two, 30.
    EXPECT_EQ(layout->preferredLayoutSize(panel), Dimension(60, 40));
    // The limit is the largest float value held in a double, so it is finite and differs from the
    // unset size that the flow layout returns.
    EXPECT_EQ(layout->maximumLayoutSize(panel), Dimension(3.4028234663852886e+38, 3.4028234663852886e+38));
    EXPECT_EQ(static_cast<double>(layout->getLayoutAlignmentX(panel)), 0.5);
    // Registers the same child under a second constraint without taking it out of the first. One
    // removal must then clear both places, or the layout would keep pointing at a removed child.
    layout->addLayoutComponent(ComponentRef(std::shared_ptr<AComponent>(centre)),
                               BorderLayout::constraint(BorderLayout::FIRST_LINE));
    layout->removeLayoutComponent(centre);
    EXPECT_EQ(layout->getLayoutComponent(BorderLayout::constraint(BorderLayout::CENTER)), nullptr);
    EXPECT_EQ(layout->getLayoutComponent(BorderLayout::constraint(BorderLayout::FIRST_LINE)), nullptr);
}

// ---- grid layout ----------------------------------------------------------------------------------

TEST(GridLayoutTest, CellsFollowTheCountsAndTheWidth) {
    struct Case {
        const char* what;
        int rows, columns, children;
        double hgap, width, height;
        std::vector<Rectangle> bounds;
    };
    // A row count above zero wins over the column count: 2 rows and 3 children give 2 columns,
    // although 5 were asked for. With gaps, (100 - 2 * 5) / 3 = 30 per cell and a step of 35. For
    // a width of 10 the cells keep their 10.0 / 3, but x is a whole number: 3 and 6 rather than
    // 3.33 and 6.67.
    const Case cases[] = {
        {"one column", 0, 1, 3, 0, 50, 60, {{0, 0, 50, 20}, {0, 20, 50, 20}, {0, 40, 50, 20}}},
        {"one row of three", 0, 3, 3, 0, 90, 20, {{0, 0, 30, 20}, {30, 0, 30, 20}, {60, 0, 30, 20}}},
        {"two rows of two", 2, 5, 3, 0, 100, 40, {{0, 0, 50, 20}, {50, 0, 50, 20}, {0, 20, 50, 20}}},
        {"gaps", 0, 3, 3, 5, 100, 20, {{0, 0, 30, 20}, {35, 0, 30, 20}, {70, 0, 30, 20}}},
        {"fractional cells", 0, 3, 3, 0, 10, 20, {{0, 0, 10.0 / 3, 20}, {3, 0, 10.0 / 3, 20}, {6, 0, 10.0 / 3, 20}}},
    };
    for (const Case& c : cases) {
        auto panel = panelWith(GridLayout::create(c.rows, c.columns, c.hgap, 0), c.width, c.height);
        std::vector<std::shared_ptr<Box>> boxes;
        for (int i = 0; i < c.children; ++i) {
            // The preferred 50 by 20 plays no part in the placing; the cells follow the panel's
            // size alone.
            boxes.push_back(box(50, 20));
            add(panel, boxes.back());
        }
        panel->validate();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Rectangle b = boxes[i]->getBounds();
            // Positions are compared exactly because they must be whole numbers here. Width and
            // height come from a division and get the few units of rounding that EXPECT_DOUBLE_EQ
            // allows.
            EXPECT_EQ(b.x, c.bounds[i].x) << c.what << " #" << i;
            EXPECT_EQ(b.y, c.bounds[i].y) << c.what << " #" << i;
            EXPECT_DOUBLE_EQ(b.width, c.bounds[i].width) << c.what << " #" << i;
            EXPECT_DOUBLE_EQ(b.height, c.bounds[i].height) << c.what << " #" << i;
        }
    }
}

TEST(GridLayoutTest, SizesCountEveryChildAndTheGaps) {
    auto layout = GridLayout::create(0, 1, 0, 0);
    auto panel = panelWith(layout, 50, 60);
    auto hidden = box(70, 5);
    hidden->setVisible(false);
    add(panel, box(50, 20));
    add(panel, box(40, 25));
    add(panel, hidden);  // hidden children count as well
    // Every cell is as large as the largest child in each direction: the hidden one gives the
    // width of 70, the second one the height of 25, and three rows make 75.
    EXPECT_EQ(layout->preferredLayoutSize(panel), Dimension(70, 75));
    EXPECT_EQ(layout->minimumLayoutSize(panel), Dimension(70, 75));
    EXPECT_EQ(layout->toString(), "ALayoutManager");
    // No children, rows fixed: the gap comes off the width.
    auto empty = panelWith(GridLayout::create(2, 0, 4, 3), 10, 10);
    // Two rows and no children give 0 columns, so the width is 0 + (0 - 1) * 4 = -4 and the height
    // 0 + (2 - 1) * 3 = 3. Callers have to expect a negative width.
    EXPECT_EQ(empty->getLayout()->preferredLayoutSize(empty), Dimension(-4, 3));
}

TEST(GridLayoutTest, ZeroAndNegativeCountsAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void()> act;
        // Null marks a call that must succeed; otherwise this is the exact text of the exception.
        const char* message;
    };
    // Shared by the cases that capture it by reference. They all have to fail, so the counts 0 and
    // 2 are checked after the loop.
    auto layout = GridLayout::create(0, 2, 0, 0);
    const Case cases[] = {
        {"create 0 0", [] { GridLayout::create(0, 0, 0, 0); }, "rows and cols cannot both be zero"},
        {"rows 0 while columns 0", [] { GridLayout::create(3, 0, 0, 0)->setColumns(0); }, nullptr},
        {"columns to 0 while rows 0", [&] { layout->setColumns(0); }, "rows and cols cannot both be zero"},
        {"negative rows", [] { GridLayout::create(-1, 2, 0, 0); }, "rows and cols cannot be negative"},
        {"negative columns", [&] { layout->setColumns(-3); }, "rows and cols cannot be negative"},
    };
    for (const Case& c : cases) {
        if (!c.message) {
            EXPECT_NO_THROW(c.act()) << c.what;  // 0 columns with rows fixed is fine
            continue;
        }
        try {
            c.act();
            ADD_FAILURE() << c.what;
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    EXPECT_EQ(layout->getRows(), 0);
    EXPECT_EQ(layout->getColumns(), 2);
    EXPECT_THROW(layout->setRows(-1), IllegalArgumentException);
    // Rows have to become non-zero before columns may go to 0, since the two must never be zero
    // together, not even between two calls.
    layout->setRows(4);
    layout->setColumns(0);
    EXPECT_EQ(layout->getColumns(), 0);
    // The same rule from the other side: with columns now 0, rows cannot be cleared, and the
    // former 4 stays.
    EXPECT_THROW(layout->setRows(0), IllegalArgumentException);
    EXPECT_EQ(layout->getRows(), 4);
}

// ---- box layout -----------------------------------------------------------------------------------

/// Three children of preferred widths 10, 20, 30, minimum 5 and maximum 100 in a row.
struct Row {
    std::shared_ptr<Panel> panel = Panel::create();
    std::shared_ptr<BoxLayout> layout;
    std::vector<std::shared_ptr<Box>> boxes;

    // The layout is created for one particular panel and must be set on that same panel. The panel
    // member is already initialised when this body runs, as its initialiser comes first.
    explicit Row(int axis = BoxLayout::X_AXIS) {
        layout = BoxLayout::create(panel, axis);
        panel->setLayout(layout);
        for (double w : {10.0, 20.0, 30.0}) {
            auto b = AComponent::create<Box>();
            b->setMinimumSize({5, 5});
            b->setPreferredSize({w, 10});
            b->setMaximumSize({100, 10});
            boxes.push_back(b);
            add(panel, b);
        }
    }
    // Sizes the panel before laying it out, since the children share out that size, and returns
    // their bounds in the order in which they were added.
    std::vector<Rectangle> layOut(double width, double height = 10) {
        panel->setBounds(0, 0, width, height);
        panel->validate();
        panel->doLayout();
        std::vector<Rectangle> out;
        for (auto& b : boxes) out.push_back(b->getBounds());
        return out;
    }
};

TEST(BoxLayoutTest, TheRowGrowsAndShrinksByOneFraction) {
    struct Case {
        double width;
        std::vector<double> xs, widths;
    };
    // The totals are 15 minimum, 60 preferred and 300 maximum. At 210 the extra 150 is divided by
    // the possible growth of 240, giving 0.625; the first child becomes 10 + 90 * 0.625 = 66.25
    // and is cut to 66. At 45 each child gives up a third of the way to its minimum: the third
    // goes from 30 to 30 - 25 / 3, cut to 21. Each x is the sum of the cut widths before it.
    const Case cases[] = {
        {60, {0, 10, 30}, {10, 20, 30}},    // preferred
        {210, {0, 66, 136}, {66, 70, 73}},  // grow factor 0.625, one unit left over
        {300, {0, 100, 200}, {100, 100, 100}},
        {360, {0, 100, 200}, {100, 100, 100}},  // 60 units stay empty after the third
        {45, {0, 8, 23}, {8, 15, 21}},          // shrink factor 15 / 45
        {59, {0, 9, 28}, {9, 19, 29}},
        {10, {0, 5, 10}, {5, 5, 5}},  // every child at its minimum, past the end
    };
    for (const Case& c : cases) {
        // A fresh row for each width, so no case depends on the sizes or the cached figures of the
        // one before.
        Row row;
        const std::vector<Rectangle> got = row.layOut(c.width);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.xs[i]) << c.width << " #" << i;
            EXPECT_EQ(got[i].width, c.widths[i]) << c.width << " #" << i;
        }
    }
    // Axis 2 behaves as 0.
    Row line(BoxLayout::LINE_AXIS);
    const Rectangle second = line.layOut(210)[1];
    EXPECT_EQ(second.x, 66);
    EXPECT_EQ(second.width, 70);
}

TEST(BoxLayoutTest, ChildrenAlignOnTheTotalsLineAcrossTheAxis) {
    auto panel = Panel::create();
    auto layout = BoxLayout::create(panel, BoxLayout::Y_AXIS);
    panel->setLayout(layout);
    auto wide = AComponent::create<Box>();
    wide->setMinimumSize({100, 10});  // 50 before the line and 50 after: the total's alignment is 0.5
    wide->setMaximumSize({9999, 10});
    wide->setPreferredSize({50, 10});
    wide->setAlignmentX(0.5);
    auto narrow = AComponent::create<Box>();
    narrow->setMinimumSize({40, 10});
    narrow->setMaximumSize({40, 10});
    narrow->setPreferredSize({40, 10});
    // Alignment 0 puts the whole child after the line. The line lies at half of the panel's 100,
    // so this child starts at x = 50 and keeps its maximum width of 40.
    narrow->setAlignmentX(0);
    // No sizes are set, and being hidden it counts as zero on both axes. It is still given bounds,
    // at the line and below the other two, unlike hidden children in a flow layout.
    auto hidden = AComponent::create<Box>();
    hidden->setVisible(false);
    add(panel, wide);
    add(panel, narrow);
    add(panel, hidden);
    panel->setBounds(0, 0, 100, 100);
    panel->validate();
    panel->doLayout();
    EXPECT_EQ(wide->getBounds(), Rectangle(0, 0, 100, 10));
    EXPECT_EQ(narrow->getBounds(), Rectangle(50, 10, 40, 10));
    EXPECT_EQ(hidden->getBounds(), Rectangle(50, 20, 0, 0));  // nothing on either axis
    EXPECT_EQ(static_cast<double>(layout->getLayoutAlignmentY(panel)), 0.5);
    // Preferred across: 25 before the line (half of 50) and 40 after it (alignment 0).
    EXPECT_EQ(layout->preferredLayoutSize(panel), Dimension(65, 20));
}

TEST(BoxLayoutTest, RefusalsAndTheTextForm) {
    auto panel = Panel::create();
    // One value past the accepted axes and one below them. The check happens in create(), so no
    // layout with a bad axis comes into being.
    for (int bad : {4, -1}) {
        try {
            BoxLayout::create(panel, bad);
            ADD_FAILURE() << bad;
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "invalid axes");
        }
    }
    auto layout = BoxLayout::create(panel, BoxLayout::Y_AXIS);
    auto other = Panel::create();
    // The layout works only for the panel it was created with, as its cached sizes belong to that
    // panel's children. Each of these calls has to check its argument before using the cache.
    const std::vector<std::function<void()>> shared = {
        [&] { layout->invalidateLayout(other); },
        [&] { layout->getLayoutAlignmentX(other); },
        [&] { layout->minimumLayoutSize(other); },
        [&] { layout->layoutContainer(other); },
    };
    for (const auto& act : shared) {
        try {
            act();
            ADD_FAILURE();
        } catch (const IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "BoxLayout can't be shared");
        }
    }
    // Has to come before the reset below, because the expected text is built from the panel
    // itself.
    EXPECT_EQ(layout->toString(), "BoxLayout for " + panel->toString());
    // Empty: only the insets, alignment 0.5 along the column and 0 across it.
    EXPECT_EQ(layout->preferredLayoutSize(panel), Dimension(0, 0));
    EXPECT_EQ(static_cast<double>(layout->getLayoutAlignmentY(panel)), 0.5);
    EXPECT_EQ(static_cast<double>(layout->getLayoutAlignmentX(panel)), 0.0);
    // This was the owning pointer to the panel, and the layout reports NULL afterwards. It
    // therefore does not keep its panel alive; a strong reference would form a cycle once the
    // layout is set on the panel.
    panel.reset();
    EXPECT_EQ(layout->toString(), "BoxLayout for NULL");
}

TEST(BoxLayoutTest, TheCacheFollowsInvalidationAndTheChildCount) {
    Row row;
    // The first query fills the cache with 10 + 20 + 30, and the steps below depend on it being
    // filled.
    EXPECT_EQ(row.layout->preferredLayoutSize(row.panel), Dimension(60, 10));
    row.boxes[0]->setPreferredSize({1000, 10});  // not seen until the panel is invalidated
    EXPECT_EQ(row.layout->preferredLayoutSize(row.panel), Dimension(60, 10));
    row.layout->invalidateLayout(row.panel);
    // 1000 + 20 + 30. The child's maximum of 100 does not limit its preferred size in this sum.
    EXPECT_EQ(row.layout->preferredLayoutSize(row.panel), Dimension(1050, 10));
    // A child added behind the layout's back (no invalidation) still rebuilds the cache.
    auto extra = AComponent::create<Box>();
    extra->setPreferredSize({7, 10});
    // Writes straight into the child list, past addImpl, so the layout is not told. It notices
    // only that there are now 4 children instead of the 3 it has cached, and adds 7 to the 1050.
    // Swapping one child for another this way would leave the count unchanged.
    row.panel->getComponents().push_back(ComponentRef(std::shared_ptr<AComponent>(extra)));
    EXPECT_EQ(row.layout->preferredLayoutSize(row.panel), Dimension(1057, 10));
    // Takes the child out by the same route, so the panel is destroyed holding only children that
    // were added through addImpl.
    row.panel->getComponents().pop_back();
}

}  // namespace
