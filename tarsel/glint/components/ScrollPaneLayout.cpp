/*
 * Places the parts of a scroll pane and works out its preferred and minimum sizes. The parts
 * arrive all at once through syncWithScrollPane or singly through addLayoutComponent, and the size
 * and layout methods refresh the policies from the pane before they use them. The actual placing
 * is done by a LayoutPass that lives for one call: its steps shrink one shared rectangle in a
 * fixed order, and the final positions are set once the bars are settled. The two size methods add
 * up the same parts without moving them.
 */
#include "tarsel/glint/components/ScrollPaneLayout.h"

#include <algorithm>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/components/IScrollable.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;

namespace {

// Four separate distances from the edges, easier to add up than the rectangle in which insets
// arrive.
struct Sides {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The far edges of the insets rectangle are the right and bottom insets, so x 2 with width 3 gives
// left 2 and right 5.
Sides sidesOf(const Rectangle& insets) {
    return {insets.x, insets.y, insets.x + insets.width, insets.y + insets.height};
}

// Lets preferredLayoutSize tell a size that is not known from a real size of 0 by 0.
bool isUnset(const Dimension& d) { return d == Dimension::unset(); }

bool uiFlag(const char* key) {
    // Starts as false, so the flag stays off if the lookup writes nothing.
    bool on = false;
    ui::UIManager::getInstance().getProperty(key, on);
    return on;
}

/// Whether a bar of this policy shows, for a view of `wanted` length in an extent of `shown`.
bool barNeeded(int policy, int always, int never, bool viewTracksViewport, double wanted, double shown) {
    // The two fixed policies are settled before any size is compared. Otherwise a view of 300 in
    // an extent of 200 needs a bar, one of exactly 200 does not, and a view that tracks the
    // viewport in this direction needs none at any size.
    if (policy == always) return true;
    if (policy == never) return false;
    return !viewTracksViewport && wanted > shown;
}

/// One layout of a scroll pane, worked out in steps: the headers, the viewport's border and the
/// bars each take their part of the space left for the viewport (`avail`), and a bar that shows or
/// hides changes the extent, so what the view needs of the other bar.
class LayoutPass {
public:
    using Bar = ScrollPane::Bar;

    // The parts are copied as shared pointers, so they stay alive for the whole pass even if the
    // layout's fields change meanwhile. The policies are copied too, so copyPolicies has to run
    // before the pass is made.
    LayoutPass(const ScrollPaneLayout& layout, ScrollPane& pane)
        : layout(layout),
          pane(pane),
          viewport(layout.getViewport()),
          vsb(layout.getVerticalScrollBar()),
          hsb(layout.getHorizontalScrollBar()),
          rowHead(layout.getRowHeader()),
          colHead(layout.getColumnHeader()),
          vsbPolicy(layout.getVerticalScrollBarPolicy()),
          hsbPolicy(layout.getHorizontalScrollBarPolicy()) {
        const Sides insets = sidesOf(pane.getInsets());
        // A pane of 200 by 100 with insets of 2 leaves 2, 2, 196, 96. If the insets are larger
        // than the pane, the width or height goes negative, which chooseBars tests for.
        avail = Rectangle(insets.left, insets.top, pane.getWidth() - (insets.left + insets.right),
                          pane.getHeight() - (insets.top + insets.bottom));
    }

    /// The column header takes its preferred height from the top, the row header its preferred
    /// width from the left.
    void takeHeaders() {
        // Only the top and height are known here. The x and width follow in
        // placeHeadersBarsAndCorners, because they depend on the bars.
        colHeadR = Rectangle(0, avail.y, 0, 0);
        if (colHead && colHead->isVisible()) {
            // The limit keeps a tall header from taking more than there is. From 2, 2, 196, 96 a
            // header of 20 leaves 2, 22, 196, 76.
            const double h = std::min(avail.height, colHead->getPreferredSize().height);
            colHeadR.height = h;
            avail.y += h;
            avail.height -= h;
        }
        rowHeadR = Rectangle(0, 0, 0, 0);
        if (rowHead && rowHead->isVisible()) {
            const double w = std::min(avail.width, rowHead->getPreferredSize().width);
            rowHeadR.width = w;
            avail.width -= w;
            // Has to be read before avail.x moves on, as the header sits where the free space used
            // to begin.
            rowHeadR.x = avail.x;
            avail.x += w;
        }
    }

