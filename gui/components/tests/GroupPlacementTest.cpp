// ctest-label: subsystem-19
// Where a new group goes in the shown part of the circuit: the first clear place in reading order,
// a margin from the edges and from what is there; in a full view the place covering least; and
// never over the circuit's entry or exit while any place leaves them free, nor with the group's
// own pins under something while some place leaves them free.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/components/GroupPlacement.h"

namespace {

using gwl::gui::components::groupPlacement::findPlace;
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

}  // namespace
