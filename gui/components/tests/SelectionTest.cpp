// ctest-label: subsystem-19
// The selection and the hover: adding components one by one (placed by the formatter, the first at
// the given location or at the visible part of the circuit), replacing the whole selection, the
// bounds around the living selected components, clearing, and a group that never completed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gui/components/Formatters.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/components/Viewport.h"

namespace {

using gwl::gui::components::GwlHover;
using gwl::gui::components::GwlSelection;
using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::UNSET_VALUE;

// Adds nothing to AComponent: the tests need only a concrete type that create can build and that
// has bounds.
struct SelectedBlock : tarsel::glint::components::AComponent {};

// The caller must hold on to the returned pointer for as long as the block should count. The
// selection's entries are weak (the tests lock() them), so a block whose last owner lets go is
// destroyed while its entry remains.
std::shared_ptr<SelectedBlock> selectedBlock(const Rectangle& bounds) {
    auto made = tarsel::glint::components::AComponent::create<SelectedBlock>();
    made->setBounds(bounds);
    return made;
}

// Passed as the location, this leaves the starting point to the selection: the visible part of the
// circuit when it sits on a view, the origin otherwise.
const Point2D unsetPoint(UNSET_VALUE, UNSET_VALUE);

// Checks for infinity instead of comparing with a rectangle, so the sign does not matter. All four
// values must be infinite; a half-set rectangle does not pass.
bool isUnset(const Rectangle& r) {
    return std::isinf(r.x) && std::isinf(r.y) && std::isinf(r.width) && std::isinf(r.height);
}

TEST(SelectionTest, StartsHiddenEmptyAndWithAVerticalFormatter) {
    // The hover is handled through a GwlSelection pointer, so both kinds must start in the same
    // state and differ in their name only.
    for (bool hover : {false, true}) {
        std::shared_ptr<GwlSelection> selection = hover ? GwlHover::create() : GwlSelection::create();
        EXPECT_EQ(selection->getName(), hover ? "GwlHover" : "GwlSelection");
        EXPECT_FALSE(selection->isVisible());
        EXPECT_TRUE(selection->getSelected().empty());
        EXPECT_NE(std::dynamic_pointer_cast<gwl::gui::components::VerticalFormatter>(selection->getFormatter()),
                  nullptr);
        EXPECT_FALSE(selection->isClearOnNextAdd());
    }
}

TEST(SelectionTest, AddsPlacingTheFirstAtTheLocationAndTheNextAfterIt) {
    auto selection = GwlSelection::create();
    auto first = selectedBlock(Rectangle(0, 0, 30, 20));
    auto second = selectedBlock(Rectangle(0, 0, 40, 10));
    selection->addToSelection(first, Point2D(100, 50));
    selection->addToSelection(second, Point2D(900, 900));  // only the first location counts
    EXPECT_EQ(first->getLocation(), Point2D(100, 50));
    // The vertical formatter puts the second block at the right edge of the first, 100 + 30 = 130,
    // with the same y.
    EXPECT_EQ(second->getLocation(), Point2D(130, 50));
    EXPECT_TRUE(selection->isVisible());
    // The widths add up, 30 + 40 = 70, while the height is that of the taller block, 20.
    EXPECT_EQ(selection->getBounds(), Rectangle(100, 50, 70, 20));
    EXPECT_EQ(selection->getSelected().size(), 2u);
}

TEST(SelectionTest, TheUnsetLocationStartsAtTheVisiblePartOfTheCircuit) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto selection = view->getSelection();
    auto node = selectedBlock(Rectangle(3, 4, 50, 50));
    auto next = selectedBlock(Rectangle(3, 4, 20, 20));
    selection->addToSelection(node, unsetPoint);
    selection->addToSelection(next, unsetPoint);
    // The block's own position (3, 4) is overwritten, and the next one follows at 5000 + 50 =
    // 5050.
    EXPECT_EQ(node->getLocation(), Point2D(5000, 5000));
    EXPECT_EQ(next->getLocation(), Point2D(5050, 5000));
    // A hover on the view carries a new pin to the same place.
    auto hover = GwlHover::create();
    // The hover has to be on the view before the pin is added, since the unset location is
    // resolved through the view. The pin lands at 5000 although the view's selection already holds
    // two blocks: each of the two places with its own formatter.
    view->addComponent(hover, 1.0f, false);
    auto pin = selectedBlock(Rectangle(1, 1, 20, 20));
    hover->addToSelection(pin, unsetPoint);
    EXPECT_EQ(pin->getLocation(), Point2D(5000, 5000));
}