    // Without a border vpb stays at zero, so later steps can add and subtract it unconditionally.
    // The border widths are taken off without a limit and may leave a negative size.
    void takeViewportBorder(const std::shared_ptr<AContainer>& container) {
        std::shared_ptr<IBorder> border = pane.getViewportBorder();
        if (!border) return;
        vpb = sidesOf(border->getBorderInsets(container));
        avail.x += vpb.left;
        avail.y += vpb.top;
        avail.width -= vpb.left + vpb.right;
        avail.height -= vpb.top + vpb.bottom;
    }

    /// Shows each bar by its policy and by whether the view fits the extent left beside the other.
    void chooseBars() {
        view = viewport ? viewport->getView() : nullptr;
        viewPrefSize = view ? view->getPreferredSize() : Dimension(0, 0);
        measureExtent();
        // Zero still counts as space; only a negative size is empty. Then both bars stay hidden,
        // even under the always policy, and the view is not asked about tracking.
        const bool isEmpty = avail.width < 0 || avail.height < 0;
        scrollable = isEmpty ? nullptr : dynamic_cast<IScrollable*>(view.get());
        const bool tracksW = scrollable && scrollable->tracksViewportWidth();
        const bool tracksH = scrollable && scrollable->tracksViewportHeight();

        // The bar begins at the outer edge of the border, which lies vpb.top above the viewport.
        // avail.y no longer changes from here on, so this value remains right.
        vsbR = Rectangle(0, avail.y - vpb.top, 0, 0);
        vsbNeeded = !isEmpty && barNeeded(vsbPolicy, ScrollPane::VERTICAL_ALWAYS, ScrollPane::VERTICAL_NEVER, tracksH,
                                          viewPrefSize.height, extentSize.height);
        // The need can be true with no bar present, so both are checked before any space is taken.
        if (vsb && vsbNeeded) {
            takeVerticalBar(true);
            // The width has shrunk, and the horizontal test must see that. With bars of 15 and an
            // unscaled extent of 200 by 100, a view of 190 by 150 needs the vertical bar, which
            // leaves 185, and 190 no longer fits.
            measureExtent();
        }
        hsbR = Rectangle(avail.x - vpb.left, 0, 0, 0);
        hsbNeeded = !isEmpty && barNeeded(hsbPolicy, ScrollPane::HORIZONTAL_ALWAYS, ScrollPane::HORIZONTAL_NEVER,
                                          tracksW, viewPrefSize.width, extentSize.width);
        if (hsb && hsbNeeded) {
            takeHorizontalBar(true);
            // The reverse case: a view of 210 by 90 in 200 by 100 fits in height at first, but the
            // horizontal bar leaves 85, so the vertical bar is needed after all.
            verticalBarAfterHorizontal();
        }
    }

    /// Gives the viewport what is left; a scrollable view is asked again at its new size whether it
    /// tracks the viewport, which may show or hide a bar as needed, and the viewport is placed again.
    void placeViewport() {
        if (!viewport) return;
        // Comes before the questions below, since a view may base its tracking answer on the
        // current size of its viewport.
        viewport->setBounds(avail);
        if (!scrollable) return;
        measureExtent();
        // Remembered because verticalBarAfterHorizontal may change the flag as well, not just the
        // test that follows.
        const bool vsbWasNeeded = vsbNeeded;
        const bool tracksW = scrollable->tracksViewportWidth();
        const bool tracksH = scrollable->tracksViewportHeight();
        bool hsbChanged = false;
        if (vsb && vsbPolicy == ScrollPane::VERTICAL_AS_NEEDED) {
            const bool wanted = !tracksH && viewPrefSize.height > extentSize.height;
            // Space is moved only when the answer differs; taking it for a bar that already has it
            // would shrink the viewport twice.
            if (wanted != vsbNeeded) {
                vsbNeeded = wanted;
                takeVerticalBar(vsbNeeded);
                measureExtent();
            }
        }
        if (hsb && hsbPolicy == ScrollPane::HORIZONTAL_AS_NEEDED) {
            const bool wanted = !tracksW && viewPrefSize.width > extentSize.width;
            if (wanted != hsbNeeded) {
                hsbNeeded = wanted;
                hsbChanged = true;
                takeHorizontalBar(hsbNeeded);
                verticalBarAfterHorizontal();
            }
        }
        // The first bounds are still right if neither bar changed, so the viewport is placed a
        // second time only when one did.
        if (hsbChanged || vsbWasNeeded != vsbNeeded) viewport->setBounds(avail);
    }

