// A view that viewports and scroll panes size and scroll: it says how large a viewport should be
// to show it, whether it follows the viewport's width or height instead of its own, and how far
// one line and one page scroll. The lists implement it.
#pragma once

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/ScrollbarConstants.h"

namespace tarsel::glint::components {

class IScrollable {
public:
    virtual ~IScrollable() = default;

    /// The size a viewport should have to show the view as it wants to be seen.
    virtual Dimension getPreferredViewportSize() = 0;
    /// The distance of one page scroll; orientation ScrollbarConstants::VERTICAL or HORIZONTAL;
    /// direction 1 down or right, anything else up or left.
    virtual double getBlockIncrement(const Rectangle& visibleRect, int orientation, int direction) = 0;
    /// Whether the view should be as tall as its viewport.
    virtual bool tracksViewportHeight() = 0;
    /// Whether the view should be as wide as its viewport.
    virtual bool tracksViewportWidth() = 0;
    /// The distance of one line scroll.
    virtual double getUnitIncrement(const Rectangle& visibleRect, int orientation, int direction) = 0;

    // The same operations under their other names.
    Dimension getPreferredScrollableViewportSize() { return getPreferredViewportSize(); }
    double getScrollableBlockIncrement(const Rectangle& r, int orientation, int direction) {
        return getBlockIncrement(r, orientation, direction);
    }
    bool getScrollableTracksViewportHeight() { return tracksViewportHeight(); }
    bool getScrollableTracksViewportWidth() { return tracksViewportWidth(); }
    double getScrollableUnitIncrement(const Rectangle& r, int orientation, int direction) {
        return getUnitIncrement(r, orientation, direction);
    }
};

}  // namespace tarsel::glint::components