TEST(SelectionTest, TheUnsetLocationOutsideAnyViewStartsAtTheOrigin) {
    auto selection = GwlSelection::create();
    auto item = selectedBlock(Rectangle(33, 44, 10, 10));
    selection->addToSelection(item, unsetPoint);
    EXPECT_EQ(item->getLocation(), Point2D(0, 0));
}

TEST(SelectionTest, ReplacingTheSelectionMovesNothingAndTheNextAddStartsAnew) {
    struct ReplaceCase {
        const char* what;
        int setCount;          // components given to setSelection
        int addsAfter;         // components added after it
        bool visibleAfterSet;  // right after setSelection
        // Entries left at the end: the added ones alone if anything was added, otherwise the ones
        // that were set.
        std::size_t finalCount;
    };
    const std::vector<ReplaceCase> cases = {
        {"set two, add none", 2, 0, true, 2},
        {"set two, add one", 2, 1, true, 1},
        {"set two, add two", 2, 2, true, 2},
        {"set none, add one", 0, 1, false, 1},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto selection = GwlSelection::create();
        GwlSelection::SelectedList list;
        // Owns the blocks until the checks are done; the selection alone would not keep them
        // alive.
        std::vector<std::shared_ptr<SelectedBlock>> set;
        for (int i = 0; i < c.setCount; ++i) {
            set.push_back(selectedBlock(Rectangle(10.0 * i, 5, 10, 10)));
            list.push_back(set.back());
        }
        selection->setSelection(list);
        EXPECT_EQ(selection->isVisible(), c.visibleAfterSet);
        // The mark is set for an empty list too, not only when something was replaced.
        EXPECT_TRUE(selection->isClearOnNextAdd());
        for (int i = 0; i < c.setCount; ++i) EXPECT_EQ(set[i]->getLocation(), Point2D(10.0 * i, 5)) << "not moved";
        std::vector<std::shared_ptr<SelectedBlock>> added;
        // Only the first add clears. With two set and two added, the first add drops the old pair
        // and takes the mark away, the second joins it: 2 entries, where a missing clear would
        // give 4 and a repeated one 1.
        for (int i = 0; i < c.addsAfter; ++i) {
            added.push_back(selectedBlock(Rectangle(0, 0, 10, 10)));
            selection->addToSelection(added.back(), Point2D(200, 300));
        }
        EXPECT_EQ(selection->getSelected().size(), c.finalCount);
        if (c.addsAfter > 0) {
            EXPECT_FALSE(selection->isClearOnNextAdd());
            EXPECT_EQ(added.front()->getLocation(), Point2D(200, 300)) << "a new selection starts at the location";
            EXPECT_EQ(selection->getSelected().front().lock(), added.front());
        }
    }
}

// The pending clear runs before the component is looked at, so a null still empties the selection
// and uses up the mark.
TEST(SelectionTest, AnEmptyComponentAfterReplacingClearsAndAddsNothing) {
    auto selection = GwlSelection::create();
    auto kept = selectedBlock(Rectangle(0, 0, 10, 10));
    selection->setSelection({kept});
    selection->addToSelection(nullptr, Point2D(0, 0));
    EXPECT_TRUE(selection->getSelected().empty());
    EXPECT_FALSE(selection->isVisible());
    EXPECT_FALSE(selection->isClearOnNextAdd());
}

