#include "gui/components/GroupPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <tuple>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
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

Point2D findPlace(const Dimension& size, const Rectangle& shown, const std::vector<Rectangle>& taken,
                  const std::vector<Rectangle>& kept, const std::vector<Rectangle>& vital,
                  const std::vector<Rectangle>& marks, double margin) {
    const std::vector<double> xs = positions(shown.x + margin, shown.x + shown.width - margin, size.width);
    const std::vector<double> ys = positions(shown.y + margin, shown.y + shown.height - margin, size.height);
    // Only what could meet a candidate counts.
    const Rectangle reach(shown.x - margin, shown.y - margin, shown.width + 2 * margin + size.width,
                          shown.height + 2 * margin + size.height);
    const auto nearOnes = [&](const std::vector<Rectangle>& rectangles) {
        std::vector<Rectangle> found;
        for (const Rectangle& r : rectangles) {
            if (!isFiniteRectangle(r) || r.width <= 0 || r.height <= 0) continue;
            const Rectangle around(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
            if (overlap(around, reach) > 0) found.push_back(around);
        }
        return found;
    };
    std::vector<Rectangle> nearTaken = nearOnes(taken);
    const std::vector<Rectangle> nearKept = nearOnes(kept);
    // What takes the pointer from a vital part: the components themselves, margins aside.
    std::vector<Rectangle> solid;
    for (const Rectangle& r : taken)
        if (isFiniteRectangle(r) && overlap(r, reach) > 0) solid.push_back(r);
    for (const Rectangle& r : nearOnes(marks)) nearTaken.push_back(r);
    // What the rectangles cover of the place; counting stops once it is more than `enough`.
    const auto coveredBy = [](const Rectangle& place, const std::vector<Rectangle>& those, double enough) {
        double covered = 0.0;
        for (const Rectangle& r : those) {
            covered += overlap(place, r);
            if (covered > enough) break;
        }
        return covered;
    };
    // A place's cost, compared in this order: what it covers of the kept rectangles, what covers
    // the group's vital parts there, what it covers of the rest.
    constexpr double none = std::numeric_limits<double>::infinity();
    std::array<double, 3> least{none, none, none};
    Point2D best(xs.front(), ys.front());
    for (const double y : ys)
        for (const double x : xs) {
            const Rectangle place(x, y, size.width, size.height);
            std::array<double, 3> cost{};
            bool worse = false, better = false;
            for (std::size_t tier = 0; tier < cost.size() && !worse && !better; ++tier) {
                const double enough = least[tier];
                if (tier == 0) {
                    cost[0] = coveredBy(place, nearKept, enough);
                } else if (tier == 1) {
                    for (const Rectangle& part : vital) {
                        const Rectangle at(x + part.x, y + part.y, part.width, part.height);
                        cost[1] += coveredBy(at, solid, enough - cost[1]);
                        if (cost[1] > enough) break;
                    }
                } else {
                    cost[2] = coveredBy(place, nearTaken, enough);
                }
                worse = cost[tier] > least[tier];
                better = cost[tier] < least[tier];
            }
            if (worse || !better) continue;
            // The later tiers of a better place are counted in full: they are the new bounds.
            for (std::size_t tier = 1; tier < cost.size(); ++tier) {
                if (tier == 1) {
                    cost[1] = 0.0;
                    for (const Rectangle& part : vital)
                        cost[1] += coveredBy(Rectangle(x + part.x, y + part.y, part.width, part.height), solid, none);
                } else {
                    cost[2] = coveredBy(place, nearTaken, none);
                }
            }
            if (cost == std::array<double, 3>{}) return Point2D(x, y);
            least = cost;
            best = Point2D(x, y);
        }
    return best;
}

std::optional<CanvasPlace> findFreeCanvas(const Dimension& size, const Rectangle& shown, const Rectangle& canvas,
                                          const std::vector<Rectangle>& obstacles,
                                          const std::vector<Rectangle>& inSight, double margin) {
    const double w = size.width, h = size.height;
    if (!(w >= 0 && h >= 0 && w + 2 * margin <= shown.width && h + 2 * margin <= shown.height)) return std::nullopt;
    // The corners that keep the group a margin inside the canvas.
    const double minX = canvas.x + margin, maxX = canvas.x + canvas.width - margin - w;
    const double minY = canvas.y + margin, maxY = canvas.y + canvas.height - margin - h;
    if (!(minX <= maxX && minY <= maxY)) return std::nullopt;
    std::vector<Rectangle> around;
    for (const Rectangle& r : obstacles)
        if (isFiniteRectangle(r) && r.width > 0 && r.height > 0)
            around.emplace_back(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
    const auto within = [](const Rectangle& inner, const Rectangle& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    };
    std::vector<Rectangle> sighted;
    for (const Rectangle& r : inSight)
        if (isFiniteRectangle(r) && within(r, shown)) sighted.push_back(r);
    // The scroll along one axis that shows [p, p + length] a margin inside [from, from + extent].
    const auto scrollAlong = [margin](double p, double length, double from, double extent) {
        if (p - margin < from) return p - margin - from;
        if (p + length + margin > from + extent) return p + length + margin - from - extent;
        return 0.0;
    };
    // No scroll that moves the view farther than this keeps anything of it in sight.
    const double sightBound = std::hypot(shown.width, shown.height);

    struct Candidate {
        double distance, y, x, dx, dy;
    };
    // The candidates along one axis within `reach` of the shown area: the grid of the shown
    // area's own candidates, the place flush with its far edge and the canvas's edges.
    const auto along = [](double first, double lo, double hi, double edgeLo, double edgeHi, double flush) {
        std::vector<double> found;
        const double from = std::max(lo, edgeLo), to = std::min(hi, edgeHi);
        if (from > to) return found;
        for (double k = std::ceil((from - first) / STEP); first + k * STEP <= to; ++k)
            found.push_back(first + k * STEP);
        for (const double p : {from, to, flush})
            if (p >= from && p <= to && std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
        return found;
    };
    std::optional<CanvasPlace> nearest;
    double lookedAt = -1.0;  // every candidate up to this distance has been looked at
    for (double reach = 4 * STEP;; reach *= 2) {
        const double x0 = shown.x + margin, y0 = shown.y + margin;
        const double xEnd = shown.x + shown.width - margin - w, yEnd = shown.y + shown.height - margin - h;
        const std::vector<double> xs = along(x0, x0 - reach, xEnd + reach, minX, maxX, xEnd);
        const std::vector<double> ys = along(y0, y0 - reach, yEnd + reach, minY, maxY, yEnd);
        std::vector<Candidate> candidates;
        for (const double y : ys)
            for (const double x : xs) {
                const double dx = scrollAlong(x, w, shown.x, shown.width);
                const double dy = scrollAlong(y, h, shown.y, shown.height);
                const double distance = std::hypot(dx, dy);
                if (distance > lookedAt && distance <= reach) candidates.push_back({distance, y, x, dx, dy});
            }
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return std::tie(a.distance, a.y, a.x) < std::tie(b.distance, b.y, b.x);
        });
        // Only what could meet a candidate of this round counts.
        const Rectangle region(x0 - reach, y0 - reach, xEnd - x0 + w + 2 * reach, yEnd - y0 + h + 2 * reach);
        std::vector<Rectangle> near;
        for (const Rectangle& r : around)
            if (overlap(r, region) > 0) near.push_back(r);
        for (const Candidate& c : candidates) {
            const Rectangle place(c.x, c.y, w, h);
            if (std::any_of(near.begin(), near.end(), [&](const Rectangle& r) { return overlap(place, r) > 0; }))
                continue;
            const CanvasPlace found{Point2D(c.x, c.y), Point2D(shown.x + c.dx, shown.y + c.dy)};
            const Rectangle then(shown.x + c.dx, shown.y + c.dy, shown.width, shown.height);
            if (std::all_of(sighted.begin(), sighted.end(), [&](const Rectangle& r) { return within(r, then); }))
                return found;
            if (!nearest) nearest = found;
        }
        lookedAt = reach;
        const bool wholeCanvas =
            x0 - reach <= minX && xEnd + reach >= maxX && y0 - reach <= minY && yEnd + reach >= maxY;
        if ((nearest && reach >= sightBound) || wholeCanvas) return nearest;
    }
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
    std::vector<Rectangle> vital;
    for (const auto& entry : selection->getSelected())
        if (const auto member = entry.lock()) {
            group.insert(member.get());
            if (std::dynamic_pointer_cast<GwlIO>(member) || std::dynamic_pointer_cast<GwlParameter>(member)) {
                const Rectangle& b = member->getBounds();
                vital.emplace_back(b.x - extent.x, b.y - extent.y, b.width, b.height);
            }
        }

    std::vector<Rectangle> taken, kept, marks;
    for (const auto& reference : view.getContentPane()->getComponents()) {
        const auto child = std::dynamic_pointer_cast<GwlComponent>(reference.lock());
        // Wires span wide rectangles of mostly empty canvas: a node may sit across one.
        if (!child || !child->isVisible() || group.count(child.get()) ||
            std::dynamic_pointer_cast<GwlConnection>(child))
            continue;
        if (const auto flag = std::dynamic_pointer_cast<GwlFlag>(child)) {
            if (!group.count(flag->getTarget().get())) marks.push_back(flagArea(*flag));
            continue;
        }
        if (std::dynamic_pointer_cast<GwlConcreteIO<ioTypes::Entry>>(child) ||
            std::dynamic_pointer_cast<GwlConcreteIO<ioTypes::Exit>>(child))
            kept.push_back(child->getBounds());
        else
            taken.push_back(child->getBounds());
    }

    Rectangle shown = viewport->getViewRect();
    const Dimension size(extent.width, extent.height);
    if (shown.width > 0 && shown.height > 0) {
        std::vector<Rectangle> obstacles = taken;
        obstacles.insert(obstacles.end(), kept.begin(), kept.end());
        obstacles.insert(obstacles.end(), marks.begin(), marks.end());
        const Dimension canvas = view.getContentPane()->getSize();
        if (const auto free =
                findFreeCanvas(size, shown, Rectangle(0, 0, canvas.width, canvas.height), obstacles, kept)) {
            if (free->viewPosition != Point2D(shown.x, shown.y)) viewport->setViewPosition(free->viewPosition);
            selection->moveMembersBy(Point2D(free->corner.x() - extent.x, free->corner.y() - extent.y));
            return;
        }
    } else {
        // A view never laid out shows nothing yet: the group goes just inside its corner.
        shown = Rectangle(shown.x, shown.y, extent.width + 2 * MARGIN, extent.height + 2 * MARGIN);
    }
    // The whole canvas is full (or the group larger than the view): the shown place that covers least.
    const Point2D corner = findPlace(size, shown, taken, kept, vital, marks);
    selection->moveMembersBy(Point2D(corner.x() - extent.x, corner.y() - extent.y));
}

}  // namespace gwl::gui::components::groupPlacement
