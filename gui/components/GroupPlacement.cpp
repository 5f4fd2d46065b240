#include "gui/components/GroupPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlSelection.h"
#include "tarsel/glint/components/Viewport.h"

namespace gwl::gui::components::groupPlacement {

using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;

namespace {

/// Candidate corners this far apart: fine enough to find gaps between nodes, coarse enough that a
/// full view costs little.
constexpr double STEP = 16.0;

bool isFiniteRectangle(const Rectangle& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

double overlap(const Rectangle& a, const Rectangle& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0;
}

Rectangle unite(const Rectangle& a, const Rectangle& b) {
    if (!isFiniteRectangle(a)) return b;
    if (!isFiniteRectangle(b)) return a;
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

/// Where a flag stands once its delegate placed it on its target: a flag not yet painted may still
/// lie where it was added.
Rectangle flagArea(const GwlFlag& flag) {
    const auto target = flag.getTarget();
    if (!target) return flag.getBounds();
    const Rectangle& r = target->getBounds();
    return Rectangle(r.x + r.width * 0.5, r.y + r.height * 0.5 - flag.getHeight(), flag.getWidth(), flag.getHeight());
}

/// The candidates along one axis: from `from` while a group of `length` fits before `to`.
std::vector<double> positions(double from, double to, double length) {
    std::vector<double> found{from};
    for (double p = from + STEP; p + length <= to; p += STEP) found.push_back(p);
    if (to - length > from && found.back() < to - length) found.push_back(to - length);
    return found;
}

}  // namespace

Point2D findPlace(const Dimension& size, const Rectangle& shown, const std::vector<Rectangle>& taken, double margin) {
    const std::vector<double> xs = positions(shown.x + margin, shown.x + shown.width - margin, size.width);
    const std::vector<double> ys = positions(shown.y + margin, shown.y + shown.height - margin, size.height);
    // Only what could meet a candidate counts.
    std::vector<Rectangle> near;
    const Rectangle reach(shown.x - margin, shown.y - margin, shown.width + 2 * margin + size.width,
                          shown.height + 2 * margin + size.height);
    for (const Rectangle& r : taken) {
        if (!isFiniteRectangle(r) || r.width <= 0 || r.height <= 0) continue;
        const Rectangle kept(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
        if (overlap(kept, reach) > 0) near.push_back(kept);
    }
    Point2D best(xs.front(), ys.front());
    double least = std::numeric_limits<double>::infinity();
    for (const double y : ys)
        for (const double x : xs) {
            const Rectangle place(x, y, size.width, size.height);
            double covered = 0.0;
            for (const Rectangle& r : near) {
                covered += overlap(place, r);
                if (covered >= least) break;
            }
            if (covered == 0.0) return Point2D(x, y);
            if (covered < least) {
                least = covered;
                best = Point2D(x, y);
            }
        }
    return best;
}

Rectangle extentOfSelection(const GwlCircuidView& view) {
    const auto selection = view.getSelection();
    Rectangle extent = Rectangle::unset();
    if (!selection) return extent;
    std::set<const AComponent*> members;
    for (const auto& entry : selection->getSelected())
        if (const auto member = entry.lock()) {
            members.insert(member.get());
            extent = unite(extent, member->getBounds());
        }
    for (const auto& reference : view.getContentPane()->getComponents())
        if (const auto flag = std::dynamic_pointer_cast<GwlFlag>(reference.lock()))
            if (flag->isVisible() && members.count(flag->getTarget().get())) extent = unite(extent, flagArea(*flag));
    return extent;
}

void placeSelectionInView(GwlCircuidView& view) {
    const auto selection = view.getSelection();
    const auto viewport = view.getViewport();
    if (!selection || !viewport) return;
    const Rectangle extent = extentOfSelection(view);
    if (!isFiniteRectangle(extent)) return;
    std::set<const AComponent*> group;
    for (const auto& entry : selection->getSelected())
        if (const auto member = entry.lock()) group.insert(member.get());

    std::vector<Rectangle> taken;
    for (const auto& reference : view.getContentPane()->getComponents()) {
        const auto child = std::dynamic_pointer_cast<GwlComponent>(reference.lock());
        // Wires span wide rectangles of mostly empty canvas: a node may sit across one.
        if (!child || !child->isVisible() || group.count(child.get()) ||
            std::dynamic_pointer_cast<GwlConnection>(child))
            continue;
        if (const auto flag = std::dynamic_pointer_cast<GwlFlag>(child)) {
            if (!group.count(flag->getTarget().get())) taken.push_back(flagArea(*flag));
            continue;
        }
        taken.push_back(child->getBounds());
    }

    Rectangle shown = viewport->getViewRect();
    // A view never laid out shows nothing yet: the group goes just inside its corner.
    if (!(shown.width > 0 && shown.height > 0))
        shown = Rectangle(shown.x, shown.y, extent.width + 2 * MARGIN, extent.height + 2 * MARGIN);
    const Point2D corner = findPlace(Dimension(extent.width, extent.height), shown, taken);
    selection->moveMembersBy(Point2D(corner.x() - extent.x, corner.y() - extent.y));
}

}  // namespace gwl::gui::components::groupPlacement
