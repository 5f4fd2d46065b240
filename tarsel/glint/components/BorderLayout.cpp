/*
 * Arranges up to five visible children in a container: bands above and below, columns between
 * them, and a centre that takes what is left. Adding a child records it in the slot that area()
 * finds for its constraint. Layout and size calculation both read the slots through getChild,
 * which settles which slot wins and drops hidden children. Nothing measured is cached, so each
 * pass asks the children again.
 */
#include "tarsel/glint/components/BorderLayout.h"

#include <algorithm>
#include <limits>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::lockTimeouts::thirtySeconds;

namespace {

/// The boxed constraint's value, or `fallback` when the box is empty or holds another type.
int constraintOf(const tarsel::com::ArbitraryPtr& box, int fallback) {
    // Only a box of exactly the Constraint type matches; a plain int in a box, even 1 for NORTH,
    // yields the fallback.
    if (auto* typed = dynamic_cast<tarsel::com::ConcreteType<BorderLayout::Constraint>*>(box.get()))
        return typed->value;
    return fallback;
}

bool holds(const ComponentRef& ref, const AComponent* component) { return ref.lock().get() == component; }

}  // namespace

std::shared_ptr<BorderLayout> BorderLayout::create() { return std::make_shared<BorderLayout>(0.0, 0.0); }

BorderLayout::BorderLayout(const Coordinate& hgap_, const Coordinate& vgap_) : hgap(hgap_), vgap(vgap_) {}

BorderLayout::~BorderLayout() = default;

// Returns the slot itself, so that adding can write through the pointer and lookup can read it;
// callers must turn the null of an unknown value into their own exception.
ComponentRef* BorderLayout::area(int constraint) {
    switch (constraint) {
        case NORTH: return &north;
        case SOUTH: return &south;
        case EAST: return &east;
        case WEST: return &west;
        case CENTER: return &center;
        case FIRST_LINE: return &firstLine;
        case LAST_LINE: return &lastLine;
        case FIRST_ITEM: return &firstItem;
        case LAST_ITEM: return &lastItem;
        default: return nullptr;
    }
}

