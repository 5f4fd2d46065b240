/*
 * Lays the children of one fixed container out in a row or a column. ensureRequirements measures
 * the children into one requirement list per axis and derives a total for each; the size,
 * alignment and layout methods all work from these cached values. Adding or removing a child
 * empties the lists, and the next query fills them again. Each call that is handed a container
 * first checks that it is the layout's own target.
 */
#include "tarsel/glint/components/BoxLayout.h"

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::lockTimeouts::thirtySeconds;

namespace {

float alignmentOf(Coordinate value) { return static_cast<float>(static_cast<double>(value)); }

}  // namespace

std::shared_ptr<BoxLayout> BoxLayout::create(const std::shared_ptr<AContainer>& target, int axis) {
    return std::make_shared<BoxLayout>(target, axis);
}

BoxLayout::BoxLayout(const std::shared_ptr<AContainer>& target_, int axis_) : target(target_), axis(axis_) {
    // The values 0 to 3 are accepted; later code only asks whether effectiveAxis() is X_AXIS and
    // treats every other result as vertical.
    if (axis < 0 || axis > 3) TARSEL_THROW(IllegalArgumentException, "invalid axes");
}

BoxLayout::~BoxLayout() = default;

void BoxLayout::verifyTarget(const std::shared_ptr<AContainer>& container) const {
    // The test for an empty target is needed besides the comparison: once the target is gone, a
    // null container would compare equal to it.
    std::shared_ptr<AContainer> own = getTarget();
    if (!own || own != container) TARSEL_THROW(IllegalArgumentException, "BoxLayout can't be shared");
}

void BoxLayout::ensureRequirements() {
    // The count check notices added or removed children, but not a child that changed its size or
    // visibility; that needs invalidateLayout. With no children the lists stay empty, so the
    // totals are worked out anew on every call.
    std::shared_ptr<AContainer> container = getTarget();
    const std::size_t n = container ? container->getComponentCount() : 0;
    // A cache of another child count is stale even when nobody invalidated it.
    if (!xRequirements.empty() && !yRequirements.empty() && xRequirements.size() == n && yRequirements.size() == n)
        return;
    // Every child index gets an entry, and a null child keeps the default one, so that entry i
    // belongs to child i when layoutContainer hands out the bounds.
    xRequirements.assign(n, SpanRequirement());
    yRequirements.assign(n, SpanRequirement());
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<AComponent> child = container->getComponent(i);
        if (!child) continue;
        if (child->isVisible()) {
            const Dimension min = child->getMinimumSize();
            const Dimension pref = child->getPreferredSize();
            const Dimension max = child->getMaximumSize();
            const float ax = alignmentOf(child->getAlignmentX());
            const float ay = alignmentOf(child->getAlignmentY());
            xRequirements[i] =
                SpanRequirement(toSpanLength(min.width), toSpanLength(pref.width), toSpanLength(max.width), ax);
            yRequirements[i] =
                SpanRequirement(toSpanLength(min.height), toSpanLength(pref.height), toSpanLength(max.height), ay);
        } else {
            // A hidden child asks for no space but keeps its entry; leaving it out would shift the
            // entries of the children after it.
            const float ax = alignmentOf(child->getAlignmentX());
            const float ay = alignmentOf(child->getAlignmentY());
            xRequirements[i] = SpanRequirement(0, 0, 0, ax);
            yRequirements[i] = SpanRequirement(0, 0, 0, ay);
        }
    }
    // layoutContainer chooses between tiling and aligning with the same test, so the two places
    // must change together.
    if (effectiveAxis() == X_AXIS) {
        xTotal = tiledRequirement(xRequirements);
        yTotal = alignedRequirement(yRequirements);
    } else {
        xTotal = alignedRequirement(xRequirements);
        yTotal = tiledRequirement(yRequirements);
    }
}

void BoxLayout::addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr) {
    // The parent goes through verifyTarget, so the child must already have the target as its
    // parent here, and must still have it in removeLayoutComponent; otherwise the call throws.
    if (std::shared_ptr<AComponent> child = component.lock()) invalidateLayout(child->getParent());
}

void BoxLayout::removeLayoutComponent(std::shared_ptr<AComponent> component) {
    if (component) invalidateLayout(component->getParent());
}

void BoxLayout::invalidateLayout(std::shared_ptr<AContainer> container) {
    verifyTarget(container);
    // Empty lists are the mark of a stale cache. The totals keep their old values until
    // ensureRequirements runs, so they may be read only after it.
    xRequirements.clear();
    yRequirements.clear();
}

