// Where a newly added group of circuit components goes: whole inside the part of the circuit the
// view shows (the group's flags included, which stand above and beside their components), clear
// of what is there already. Where the shown part has no clear place, the view scrolls to the
// nearest free canvas and the group goes there: a group drawn behind older nodes would have its
// pins covered. Only where the whole canvas is full, the shown place that covers the least.
//
// What the placement keeps of a view's pane (each child's kind and place in a grid, followed
// through the pane's child events and the components' moves) lets an add look only at what lies
// near the places it tries.
//
// GUI thread. What is kept of a pane has a lock of its own, since a script's timer may move a
// component off that thread. Moving takes each component's lock.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {
class AComponent;
}

namespace gwl::gui::components {

class GwlCircuidView;
class GwlFlag;

namespace groupPlacement {

/// The distance kept from the shown area's edges and from other components.
constexpr double MARGIN = 12.0;

/// The top-left corner for a group of `size` inside `shown`, `margin` clear of its edges and of
/// every rectangle of `taken`, `kept` and `marks` (what takes no pointer: flags). Where no place
/// is clear, the one that first covers least of `kept` (the circuit's entry and exit must stay
/// within the pointer's reach), then has least of `taken` over the group's `vital` parts (its pins
/// and knobs, relative to the group's corner: the musician wires and turns them next), then covers
/// least of `taken` and `marks`; the first in reading order among equals. A group larger than
/// `shown` starts at its top-left corner.
tarsel::glint::Point2D findPlace(const tarsel::glint::Dimension& size, const tarsel::glint::Rectangle& shown,
                                 const std::vector<tarsel::glint::Rectangle>& taken,
                                 const std::vector<tarsel::glint::Rectangle>& kept = {},
                                 const std::vector<tarsel::glint::Rectangle>& vital = {},
                                 const std::vector<tarsel::glint::Rectangle>& marks = {}, double margin = MARGIN);

/// A free place on the canvas and where the view must show the circuit from to show it.
struct CanvasPlace {
    tarsel::glint::Point2D corner;        ///< the group's top-left corner
    tarsel::glint::Point2D viewPosition;  ///< the shown area's new top-left corner
};

/// The nearest place on `canvas` for a group of `size`, `margin` clear of every rectangle of
/// `obstacles` and of the canvas's edges: nearest by the scroll that makes `shown` show it whole,
/// `margin` inside its edges (none for a place inside already; then the first in reading order).
/// Places whose scroll keeps in sight every rectangle of `inSight` shown whole now (the circuit's
/// entry and exit: the musician wires the group to them next) come before all others. Equal
/// scrolls: the first in reading order. None where the canvas has no such place or the group
/// cannot be shown whole.
std::optional<CanvasPlace> findFreeCanvas(const tarsel::glint::Dimension& size, const tarsel::glint::Rectangle& shown,
                                          const tarsel::glint::Rectangle& canvas,
                                          const std::vector<tarsel::glint::Rectangle>& obstacles,
                                          const std::vector<tarsel::glint::Rectangle>& inSight = {},
                                          double margin = MARGIN);

/// The first flag that stands on `target` in the view (the one added first), or none. Looked up in
/// what the placement keeps of the view's pane, not by a walk of it.
std::shared_ptr<GwlFlag> firstFlagOn(const GwlCircuidView& view, const tarsel::glint::components::AComponent* target);

/// The area a group occupies: its members' bounds and those of the flags standing on them.
tarsel::glint::Rectangle extentOfSelection(const GwlCircuidView& view);

/// Moves the view's selected components (the group just added) so that they and their flags lie
/// whole inside what the view shows, clear of the other circuit components (wires aside),
/// scrolling the view to the nearest free canvas where the shown part has no room.
void placeSelectionInView(GwlCircuidView& view);

}  // namespace groupPlacement
}  // namespace gwl::gui::components