void BorderLayout::addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints) {
    std::shared_ptr<AComponent> child = component.lock();
    if (!child) return;
    TARSEL_TIMED_LOCK(guard, child->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    // A slot is overwritten without a check: a second child added as NORTH replaces the first
    // here, and this layout then no longer positions the first one.
    ComponentRef* target = area(constraintOf(constraints, CENTER));
    if (!target) TARSEL_THROW(IllegalArgumentException, "cannot add to layout: unknown constraint.");
    *target = component;
}

void BorderLayout::removeLayoutComponent(std::shared_ptr<AComponent> component) {
    // An empty slot locks to null, so a null component would match it in holds() below.
    if (!component) return;
    TARSEL_TIMED_LOCK(guard, component->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    const AComponent* c = component.get();
    // The plain areas and the line and item areas are searched separately, so a child recorded as
    // both NORTH and FIRST_LINE leaves both slots.
    for (ComponentRef* ref : {&center, &north, &south, &east, &west})
        if (holds(*ref, c)) {
            *ref = ComponentRef();
            break;
        }
    for (ComponentRef* ref : {&firstLine, &lastLine, &firstItem, &lastItem})
        if (holds(*ref, c)) {
            *ref = ComponentRef();
            break;
        }
}

std::shared_ptr<AComponent> BorderLayout::getLayoutComponent(tarsel::com::ArbitraryPtr constraints) {
    // The fallback 0 is no Constraint, so a missing or foreign box ends in the exception here,
    // whereas addLayoutComponent falls back to CENTER.
    ComponentRef* source = area(constraintOf(constraints, 0));
    if (!source) TARSEL_THROW(IllegalArgumentException, "cannot get component: unknown constraint.");
    return source->lock();
}

std::shared_ptr<AComponent> BorderLayout::getChild(Constraint key) {
    std::shared_ptr<AComponent> child;
    switch (key) {
        case NORTH: child = firstLine.lock() ? firstLine.lock() : north.lock(); break;
        case SOUTH: child = lastLine.lock() ? lastLine.lock() : south.lock(); break;
        case EAST: child = lastItem.lock() ? lastItem.lock() : east.lock(); break;
        case WEST: child = firstItem.lock() ? firstItem.lock() : west.lock(); break;
        case CENTER: child = center.lock(); break;
        default: break;
    }
    // Visibility is tested after the choice between the two slots: a hidden first line child still
    // displaces the north child, and the band stays empty.
    if (child && !child->isVisible()) return nullptr;
    return child;
}

void BorderLayout::layoutContainer(std::shared_ptr<AContainer> container) {
    TARSEL_TIMED_LOCK(guard, container->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    const Rectangle insets = container->getInsets();
    const Rectangle bounds = container->getBounds();
    // The right inset is insets.x + insets.width and the bottom one is formed alike. With x 2,
    // width 3 and a container 100 wide, left is 2 and right is 95. Positions are relative to the
    // container, so its own x and y play no part.
    double top = insets.y;
    double bottom = bounds.height - (insets.y + insets.height);
    double left = insets.x;
    double right = bounds.width - (insets.x + insets.width);
    if (std::shared_ptr<AComponent> c = getChild(NORTH)) {
        // The child gets its final width before it is asked for its preferred height, because that
        // height may depend on the width, as with wrapped text. The columns below do the same with
        // the height first.
        c->setSize(right - left, c->getHeight());
        const Dimension d = c->getPreferredSize();
        c->setBounds(left, top, right - left, d.height);
        top += d.height + vgap;
    }
    if (std::shared_ptr<AComponent> c = getChild(SOUTH)) {
        c->setSize(right - left, c->getHeight());
        const Dimension d = c->getPreferredSize();
        c->setBounds(left, bottom - d.height, right - left, d.height);
        bottom -= d.height + vgap;
    }
    // The columns come after the bands because they fill only the height the bands left. In a
    // container of 100 by 80 without insets, with gaps of 5, a north child 20 high moves top to
    // 25; a west child 30 wide then gets (0, 25, 30, 55), and the centre gets (35, 25, 65, 55).
    if (std::shared_ptr<AComponent> c = getChild(EAST)) {
        c->setSize(c->getWidth(), bottom - top);
        const Dimension d = c->getPreferredSize();
        c->setBounds(right - d.width, top, d.width, bottom - top);
        right -= d.width + hgap;
    }
    if (std::shared_ptr<AComponent> c = getChild(WEST)) {
        c->setSize(c->getWidth(), bottom - top);
        const Dimension d = c->getPreferredSize();
        c->setBounds(left, top, d.width, bottom - top);
        left += d.width + hgap;
    }
    if (std::shared_ptr<AComponent> c = getChild(CENTER)) c->setBounds(left, top, right - left, bottom - top);
}

Dimension BorderLayout::layoutSize(const std::shared_ptr<AContainer>& container, bool preferred) {
    TARSEL_TIMED_LOCK(guard, container->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    double width = 0;
    double height = 0;
    auto size = [preferred](const std::shared_ptr<AComponent>& c) {
        return preferred ? c->getPreferredSize() : c->getMinimumSize();
    };
    // The middle row is summed before the bands, since a band competes with the whole row's width
    // and adds to its height. With gaps of 5, west 30 by 40, centre 50 by 60 and north 90 by 20,
    // the row is 85 by 60 and the result 90 by 85, before insets.
    for (Constraint side : {EAST, WEST})
        if (std::shared_ptr<AComponent> c = getChild(side)) {
            const Dimension d = size(c);
            width += d.width + hgap;
            height = std::max(d.height, height);
        }
    if (std::shared_ptr<AComponent> c = getChild(CENTER)) {
        const Dimension d = size(c);
        width += d.width;
        height = std::max(d.height, height);
    }
    for (Constraint band : {NORTH, SOUTH})
        if (std::shared_ptr<AComponent> c = getChild(band)) {
            const Dimension d = size(c);
            width = std::max(d.width, width);
            height += d.height + vgap;
        }
    const Rectangle insets = container->getInsets();
    width += insets.x + (insets.x + insets.width);
    height += insets.y + (insets.y + insets.height);
    return {width, height};
}

Dimension BorderLayout::minimumLayoutSize(std::shared_ptr<AContainer> container) {
    return layoutSize(container, false);
}

Dimension BorderLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    return layoutSize(container, true);
}

Dimension BorderLayout::maximumLayoutSize(std::shared_ptr<AContainer>) {
    const double largest = std::numeric_limits<float>::max();
    return {largest, largest};
}

void BorderLayout::invalidateLayout(std::shared_ptr<AContainer>) {}

Coordinate BorderLayout::getLayoutAlignmentY(std::shared_ptr<AContainer>) { return 0.5; }

Coordinate BorderLayout::getLayoutAlignmentX(std::shared_ptr<AContainer>) { return 0.5; }

std::string BorderLayout::toString() const { return "BorderLayout"; }

}  // namespace tarsel::glint::components
