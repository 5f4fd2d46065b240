// ctest-label: subsystem-19
// Where a new group goes in the shown part of the circuit: the first clear place in reading order,
// a margin from the edges and from what is there; in a full view the place covering least; and
// never over the circuit's entry or exit while any place leaves them free, nor with the group's
// own pins under something while some place leaves them free. Where the shown part has no clear
// place: the nearest free canvas and the least scroll that shows it, the way that keeps the entry
// and exit in sight first. In a view, the group goes where the same search over every component
// as it stands now puts it, whatever was added, moved, hidden or removed since the last add.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/components/GroupPlacement.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/components/Viewport.h"

namespace {

using gwl::gui::components::groupPlacement::CanvasPlace;
using gwl::gui::components::groupPlacement::findFreeCanvas;
using gwl::gui::components::groupPlacement::findPlace;
using gwl::gui::components::groupPlacement::placeSelectionInView;
namespace gc = gwl::gui::components;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;

struct PlaceCase {
    std::string what;
    Dimension size;
    std::vector<Rectangle> taken;
    std::vector<Rectangle> kept;
    std::vector<Rectangle> vital;  // relative to the group's corner
    Point2D expected;
};

TEST(GroupPlacement, TheFirstClearPlaceOrTheLeastCoveredAndNeverOverTheEntryOrExitWhileItCanBeHelped) {
    // 400 × 300 shown from (1000, 2000), a margin of 12: candidates 16 apart from (1012, 2012).
    const Rectangle shown(1000, 2000, 400, 300);
    const Rectangle whole(1000, 2000, 400, 300);
    const std::vector<PlaceCase> cases = {
        {"an empty view: its corner, a margin in", {100, 80}, {}, {}, {}, {1012, 2012}},
        {"past a node at the corner, in the same row", {100, 80}, {{1000, 2000, 150, 100}}, {}, {}, {1172, 2012}},
        {"a row down when the first row is taken", {100, 80}, {{1000, 2000, 400, 100}}, {}, {}, {1012, 2124}},
        {"a full view: the first place of the least cover", {100, 80}, {whole}, {}, {}, {1012, 2012}},
        {"a full view with the entry at the corner: beside the entry",
         {100, 80},
         {whole},
         {{1000, 2000, 40, 40}},
         {},
         {1060, 2012}},
        // Without the exit's weight the least cover would be a row further down, over the exit.
        {"clear of the exit even where that covers more of the rest",
         {100, 80},
         {{1000, 2000, 400, 100}},
         {{1000, 2150, 400, 150}},
         {},
         {1012, 2044}},
        {"the entry covering everything: the least cover still", {100, 80}, {}, {whole}, {}, {1012, 2012}},
        // A view full of nodes but for a gap at x 1088..1152 (their margins count for no pin): the
        // group's pin at its corner goes into the gap; earlier places cover no more of the rest.
        {"the group's pin in the gap of a full view",
         {100, 80},
         {{1000, 2000, 88, 300}, {1152, 2000, 248, 300}},
         {},
         {{0, 0, 16, 16}},
         {1092, 2012}},
        {"a group larger than the view: the corner", {500, 400}, {{1000, 2000, 40, 40}}, {}, {}, {1012, 2012}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Point2D at = findPlace(c.size, shown, c.taken, c.kept, c.vital);
        EXPECT_EQ(at, c.expected);
        // Whatever was found lies inside the shown area where the group fits in it.
        if (c.size.width < shown.width && c.size.height < shown.height) {
            EXPECT_GE(at.x(), shown.x);
            EXPECT_GE(at.y(), shown.y);
            EXPECT_LE(at.x() + c.size.width, shown.x + shown.width);
            EXPECT_LE(at.y() + c.size.height, shown.y + shown.height);
        }
    }
}

struct FreeCanvasCase {
    std::string what;
    Rectangle shown;
    Rectangle canvas;
    Dimension size;
    std::vector<Rectangle> obstacles;
    std::vector<Rectangle> inSight;
    std::optional<CanvasPlace> expected;
};

bool within(const Rectangle& inner, const Rectangle& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(GroupPlacement, AFullViewScrollsTheLeastWayToFreeCanvasKeepingTheEntryAndExitInSight) {
    // Candidates 16 apart from the shown area's corner and a margin of 12, as in the view.
    const Rectangle shown(1000, 2000, 400, 300);
    const Rectangle canvas(0, 0, 10000, 10000);
    const Dimension group(100, 80);
    const Rectangle entry(1180, 2000, 40, 40);
    const std::vector<FreeCanvasCase> cases = {
        {"an empty view: the corner, no scroll", shown, canvas, group, {}, {}, CanvasPlace{{1012, 2012}, {1000, 2000}}},
        // Below needs 108 (2316 + 80 + 12 - 2300), above 112, beside 124 and 128.
        {"a full view: the least scroll, down",
         shown,
         canvas,
         group,
         {shown},
         {},
         CanvasPlace{{1012, 2316}, {1000, 2108}}},
        {"a full view with the entry at its top: up, where the entry stays in sight",
         shown,
         canvas,
         group,
         {shown, entry},
         {entry},
         CanvasPlace{{1012, 1900}, {1000, 1888}}},
        {"the entry out of sight already: the least scroll again",
         shown,
         canvas,
         group,
         {shown},
         {{5000, 5000, 40, 40}},
         CanvasPlace{{1012, 2316}, {1000, 2108}}},
        {"a gap at the edge too narrow: a scroll of 28 shows it",
         shown,
         canvas,
         group,
         {{1000, 2000, 300, 300}},
         {},
         CanvasPlace{{1316, 2012}, {1028, 2000}}},
        {"the view at the canvas's corner: only inwards",
         {0, 0, 400, 300},
         canvas,
         group,
         {{0, 0, 400, 300}},
         {},
         CanvasPlace{{12, 316}, {0, 108}}},
        {"free canvas far beyond the crowd",
         shown,
         canvas,
         group,
         {{0, 0, 4000, 10000}},
         {},
         CanvasPlace{{4020, 2012}, {3732, 2000}}},
        {"a full canvas: none",
         {300, 300, 400, 300},
         {0, 0, 1000, 1000},
         group,
         {{0, 0, 1000, 1000}},
         {},
         std::nullopt},
        {"a group larger than the view: none", shown, canvas, {500, 400}, {}, {}, std::nullopt},
    };
    for (const FreeCanvasCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CanvasPlace> found = findFreeCanvas(c.size, c.shown, c.canvas, c.obstacles, c.inSight);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->corner, c.expected->corner);
        EXPECT_EQ(found->viewPosition, c.expected->viewPosition);
        // Whole inside what the view then shows, a margin in, and clear of every obstacle.
        const Rectangle then(found->viewPosition.x(), found->viewPosition.y(), c.shown.width, c.shown.height);
        const Rectangle place(found->corner.x(), found->corner.y(), c.size.width, c.size.height);
        EXPECT_TRUE(within(Rectangle(place.x - 12, place.y - 12, place.width + 24, place.height + 24), then));
        for (const Rectangle& o : c.obstacles)
            EXPECT_FALSE(place.x < o.x + o.width + 12 && o.x < place.x + place.width + 12 &&
                         place.y < o.y + o.height + 12 && o.y < place.y + place.height + 12)
                << o;
    }
}

/// A circuit component of the placement's tests.
struct Piece : gc::GwlComponent {};

std::shared_ptr<Piece> piece(const Rectangle& bounds) {
    auto made = tarsel::glint::components::AComponent::create<Piece>();
    made->setBounds(bounds);
    return made;
}

/// What stands in the group's way, read from every child of the pane as it is now: the visible
/// circuit components but wires and the group, a flag where it stands on its target.
std::vector<Rectangle> obstaclesNow(const gc::GwlCircuidView& view, const std::shared_ptr<Piece>& group) {
    std::vector<Rectangle> found;
    for (const auto& reference : view.getContentPane()->getComponents()) {
        const auto child = std::dynamic_pointer_cast<gc::GwlComponent>(reference.lock());
        if (!child || !child->isVisible() || child == group || std::dynamic_pointer_cast<gc::GwlConnection>(child))
            continue;
        const auto flag = std::dynamic_pointer_cast<gc::GwlFlag>(child);
        if (!flag) {
            found.push_back(child->getBounds());
        } else if (const auto target = flag->getTarget(); target && target != group) {
            const Rectangle& t = target->getBounds();
            found.emplace_back(t.x + t.width * 0.5, t.y + t.height * 0.5 - flag->getHeight(), flag->getWidth(),
                               flag->getHeight());
        }
    }
    return found;
}

struct StepCase {
    std::string what;
    std::function<void()> change;
};

TEST(GroupPlacement, InAViewTheGroupGoesWhereTheSearchOverEverythingAsItStandsPutsIt) {
    gwl::gui::testkit::CircuitViewRig rig;
    const auto view = rig.makeView();
    view->setBounds(0, 0, 400, 300);
    view->validate();
    const auto viewport = view->getViewport();
    ASSERT_GT(viewport->getViewRect().width, 0.0);
    const Rectangle start = viewport->getViewRect();
    const auto group = piece({0, 0, 100, 80});
    view->addComponent(group, 4.0f, false);
    const auto near = piece({start.x, start.y, 150, 100});
    const auto other = piece({start.x + 200, start.y + 150, 60, 40});
    const auto knob = piece({start.x + 300, start.y + 250, 40, 40});
    const auto flag = gc::GwlFlag::create();
    flag->setSize(120, 30);
    flag->setTarget(knob);
    const std::vector<StepCase> steps = {
        {"an empty view", [] {}},
        {"a component added at the corner", [&] { view->addComponent(near, 4.0f, false); }},
        {"two more, one with a flag",
         [&] {
             view->addComponent(other, 4.0f, false);
             view->addComponent(knob, 3.0f, false);
             view->addComponent(flag, 1.0f, false);
         }},
        {"the corner's component moved onto the group's place", [&] { near->setLocation(start.x + 12, start.y + 12); }},
        {"the flag's target moved, and the flag with it, into the corner",
         [&] { knob->setLocation(start.x - 40, start.y + 40); }},
        {"the flag grown", [&] { flag->setSize(300, 60); }},
        {"a component hidden", [&] { near->setVisible(false); }},
        {"a component removed, its place free again",
         [&] {
             near->setVisible(true);
             view->remove(near);
         }},
        {"the flag on another target", [&] { flag->setTarget(other); }},
        {"a crowd over the whole shown part",
         [&] {
             view->addComponent(piece({start.x, start.y, start.width, start.height}), 4.0f, false);
         }},
    };
    for (const StepCase& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The group back where it was added, selected alone, as an add leaves it.
        group->setLocation(start.x + 150, start.y + 100);
        view->getSelection()->setSelection({group});
        const Rectangle shown = viewport->getViewRect();
        const Dimension canvas = view->getContentPane()->getSize();
        const auto expected = findFreeCanvas(Dimension(100, 80), shown, Rectangle(0, 0, canvas.width, canvas.height),
                                             obstaclesNow(*view, group));
        ASSERT_TRUE(expected);
        placeSelectionInView(*view);
        EXPECT_EQ(group->getLocation(), expected->corner);
        EXPECT_EQ(viewport->getViewPosition(), expected->viewPosition);
        viewport->setViewPosition(Point2D(start.x, start.y));
    }
}

}  // namespace