void BoxLayout::layoutContainer(std::shared_ptr<AContainer> container) {
    verifyTarget(container);
    const std::size_t n = container->getComponentCount();
    std::vector<std::int32_t> xOffsets(n, 0), xSpans(n, 0), yOffsets(n, 0), ySpans(n, 0);
    const Dimension size = container->getSize();
    const Rectangle insets = container->getInsets();
    const double left = insets.x;
    const double top = insets.y;
    // These two are the widths of the right and bottom insets, not positions: with insets x 2 and
    // width 3, a container 100 wide leaves 100 - (2 + 5) = 93 for the children.
    const double right = insets.x + insets.width;
    const double bottom = insets.y + insets.height;
    const std::int32_t width = toSpanLength(size.width - (left + right));
    const std::int32_t height = toSpanLength(size.height - (top + bottom));
    {
        // The lock covers the cache only. The results go to local vectors, and the children are
        // moved after its release, so whatever a setBounds call sets off does not run under this
        // lock.
        TARSEL_TIMED_LOCK(guard, lock, thirtySeconds, tarsel::com::LockFailure::InHouse);
        ensureRequirements();
        if (effectiveAxis() == X_AXIS) {
            tilePositions(width, xRequirements, xOffsets, xSpans);
            alignPositions(height, yTotal, yRequirements, yOffsets, ySpans);
        } else {
            alignPositions(width, xTotal, xRequirements, xOffsets, xSpans);
            tilePositions(height, yRequirements, yOffsets, ySpans);
        }
    }
    const std::int32_t leftInset = toSpanLength(left);
    const std::int32_t topInset = toSpanLength(top);
    for (std::size_t i = 0; i < n && i < xOffsets.size(); ++i)
        if (std::shared_ptr<AComponent> child = container->getComponent(i))
            child->setBounds(saturatedAdd(leftInset, xOffsets[i]), saturatedAdd(topInset, yOffsets[i]), xSpans[i],
                             ySpans[i]);
}

Dimension BoxLayout::layoutSize(const std::shared_ptr<AContainer>& container, Size which) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    {
        TARSEL_TIMED_LOCK(guard, lock, thirtySeconds, tarsel::com::LockFailure::InHouse);
        verifyTarget(container);
        ensureRequirements();
        switch (which) {
            case Size::Minimum: w = xTotal.minimum, h = yTotal.minimum; break;
            case Size::Preferred: w = xTotal.preferred, h = yTotal.preferred; break;
            case Size::Maximum: w = xTotal.maximum, h = yTotal.maximum; break;
        }
    }
    // Reverses the subtraction in layoutContainer: with insets x 2 and width 3, a content width of
    // 93 gives 5 + 2 + 93 = 100. Maximum sizes can lie near the int32 limit, where a plain + could
    // overflow.
    const Rectangle insets = container->getInsets();
    const std::int32_t width =
        saturatedAdd(saturatedAdd(toSpanLength(insets.x + insets.width), toSpanLength(insets.x)), w);
    const std::int32_t height =
        saturatedAdd(saturatedAdd(toSpanLength(insets.y + insets.height), toSpanLength(insets.y)), h);
    return {static_cast<double>(width), static_cast<double>(height)};
}

Dimension BoxLayout::minimumLayoutSize(std::shared_ptr<AContainer> container) {
    return layoutSize(container, Size::Minimum);
}

Dimension BoxLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    return layoutSize(container, Size::Preferred);
}

Dimension BoxLayout::maximumLayoutSize(std::shared_ptr<AContainer> container) {
    return layoutSize(container, Size::Maximum);
}

Coordinate BoxLayout::getLayoutAlignmentX(std::shared_ptr<AContainer> container) {
    verifyTarget(container);
    // Needed before the total is read, because invalidateLayout leaves the old alignment in place.
    ensureRequirements();
    return static_cast<double>(xTotal.alignment);
}

Coordinate BoxLayout::getLayoutAlignmentY(std::shared_ptr<AContainer> container) {
    verifyTarget(container);
    ensureRequirements();
    return static_cast<double>(yTotal.alignment);
}

std::string BoxLayout::toString() const {
    // Unlike the layout calls, this accepts a target that is gone and does not throw.
    std::shared_ptr<AContainer> own = getTarget();
    return own ? "BoxLayout for " + static_cast<AComponent&>(*own).toString() : "BoxLayout for NULL";
}

}  // namespace tarsel::glint::components
