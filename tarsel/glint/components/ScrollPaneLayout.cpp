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

struct Sides {
    double left = 0, top = 0, right = 0, bottom = 0;
};

Sides sidesOf(const Rectangle& insets) {
    return {insets.x, insets.y, insets.x + insets.width, insets.y + insets.height};
}

bool isUnset(const Dimension& d) { return d == Dimension::unset(); }

bool uiFlag(const char* key) {
    bool on = false;
    ui::UIManager::getInstance().getProperty(key, on);
    return on;
}

}  // namespace

ScrollPaneLayout::~ScrollPaneLayout() = default;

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
    if (!box || box->value < ScrollPane::VIEWPORT || box->value > ScrollPane::UPPER_RIGHT_CORNER) {
        TARSEL_THROW(IllegalArgumentException, "invalid layout key");
    }
    std::shared_ptr<AComponent> part = component.lock();
    auto replace = [&part](auto& field, auto typed) {
        std::shared_ptr<AComponent> old = field;
        if (old && old != part) {
            if (std::shared_ptr<AContainer> parent = old->getParent()) parent->remove(old);
        }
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
    const Sides insets = sidesOf(pane->getInsets());
    Rectangle availR(insets.left, insets.top, pane->getWidth() - (insets.left + insets.right),
                     pane->getHeight() - (insets.top + insets.bottom));

    Rectangle colHeadR(0, availR.y, 0, 0);
    if (colHead && colHead->isVisible()) {
        const double h = std::min(availR.height, colHead->getPreferredSize().height);
        colHeadR.height = h;
        availR.y += h;
        availR.height -= h;
    }
    Rectangle rowHeadR(0, 0, 0, 0);
    if (rowHead && rowHead->isVisible()) {
        const double w = std::min(availR.width, rowHead->getPreferredSize().width);
        rowHeadR.width = w;
        availR.width -= w;
        rowHeadR.x = availR.x;
        availR.x += w;
    }
    Sides vpb;
    if (std::shared_ptr<IBorder> border = pane->getViewportBorder()) {
        vpb = sidesOf(border->getBorderInsets(container));
        availR.x += vpb.left;
        availR.y += vpb.top;
        availR.width -= vpb.left + vpb.right;
        availR.height -= vpb.top + vpb.bottom;
    }
    std::shared_ptr<AComponent> view = viewport ? viewport->getView() : nullptr;
    const Dimension viewPrefSize = view ? view->getPreferredSize() : Dimension(0, 0);
    Dimension extentSize;
    auto recomputeExtent = [&] {
        extentSize = viewport ? viewport->toViewCoordinates(Dimension(availR.width, availR.height)) : Dimension(0, 0);
    };
    recomputeExtent();
    const bool isEmpty = availR.width < 0 || availR.height < 0;
    IScrollable* sv = isEmpty ? nullptr : dynamic_cast<IScrollable*>(view.get());
    bool tracksW = sv && sv->tracksViewportWidth();
    bool tracksH = sv && sv->tracksViewportHeight();

    Rectangle vsbR(0, availR.y - vpb.top, 0, 0);
    auto adjustForVSB = [&](bool wanted) {
        const double old = vsbR.width;
        if (wanted) {
            const double w = std::max(0.0, std::min(vsb->getPreferredSize().width, availR.width));
            availR.width -= w;
            vsbR.width = w;
            vsbR.x = availR.x + availR.width + vpb.right;
        } else {
            availR.width += old;
        }
    };
    Rectangle hsbR(availR.x - vpb.left, 0, 0, 0);
    auto adjustForHSB = [&](bool wanted) {
        const double old = hsbR.height;
        if (wanted) {
            const double h = std::max(0.0, std::min(availR.height, hsb->getPreferredSize().height));
            availR.height -= h;
            hsbR.y = availR.y + availR.height + vpb.bottom;
            hsbR.height = h;
        } else {
            availR.height += old;
        }
    };

    bool vsbNeeded = false;
    if (!isEmpty) {
        if (vsbPolicy == ScrollPane::VERTICAL_ALWAYS)
            vsbNeeded = true;
        else if (vsbPolicy == ScrollPane::VERTICAL_NEVER)
            vsbNeeded = false;
        else
            vsbNeeded = !tracksH && viewPrefSize.height > extentSize.height;
    }
    if (vsb && vsbNeeded) {
        adjustForVSB(true);
        recomputeExtent();
    }
    hsbR = Rectangle(availR.x - vpb.left, 0, 0, 0);
    bool hsbNeeded = false;
    if (!isEmpty) {
        if (hsbPolicy == ScrollPane::HORIZONTAL_ALWAYS)
            hsbNeeded = true;
        else if (hsbPolicy == ScrollPane::HORIZONTAL_NEVER)
            hsbNeeded = false;
        else
            hsbNeeded = !tracksW && viewPrefSize.width > extentSize.width;
    }
    if (hsb && hsbNeeded) {
        adjustForHSB(true);
        if (vsb && !vsbNeeded && vsbPolicy != ScrollPane::VERTICAL_NEVER) {
            recomputeExtent();
            vsbNeeded = viewPrefSize.height > extentSize.height;
            if (vsbNeeded) adjustForVSB(true);
        }
    }
    if (viewport) {
        viewport->setBounds(availR);
        if (sv) {
            recomputeExtent();
            const bool oldVsbNeeded = vsbNeeded;
            tracksW = sv->tracksViewportWidth();
            tracksH = sv->tracksViewportHeight();
            bool hsbChanged = false;
            if (vsb && vsbPolicy == ScrollPane::VERTICAL_AS_NEEDED) {
                const bool wanted = !tracksH && viewPrefSize.height > extentSize.height;
                if (wanted != vsbNeeded) {
                    vsbNeeded = wanted;
                    adjustForVSB(vsbNeeded);
                    recomputeExtent();
                }
            }
            if (hsb && hsbPolicy == ScrollPane::HORIZONTAL_AS_NEEDED) {
                const bool wanted = !tracksW && viewPrefSize.width > extentSize.width;
                if (wanted != hsbNeeded) {
                    hsbNeeded = wanted;
                    hsbChanged = true;
                    adjustForHSB(hsbNeeded);
                    if (vsb && !vsbNeeded && vsbPolicy != ScrollPane::VERTICAL_NEVER) {
                        recomputeExtent();
                        vsbNeeded = viewPrefSize.height > extentSize.height;
                        if (vsbNeeded) adjustForVSB(true);
                    }
                }
            }
            if (hsbChanged || oldVsbNeeded != vsbNeeded) viewport->setBounds(availR);
        }
    }
    vsbR.height = availR.height + vpb.top + vpb.bottom;
    hsbR.width = availR.width + vpb.left + vpb.right;
    rowHeadR.height = availR.height + vpb.top + vpb.bottom;
    rowHeadR.y = availR.y - vpb.top;
    colHeadR.width = availR.width + vpb.left + vpb.right;
    colHeadR.x = availR.x - vpb.left;
    if (rowHead) rowHead->setBounds(rowHeadR);
    if (colHead) colHead->setBounds(colHeadR);
    if (vsb) {
        if (vsbNeeded) {
            if (colHead && uiFlag("ScrollPane.fillUpperCorner") && !upperRight) {
                vsbR.y = colHeadR.y;
                vsbR.height += colHeadR.height;
            }
            vsb->setVisible(true);
            vsb->setBounds(vsbR);
        } else {
            vsb->setVisible(false);
        }
    }
    if (hsb) {
        if (hsbNeeded) {
            if (rowHead && uiFlag("ScrollPane.fillLowerCorner") && !lowerLeft) {
                hsbR.x = rowHeadR.x;
                hsbR.width += rowHeadR.width;
            }
            hsb->setVisible(true);
            hsb->setBounds(hsbR);
        } else {
            hsb->setVisible(false);
        }
    }
    if (lowerLeft) lowerLeft->setBounds(rowHeadR.x, hsbR.y, rowHeadR.width, hsbR.height);
    if (lowerRight) lowerRight->setBounds(vsbR.x, hsbR.y, vsbR.width, hsbR.height);
    if (upperLeft) upperLeft->setBounds(rowHeadR.x, colHeadR.y, rowHeadR.width, colHeadR.height);
    if (upperRight) upperRight->setBounds(vsbR.x, colHeadR.y, vsbR.width, colHeadR.height);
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
    if (!isUnset(extentSize)) {
        w += extentSize.width;
        h += extentSize.height;
    }
    if (std::shared_ptr<IBorder> border = pane->getViewportBorder()) {
        const Sides vpb = sidesOf(border->getBorderInsets(container));
        w += vpb.left + vpb.right;
        h += vpb.top + vpb.bottom;
    }
    if (rowHead && rowHead->isVisible()) w += rowHead->getPreferredSize().width;
    if (colHead && colHead->isVisible()) h += colHead->getPreferredSize().height;
    auto* scrollable = dynamic_cast<IScrollable*>(view.get());
    const bool sizesKnown = !isUnset(viewSize) && !isUnset(extentSize);
    if (vsb && vsbPolicy != ScrollPane::VERTICAL_NEVER) {
        if (vsbPolicy == ScrollPane::VERTICAL_ALWAYS) {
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
        h = std::max(h, m.height);
    }
    if (colHead && colHead->isVisible()) {
        const Dimension m = colHead->getMinimumSize();
        w = std::max(w, m.width);
        h += m.height;
    }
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