    /// The headers and bars run along the viewport and its border; a bar may reach into an empty
    /// corner beside a header; each corner fills the meeting of a header or bar row and column.
    void placeHeadersBarsAndCorners() {
        // Lengths wait until here because avail is now final. Bars and headers span the viewport
        // plus its border, hence the added insets.
        vsbR.height = avail.height + vpb.top + vpb.bottom;
        hsbR.width = avail.width + vpb.left + vpb.right;
        rowHeadR.height = avail.height + vpb.top + vpb.bottom;
        rowHeadR.y = avail.y - vpb.top;
        colHeadR.width = avail.width + vpb.left + vpb.right;
        colHeadR.x = avail.x - vpb.left;
        if (rowHead) rowHead->setBounds(rowHeadR);
        if (colHead) colHead->setBounds(colHeadR);
        const std::shared_ptr<AComponent> lowerLeft = layout.getCorner(ScrollPane::LOWER_LEFT_CORNER);
        const std::shared_ptr<AComponent> lowerRight = layout.getCorner(ScrollPane::LOWER_RIGHT_CORNER);
        const std::shared_ptr<AComponent> upperLeft = layout.getCorner(ScrollPane::UPPER_LEFT_CORNER);
        const std::shared_ptr<AComponent> upperRight = layout.getCorner(ScrollPane::UPPER_RIGHT_CORNER);
        if (vsb) {
            // With the flag on and the upper right corner free, the bar grows up beside the column
            // header: a bar at y 22 with height 76 and a header of 20 at y 2 becomes y 2, height
            // 96.
            if (vsbNeeded && colHead && uiFlag("ScrollPane.fillUpperCorner") && !upperRight) {
                vsbR.y = colHeadR.y;
                vsbR.height += colHeadR.height;
            }
            showBar(*vsb, vsbNeeded, vsbR);
        }
        if (hsb) {
            if (hsbNeeded && rowHead && uiFlag("ScrollPane.fillLowerCorner") && !lowerLeft) {
                hsbR.x = rowHeadR.x;
                hsbR.width += rowHeadR.width;
            }
            showBar(*hsb, hsbNeeded, hsbR);
        }
        // Corners take one axis from the row header or vertical bar and the other from the column
        // header or horizontal bar. Without a visible row header its width is 0, and so is that of
        // both left corners.
        if (lowerLeft) lowerLeft->setBounds(rowHeadR.x, hsbR.y, rowHeadR.width, hsbR.height);
        if (lowerRight) lowerRight->setBounds(vsbR.x, hsbR.y, vsbR.width, hsbR.height);
        if (upperLeft) upperLeft->setBounds(rowHeadR.x, colHeadR.y, rowHeadR.width, colHeadR.height);
        if (upperRight) upperRight->setBounds(vsbR.x, colHeadR.y, vsbR.width, colHeadR.height);
    }

private:
    /// The view's size that the space left for the viewport shows.
    void measureExtent() {
        // Converts to the view's coordinates so that the result can be compared with the view's
        // preferred size. Without a viewport both are 0 by 0, and no bar is needed for lack of
        // room.
        extentSize = viewport ? viewport->toViewCoordinates(Dimension(avail.width, avail.height)) : Dimension(0, 0);
    }
    /// The vertical bar takes its width from the right of what is left, or gives back what it took.
    void takeVerticalBar(bool wanted) {
        if (!wanted) {
            // Gives back exactly the width recorded when the bar was taken, so vsbR.width must not
            // be altered in between.
            avail.width += vsbR.width;
            return;
        }
        // Never takes more than is left and never a negative amount: a bar of 15 in 196 leaves
        // 181, in 10 it takes 10, and in a negative width 0.
        const double w = std::max(0.0, std::min(vsb->getPreferredSize().width, avail.width));
        avail.width -= w;
        vsbR.width = w;
        // Uses the reduced width, which puts the bar just outside the right side of the border.
        vsbR.x = avail.x + avail.width + vpb.right;
    }
    /// The horizontal bar takes its height from the bottom of what is left, or gives it back.
    void takeHorizontalBar(bool wanted) {
        if (!wanted) {
            avail.height += hsbR.height;
            return;
        }
        const double h = std::max(0.0, std::min(avail.height, hsb->getPreferredSize().height));
        avail.height -= h;
        hsbR.y = avail.y + avail.height + vpb.bottom;
        hsbR.height = h;
    }
    /// The horizontal bar took height: a hidden vertical bar that may show is needed when the
    /// view no longer fits the lower extent.
    void verticalBarAfterHorizontal() {
        // Works only from hidden to shown. Once the vertical bar joins a horizontal one that is
        // already shown, the lost width can't call for another bar, so no further round follows.
        if (!vsb || vsbNeeded || vsbPolicy == ScrollPane::VERTICAL_NEVER) return;
        measureExtent();
        vsbNeeded = viewPrefSize.height > extentSize.height;
        if (vsbNeeded) takeVerticalBar(true);
    }
    static void showBar(Bar& bar, bool needed, const Rectangle& r) {
        // A hidden bar keeps its old bounds. Its visibility has to be set in both cases, since
        // getViewportBorderBounds goes by it.
        bar.setVisible(needed);
        if (needed) bar.setBounds(r);
    }