TEST(SelectionTest, BoundsCoverTheLivingSelectedComponents) {
    auto selection = GwlSelection::create();
    auto left = selectedBlock(Rectangle(0, 0, 10, 10));
    auto right = selectedBlock(Rectangle(20, 5, 10, 10));
    selection->setSelection({left, right});
    // The blocks span x from 0 to 30 and y from 0 to 15; the gap between them is included.
    EXPECT_EQ(selection->getBounds(), Rectangle(0, 0, 30, 15));
    left.reset();
    selection->updateBounds();
    EXPECT_EQ(selection->getBounds(), Rectangle(20, 5, 10, 10));
    EXPECT_EQ(selection->getSelected().size(), 2u) << "a destroyed entry stays until the next clear";
    right.reset();
    selection->updateBounds();
    // With no living component left the bounds become unset, not an empty rectangle at the origin.
    EXPECT_TRUE(isUnset(selection->getBounds()));
}

TEST(SelectionTest, ClearingEmptiesHidesAndPutsTheCursorBackButKeepsTheReplaceMark) {
    auto selection = GwlSelection::create();
    auto item = selectedBlock(Rectangle(0, 0, 10, 10));
    selection->setSelection({item});
    selection->clearSelection();
    EXPECT_TRUE(selection->getSelected().empty());
    EXPECT_FALSE(selection->isVisible());
    // Without the cursor's return, the next selection would be placed after components that are no
    // longer in it.
    EXPECT_EQ(selection->getFormatter()->getCursor(), Point2D(0, 0));
    EXPECT_TRUE(selection->isClearOnNextAdd());
    selection->add(item, Point2D(7, 7));  // the other name
    selection->clear();
    EXPECT_TRUE(selection->getSelected().empty());
}

TEST(SelectionTest, AGroupThatNeverCompletedDoesNotSwallowLaterComponents) {
    auto selection = GwlSelection::create();
    selection->getFormatter()->setGroupSize(3);  // a node with two pins was announced...
    auto node = selectedBlock(Rectangle(0, 0, 50, 50));
    selection->addToSelection(node, Point2D(100, 100));  // ...but only the node came
    // Clearing must also drop the two members still awaited. Otherwise the next block would be
    // taken for one of them and not be placed at its own location.
    selection->clearSelection();
    auto later = selectedBlock(Rectangle(0, 0, 20, 20));
    selection->addToSelection(later, Point2D(400, 300));
    EXPECT_EQ(later->getLocation(), Point2D(400, 300));
    EXPECT_EQ(selection->getFormatter()->getGroupSize(), 0u);
}

TEST(SelectionTest, AGroupAddedAfterReplacingKeepsItsShape) {
    // A band chose something; then a node and its pin are added as one group.
    auto selection = GwlSelection::create();
    // Nothing else owns this block, so it is gone after this statement, yet its entry still counts
    // until a clear. A size of 2 at the end, not 3, therefore shows that the clear took place.
    selection->setSelection({selectedBlock(Rectangle(0, 0, 10, 10))});
    auto node = selectedBlock(Rectangle(0, 0, 50, 50));
    auto pin = selectedBlock(Rectangle(10, -20, 10, 10));
    // Announced before the first add, which also performs the pending clear. That clear must leave
    // the group size alone, unlike an explicit clearSelection(), or the pin would be placed as a
    // separate component.
    selection->getFormatter()->setGroupSize(2);
    selection->addToSelection(node, Point2D(100, 100));
    selection->addToSelection(pin, unsetPoint);
    EXPECT_EQ(selection->getSelected().size(), 2u) << "the replaced member is gone";
    // Only the offset is compared: the pin began at (10, -20) from the node's corner and has to
    // move along with it.
    EXPECT_EQ(pin->getX() - node->getX(), 10.0) << "the pin stays where the node has it";
    EXPECT_EQ(pin->getY() - node->getY(), -20.0);
    EXPECT_EQ(selection->getFormatter()->getGroupSize(), 0u) << "the group completed";
}

}  // namespace
