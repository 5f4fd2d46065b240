/*
 * Places a container's visible children in rows, and measures them as one unwrapped row for the
 * size queries. Layout and both queries hold the container's lock while they walk the children.
 * Layout gathers children until the next one does not fit, then hands that index range to
 * moveComponents, whose returned height decides where the next row starts. Ascents and descents
 * pass between the two in vectors indexed by child position, so hidden children keep unused slots.
 */
#include "tarsel/glint/components/FlowLayout.h"

#include <algorithm>
#include <cmath>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/ToString.h"

namespace tarsel::glint::components {

using tarsel::com::lockTimeouts::thirtySeconds;

std::shared_ptr<FlowLayout> FlowLayout::create(int alignment, int hgap, int vgap) {
    auto layout = std::make_shared<FlowLayout>(alignment, static_cast<double>(hgap), static_cast<double>(vgap));
    layout->setSelf(layout);
    return layout;
}

FlowLayout::FlowLayout(int alignment, Coordinate hgap_, Coordinate vgap_)
    : align(alignment), hgap(hgap_), vgap(vgap_) {}

FlowLayout::~FlowLayout() = default;

Dimension FlowLayout::layoutSize(const std::shared_ptr<AContainer>& container, bool preferred) {
    double width = 0;
    double height = 0;
    double maxAscent = 0;
    double maxDescent = 0;
    bool firstVisible = true;
    const std::size_t n = container->getComponentCount();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<AComponent> child = container->getComponent(i);
        if (!child || !child->isVisible()) continue;
        const Dimension d = preferred ? child->getPreferredSize() : child->getMinimumSize();
        height = std::max(height, d.height);
        // The flag decides on the gap, not the index, so a hidden or null first child adds no
        // leading gap.
        if (!firstVisible) width += hgap;
        firstVisible = false;
        width += d.width;
        if (alignOnBaseline) {
            const double b = child->getBaseline(d.width, d.height);
            if (b >= 0) {
                maxAscent = std::max(maxAscent, b);
                // The descent below the baseline is the child's own: the running row height
                // would count a taller earlier child's height against this child's baseline.
                maxDescent = std::max(maxDescent, d.height - b);
            }
        }
    }
    // Ascent and descent can peak in different children: 15 + 5 beside 8 + 12 needs 15 + 12 = 27,
    // though both are 20 high. The plain height still wins when a child without a baseline is
    // taller.
    if (alignOnBaseline) height = std::max(maxAscent + maxDescent, height);
    const Rectangle insets = container->getInsets();
    const double left = insets.x;
    const double top = insets.y;
    const double right = insets.x + insets.width;
    const double bottom = insets.y + insets.height;
    width += left + right + 2 * hgap;
    height += top + bottom + 2 * vgap;
    return {width, height};
}

Dimension FlowLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    TARSEL_TIMED_LOCK(guard, container->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    return layoutSize(container, true);
}