    const ScrollPaneLayout& layout;
    ScrollPane& pane;
    const std::shared_ptr<Viewport> viewport;
    const std::shared_ptr<Bar> vsb;
    const std::shared_ptr<Bar> hsb;
    const std::shared_ptr<Viewport> rowHead;
    const std::shared_ptr<Viewport> colHead;
    const int vsbPolicy;
    const int hsbPolicy;

    Rectangle avail;  // the space left for the viewport
    Sides vpb;        // the viewport border's insets
    Rectangle colHeadR, rowHeadR, vsbR, hsbR;
    // Keeps the view alive while the plain pointer scrollable refers to the same object.
    std::shared_ptr<AComponent> view;
    Dimension viewPrefSize;
    Dimension extentSize;
    IScrollable* scrollable = nullptr;  // the view, when it scrolls itself and the space is not empty
    bool vsbNeeded = false;
    bool hsbNeeded = false;
};

}  // namespace

ScrollPaneLayout::~ScrollPaneLayout() = default;

// Overwrites the whole state with the pane's, without removing anything from a container.
// ScrollPane::setLayout calls it once the layout is installed.
void ScrollPaneLayout::syncWithScrollPane(const ScrollPane& pane) {
    viewport = pane.getViewport();
    vsb = pane.getVerticalScrollBar();
    hsb = pane.getHorizontalScrollBar();
    rowHead = pane.getRowHeader();
    colHead = pane.getColumnHeader();
    lowerLeft = pane.getCorner(ScrollPane::LOWER_LEFT_CORNER);
    lowerRight = pane.getCorner(ScrollPane::LOWER_RIGHT_CORNER);
    upperLeft = pane.getCorner(ScrollPane::UPPER_LEFT_CORNER);
    upperRight = pane.getCorner(ScrollPane::UPPER_RIGHT_CORNER);
    vsbPolicy = pane.getVerticalScrollBarPolicy();
    hsbPolicy = pane.getHorizontalScrollBarPolicy();
}

// Knows 5 to 8 only. The alias keys 9 to 12, which the pane's own getCorner accepts, give null
// here.
std::shared_ptr<AComponent> ScrollPaneLayout::getCorner(int key) const {
    switch (key) {
        case ScrollPane::LOWER_LEFT_CORNER: return lowerLeft;
        case ScrollPane::LOWER_RIGHT_CORNER: return lowerRight;
        case ScrollPane::UPPER_LEFT_CORNER: return upperLeft;
        case ScrollPane::UPPER_RIGHT_CORNER: return upperRight;
        default: return nullptr;
    }
}

void ScrollPaneLayout::addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints) {
    auto box = std::dynamic_pointer_cast<tarsel::com::ConcreteType<ScrollPane::Area>>(constraints);
    // The constraint must be a boxed Area; null, another boxed type or an alias key from 9 to 12
    // is refused before any field changes.
    if (!box || box->value < ScrollPane::VIEWPORT || box->value > ScrollPane::UPPER_RIGHT_CORNER) {
        TARSEL_THROW(IllegalArgumentException, "invalid layout key");
    }
    std::shared_ptr<AComponent> part = component.lock();
    auto replace = [&part](auto& field, auto typed) {
        // A copy is needed because removing the old part from its parent may clear the field
        // through removeLayoutComponent.
        std::shared_ptr<AComponent> old = field;
        // Adding the part that is already there must not remove it from its container.
        if (old && old != part) {
            if (std::shared_ptr<AContainer> parent = old->getParent()) parent->remove(old);
        }
        // Assigned last, so that the removal above can't wipe out the new part. The casts below
        // turn a part of the wrong type into null.
        field = typed;
    };
    switch (box->value) {
        case ScrollPane::VIEWPORT: replace(viewport, std::dynamic_pointer_cast<Viewport>(part)); break;
        case ScrollPane::VERTICAL_SCROLLBAR: replace(vsb, std::dynamic_pointer_cast<Bar>(part)); break;
        case ScrollPane::HORIZONTAL_SCROLLBAR: replace(hsb, std::dynamic_pointer_cast<Bar>(part)); break;
        case ScrollPane::ROW_HEADER: replace(rowHead, std::dynamic_pointer_cast<Viewport>(part)); break;
        case ScrollPane::COLUMN_HEADER: replace(colHead, std::dynamic_pointer_cast<Viewport>(part)); break;
        case ScrollPane::LOWER_LEFT_CORNER: replace(lowerLeft, part); break;
        case ScrollPane::LOWER_RIGHT_CORNER: replace(lowerRight, part); break;
        case ScrollPane::UPPER_LEFT_CORNER: replace(upperLeft, part); break;
        default: replace(upperRight, part); break;
    }
}

