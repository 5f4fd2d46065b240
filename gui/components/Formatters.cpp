/*
 * Each component passed to format is either placed at the cursor at once or held until its group
 * is full, then moved with the group. Both paths leave the new cursor to the subclass's advance. A
 * group size counts for one group only, so it has to be set again before the next.
 */
#include "gui/components/Formatters.h"

#include <algorithm>

#include "tarsel/glint/components/AComponent.h"

namespace gwl::gui::components {

using tarsel::glint::Rectangle;

LineFormatter::~LineFormatter() = default;

void LineFormatter::setGroupSize(std::uint64_t n) {
    groupSize = static_cast<std::int32_t>(n);
    // A count that turns negative in the 32-bit cast reserves nothing, and format then places each
    // component singly.
    pending.reserve(static_cast<std::size_t>(std::max<std::int32_t>(groupSize, 0)));
}

std::uint64_t LineFormatter::getGroupSize() const { return static_cast<std::uint64_t>(groupSize); }

void LineFormatter::format(ComponentPtr component) {
    // Null components count towards the group too, so it still fills up; placeGroup skips them.
    if (static_cast<std::int64_t>(pending.size()) < groupSize) {
        pending.push_back(std::move(component));
        if (static_cast<std::int64_t>(pending.size()) == groupSize) placeGroup();
        return;
    }
    placeSingle(component);
}

void LineFormatter::reset() { cursor = Point2D(0.0, 0.0); }

IFormatter::Point2D LineFormatter::getCursor() const { return cursor; }

void LineFormatter::setCursor(const Point2D& p) { cursor = p; }

void LineFormatter::discardGroup() {
    groupSize = 0;
    pending.clear();
}

void LineFormatter::placeSingle(const ComponentPtr& component) {
    if (!component) return;
    component->setLocation(cursor);
    cursor = advance(cursor, component->getWidth() + gap, component->getHeight() + gap);
    component->redraw();
}

// Positions are taken as offsets from the cursor: with the cursor at x 100 and no gap, components
// spanning x 10 to 50 land at 110 to 150, and a sideways advance gives 150.
void LineFormatter::placeGroup() {
    // The smallest rectangle around the origin and every collected component.
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    for (const ComponentPtr& c : pending) {
        if (!c) continue;
        const Rectangle& b = c->getBounds();
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.width);
        bottom = std::max(bottom, b.y + b.height);
    }
    const Point2D at = cursor;
    cursor = advance(at, right - left + gap, bottom - top + gap);
    for (const ComponentPtr& c : pending) {
        if (!c) continue;
        c->setLocation(c->getX() + at.x(), c->getY() + at.y());
        c->redraw();
    }
    groupSize = 0;
    pending.clear();
}

IFormatter::Point2D VerticalFormatter::advance(const Point2D& from, double width, double /*height*/) const {
    return Point2D(from.x() + width, from.y());
}

IFormatter::Point2D HorizontalFormatter::advance(const Point2D& from, double /*width*/, double height) const {
    return Point2D(from.x(), from.y() + height);
}

}  // namespace gwl::gui::components