Dimension FlowLayout::minimumLayoutSize(std::shared_ptr<AContainer> container) {
    TARSEL_TIMED_LOCK(guard, container->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    return layoutSize(container, false);
}

void FlowLayout::layoutContainer(std::shared_ptr<AContainer> container) {
    TARSEL_TIMED_LOCK(guard, container->getLock(), thirtySeconds, tarsel::com::LockFailure::InHouse);
    const Rectangle insets = container->getInsets();
    const double left = insets.x;
    const double right = insets.x + insets.width;
    // Room for a row between the insets, less one hgap at either end. At width 100, hgap 5 and
    // zero insets this is 90: of three children 40 wide, two take 85, the third would reach 125
    // and wraps, and 5 is left over for the alignment.
    const double maxWidth = container->getWidth() - (left + right + 2 * hgap);
    double y = insets.y + vgap;
    double x = 0;
    double rowHeight = 0;
    int rowStart = 0;
    const int n = static_cast<int>(container->getComponentCount());
    std::vector<int> ascents;
    std::vector<int> descents;
    if (alignOnBaseline) {
        ascents.assign(static_cast<std::size_t>(n), 0);
        descents.assign(static_cast<std::size_t>(n), 0);
    }
    for (int i = 0; i < n; ++i) {
        std::shared_ptr<AComponent> child = container->getComponent(static_cast<std::size_t>(i));
        if (!child || !child->isVisible()) continue;
        const Dimension d = child->getPreferredSize();
        // Sized before the row is placed, because moveComponents reads width and height back from
        // the child to step and centre.
        child->setSize(d);
        if (alignOnBaseline) {
            const int a = static_cast<int>(static_cast<double>(child->getBaseline(d.width, d.height)));
            if (a < 0) {
                // -1 marks a child without a baseline; 0 is a real ascent and cannot serve as the
                // mark.
                ascents[static_cast<std::size_t>(i)] = -1;
            } else {
                ascents[static_cast<std::size_t>(i)] = a;
                descents[static_cast<std::size_t>(i)] = static_cast<int>(d.height - a);
            }
        }
        // While x is 0 a child is accepted at any width, and a wrapped child opens its row below
        // without a test, so an overwide child neither leaves an empty row nor wraps twice.
        if (x == 0 || x + d.width <= maxWidth) {
            if (x > 0) x += hgap;
            x += d.width;
            rowHeight = std::max(rowHeight, d.height);
        } else {
            const int h = moveComponents(container, left + hgap, y, maxWidth - x, rowHeight, rowStart, i, true,
                                         alignOnBaseline, &ascents, &descents);
            x = d.width;
            y += vgap + h;
            rowHeight = d.height;
            rowStart = i;
        }
    }
    // The loop places a row when a later child overflows it, so the last row is still waiting
    // here. With no children the range is empty and nothing moves.
    moveComponents(container, left + hgap, y, maxWidth - x, rowHeight, rowStart, n, true, alignOnBaseline, &ascents,
                   &descents);
}

int FlowLayout::moveComponents(std::shared_ptr<AContainer> container, Coordinate x_, Coordinate y_, Coordinate width,
                               Coordinate height_, int first, int end, bool leftToRight, bool useBaseline,
                               std::vector<int>* ascents, std::vector<int>* descents) {
    double x = x_;
    double height = height_;
    if (align == CENTER)
        x += width * 0.5;
    else if (align == RIGHT)
        x += width;
    double maxAscent = 0;
    int maxDescent = 0;
    double baselineOffset = 0;
    if (useBaseline) {
        double otherHeight = 0;
        for (int i = first; i < end; ++i) {
            std::shared_ptr<AComponent> child = container->getComponent(static_cast<std::size_t>(i));
            if (!child || !child->isVisible()) continue;
            const std::size_t k = static_cast<std::size_t>(i);
            if ((*ascents)[k] >= 0) {
                maxAscent = std::max(maxAscent, static_cast<double>((*ascents)[k]));
                maxDescent = std::max(maxDescent, (*descents)[k]);
            } else {
                otherHeight = std::max<double>(otherHeight, child->getHeight());
            }
        }
        // The height passed in is replaced. Ascents 12 and 8 with descents 4 and 6 need 18; beside
        // a child 24 high without a baseline the row becomes 24 and the offset 3, so the two start
        // at y + 3 and y + 7 and share a baseline at y + 15.
        height = otherHeight > maxAscent + maxDescent ? otherHeight : maxAscent + maxDescent;
        baselineOffset = (height - maxAscent - maxDescent) * 0.5;
    }
    for (int i = first; i < end; ++i) {
        std::shared_ptr<AComponent> child = container->getComponent(static_cast<std::size_t>(i));
        if (!child || !child->isVisible()) continue;
        const std::size_t k = static_cast<std::size_t>(i);
        double cy;
        if (useBaseline && (*ascents)[k] >= 0)
            cy = y_ + baselineOffset + maxAscent - (*ascents)[k];
        else
            cy = y_ + (height - child->getHeight()) * 0.5;
        // The position is rounded down but x keeps its fraction, so rounding does not add up along
        // the row. Right to left mirrors the same x from the container's right edge.
        if (leftToRight)
            child->setLocation(std::floor(x), std::floor(cy));
        else
            child->setLocation(std::floor(container->getWidth() - x - child->getWidth()), std::floor(cy));
        x += child->getWidth() + hgap;
    }
    return static_cast<int>(height);
}

int FlowLayout::getAlignment() const { return align; }
// The setters just store the value; children stay where they are until layoutContainer runs again.
void FlowLayout::setAlignment(int alignment) { align = alignment; }
Coordinate FlowLayout::getHgap() const { return hgap; }
void FlowLayout::setHgap(Coordinate gap) { hgap = gap; }
Coordinate FlowLayout::getVgap() const { return vgap; }
void FlowLayout::setVgap(Coordinate gap) { vgap = gap; }
void FlowLayout::setAlignOnBaseline(bool on) { alignOnBaseline = on; }
bool FlowLayout::getAlignOnBaseline() const { return alignOnBaseline; }

// An alignment outside the three known values leaves the align part out.
std::string FlowLayout::toString() const {
    std::string text = "FlowLayout [hgap=" + components::toString(hgap) + ",vgap=" + components::toString(vgap);
    if (align == LEFT)
        text += ",align=left";
    else if (align == CENTER)
        text += ",align=center";
    else if (align == RIGHT)
        text += ",align=right";
    return text + "]";
}

}  // namespace tarsel::glint::components