void ScrollPaneLayout::removeLayoutComponent(std::shared_ptr<AComponent> component) {
    if (!component) return;
    // Clears the first field that matches and stops there; a component that is none of the parts
    // changes nothing.
    if (viewport == component)
        viewport.reset();
    else if (vsb == component)
        vsb.reset();
    else if (hsb == component)
        hsb.reset();
    else if (rowHead == component)
        rowHead.reset();
    else if (colHead == component)
        colHead.reset();
    else if (lowerLeft == component)
        lowerLeft.reset();
    else if (lowerRight == component)
        lowerRight.reset();
    else if (upperLeft == component)
        upperLeft.reset();
    else if (upperRight == component)
        upperRight.reset();
}

// Policy changes on the pane are not reported to the layout, so it fetches them before each use.
// For another kind of container the stored values stay.
void ScrollPaneLayout::copyPolicies(const std::shared_ptr<AContainer>& container) {
    if (auto* pane = dynamic_cast<ScrollPane*>(container.get())) {
        vsbPolicy = pane->getVerticalScrollBarPolicy();
        hsbPolicy = pane->getHorizontalScrollBarPolicy();
    }
}

void ScrollPaneLayout::layoutContainer(std::shared_ptr<AContainer> container) {
    auto* pane = dynamic_cast<ScrollPane*>(container.get());
    if (!pane) return;
    copyPolicies(container);
    LayoutPass pass(*this, *pane);
    // The order matters: headers and border first fix the space the bars are judged by, the
    // viewport gets what remains, and the surrounding parts are sized from the viewport's final
    // rectangle.
    pass.takeHeaders();
    pass.takeViewportBorder(container);
    pass.chooseBars();
    pass.placeViewport();
    pass.placeHeadersBarsAndCorners();
}

Dimension ScrollPaneLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    auto* pane = dynamic_cast<ScrollPane*>(container.get());
    if (!pane) return Dimension::unset();
    copyPolicies(container);
    const Sides insets = sidesOf(pane->getInsets());
    double w = insets.left + insets.right, h = insets.top + insets.bottom;
    Dimension extentSize = Dimension::unset(), viewSize = Dimension::unset();
    std::shared_ptr<AComponent> view;
    if (viewport) {
        extentSize = viewport->getPreferredSize();
        view = viewport->getView();
        viewSize = view ? view->getPreferredSize() : Dimension(0, 0);
    }
    // The viewport's preferred size counts as the visible extent here, whatever the pane's present
    // size.
    if (!isUnset(extentSize)) {
        w += extentSize.width;
        h += extentSize.height;
    }
    if (std::shared_ptr<IBorder> border = pane->getViewportBorder()) {
        const Sides vpb = sidesOf(border->getBorderInsets(container));
        w += vpb.left + vpb.right;
        h += vpb.top + vpb.bottom;
    }
    // Headers add only their thickness; their length is taken to follow the viewport.
    if (rowHead && rowHead->isVisible()) w += rowHead->getPreferredSize().width;
    if (colHead && colHead->isVisible()) h += colHead->getPreferredSize().height;
    auto* scrollable = dynamic_cast<IScrollable*>(view.get());
    // A bar shown as needed is counted only when both sizes are known, as the comparison would
    // otherwise mean nothing.
    const bool sizesKnown = !isUnset(viewSize) && !isUnset(extentSize);
    if (vsb && vsbPolicy != ScrollPane::VERTICAL_NEVER) {
        if (vsbPolicy == ScrollPane::VERTICAL_ALWAYS) {
            // The bar lies outside the preferred extent, so its width doesn't affect the
            // horizontal test below. With insets of 2, an extent of 100 by 80 and a bar of 15, the
            // width is 4 + 100 + 15 = 119.
            w += vsb->getPreferredSize().width;
        } else if (sizesKnown && !(scrollable && scrollable->tracksViewportHeight()) &&
                   viewSize.height > extentSize.height) {
            w += vsb->getPreferredSize().width;
        }
    }
    if (hsb && hsbPolicy != ScrollPane::HORIZONTAL_NEVER) {
        if (hsbPolicy == ScrollPane::HORIZONTAL_ALWAYS) {
            h += hsb->getPreferredSize().height;
        } else if (sizesKnown && !(scrollable && scrollable->tracksViewportWidth()) &&
                   viewSize.width > extentSize.width) {
            h += hsb->getPreferredSize().height;
        }
    }
    return Dimension(w, h);
}

Dimension ScrollPaneLayout::minimumLayoutSize(std::shared_ptr<AContainer> container) {
    auto* pane = dynamic_cast<ScrollPane*>(container.get());
    if (!pane) return Dimension::unset();
    copyPolicies(container);
    const Sides insets = sidesOf(pane->getInsets());
    double w = insets.left + insets.right, h = insets.top + insets.bottom;
    if (viewport) {
        const Dimension m = viewport->getMinimumSize();
        w += m.width;
        h += m.height;
    }
    if (std::shared_ptr<IBorder> border = pane->getViewportBorder()) {
        const Sides vpb = sidesOf(border->getBorderInsets(container));
        w += vpb.left + vpb.right;
        h += vpb.top + vpb.bottom;
    }
    if (rowHead && rowHead->isVisible()) {
        const Dimension m = rowHead->getMinimumSize();
        w += m.width;
        // Parts side by side add their widths and share the height, so the larger one wins; for
        // parts stacked vertically it is the other way round.
        h = std::max(h, m.height);
    }
    if (colHead && colHead->isVisible()) {
        const Dimension m = colHead->getMinimumSize();
        w = std::max(w, m.width);
        h += m.height;
    }
    // A bar shown as needed is counted too, whether or not the view fits now. A viewport of 50 by
    // 40 and a vertical bar of 15 by 60, without insets, give 65 by 60; a horizontal bar of 30 by
    // 15 then makes 65 by 75.
    if (vsb && vsbPolicy != ScrollPane::VERTICAL_NEVER) {
        const Dimension m = vsb->getMinimumSize();
        w += m.width;
        h = std::max(h, m.height);
    }
    if (hsb && hsbPolicy != ScrollPane::HORIZONTAL_NEVER) {
        const Dimension m = hsb->getMinimumSize();
        w = std::max(w, m.width);
        h += m.height;
    }
    return Dimension(w, h);
}

}  // namespace tarsel::glint::components
