/*
 * Keeps a viewport, two scroll bars, two headers and four corners, with one field of the pane for
 * each, while the layout holds a second set of pointers to the same parts. The viewport, bar and
 * header setters store the new part first and then pass it through replacePart, which adds it
 * under its area key so that the layout can drop the part it held there; setCorner removes the old
 * corner itself. The layout has to be in place before the first part is added. Policies are only
 * stored and announced here, and the layout reads them back whenever it measures.
 */
#include "tarsel/glint/components/ScrollPane.h"

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/components/ScrollPaneLayout.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;

// ---- the pane's scroll bars ------------------------------------------------------------------------

ScrollPane::MyScrollbar::MyScrollbar(ScrollPane* pane, int orientation)
    : Scrollbar(orientation, 0, 10, 0, 100), pane(pane) {}

ScrollPane::MyScrollbar::~MyScrollbar() = default;

// The bar holds its pane as a plain pointer, because the pane already owns the bar and a shared
// one would form a cycle. Code that keeps a bar longer than its pane must not use getScrollPane.
std::shared_ptr<ScrollPane::MyScrollbar> ScrollPane::MyScrollbar::create(ScrollPane* pane, int orientation) {
    return AComponent::create<MyScrollbar>(pane, orientation);
}

// ---- creation ----------------------------------------------------------------------------------------

std::shared_ptr<ScrollPane> ScrollPane::create(std::shared_ptr<AComponent> view) {
    std::shared_ptr<ScrollPane> made = AComponent::create<ScrollPane>();
    if (view) made->setViewportView(std::move(view));
    return made;
}

// The virtual create and set methods are called here and not in the constructor, where C++ would
// not reach the overrides of a derived class.
void ScrollPane::postConstructor() {
    // Comes first, as the area keys of the parts added below are understood by the layout. Its
    // sync finds the pane's parts still null at this point.
    setLayout(std::make_shared<ScrollPaneLayout>());
    setVerticalScrollBarPolicy(verticalPolicy);
    setHorizontalScrollBarPolicy(horizontalPolicy);
    setViewport(createViewport());
    setVerticalScrollBar(createVerticalScrollBar());
    setHorizontalScrollBar(createHorizontalScrollBar());
    setOpaque(true);
    setName("ScrollPane");
}

ScrollPane::~ScrollPane() = default;

std::shared_ptr<ui::AComponentUI> ScrollPane::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<ScrollPane>() : nullptr;
}

bool ScrollPane::isValidateRoot() const { return true; }

void ScrollPane::setLayout(std::shared_ptr<ALayoutManager> manager) {
    if (auto layout = std::dynamic_pointer_cast<ScrollPaneLayout>(manager)) {
        AContainer::setLayout(layout);
        // Parts the pane already holds are not added again for a new layout, so it has to copy
        // them, along with the policies, from the pane.
        layout->syncWithScrollPane(*this);
        return;
    }
    // A null manager also fails the cast above, but it passes this check and takes the layout
    // away.
    if (manager) TARSEL_THROW(IllegalArgumentException, "LayoutManager must be a ScrollPaneLayout");
    AContainer::setLayout(nullptr);
}

std::shared_ptr<Viewport> ScrollPane::createViewport() { return Viewport::create(); }

std::shared_ptr<ScrollPane::Bar> ScrollPane::createHorizontalScrollBar() {
    return MyScrollbar::create(this, ScrollbarConstants::HORIZONTAL);
}

std::shared_ptr<ScrollPane::Bar> ScrollPane::createVerticalScrollBar() {
    return MyScrollbar::create(this, ScrollbarConstants::VERTICAL);
}

// ---- parts -------------------------------------------------------------------------------------------

void ScrollPane::replacePart(const std::shared_ptr<AComponent>& old, const std::shared_ptr<AComponent>& part,
                             Area key) {
    // With a null part the area ends up empty, and when both are null nothing happens.
    if (part) {
        // The layout takes the old part of that area out when it differs.
        addImpl(ComponentRef(part), -1, tarsel::com::createObject(key));
    } else if (old) {
        remove(old);
    }
}

void ScrollPane::setViewport(std::shared_ptr<Viewport> newViewport) {
    // This copy keeps the old viewport alive until the change has been announced, even if the pane
    // held the last reference to it.
    std::shared_ptr<Viewport> old = viewport;
    viewport = newViewport;
    // The field already names the new viewport, while the layout still points to the old one and
    // so can tell by itself what to take out.
    replacePart(old, newViewport, VIEWPORT);
    firePropertyChange(VIEWPORT_PROPERTY, old, newViewport);
    revalidate();
    redraw();
}

void ScrollPane::setVerticalScrollBar(std::shared_ptr<Bar> bar) {
    std::shared_ptr<Bar> old = verticalScrollbar;
    verticalScrollbar = bar;
    replacePart(old, bar, VERTICAL_SCROLLBAR);
    firePropertyChange(VERTICAL_SCROLLBAR_PROPERTY, old, bar);
    revalidate();
    redraw();
}

void ScrollPane::setHorizontalScrollBar(std::shared_ptr<Bar> bar) {
    std::shared_ptr<Bar> old = horizontalScrollbar;
    horizontalScrollbar = bar;
    replacePart(old, bar, HORIZONTAL_SCROLLBAR);
    firePropertyChange(HORIZONTAL_SCROLLBAR_PROPERTY, old, bar);
    revalidate();
    redraw();
}

// A null header takes the row header away; setRowHeaderView then makes a new one when it is next
// called.
void ScrollPane::setRowHeader(std::shared_ptr<Viewport> header) {
    std::shared_ptr<Viewport> old = rowHeader;
    rowHeader = header;
    replacePart(old, header, ROW_HEADER);
    firePropertyChange("", old, header);
    revalidate();
    redraw();
}

void ScrollPane::setColumnHeader(std::shared_ptr<Viewport> header) {
    std::shared_ptr<Viewport> old = columnHeader;
    columnHeader = header;
    replacePart(old, header, COLUMN_HEADER);
    firePropertyChange("", old, header);
    revalidate();
    redraw();
}

std::shared_ptr<Viewport> ScrollPane::getViewport() const { return viewport; }

std::shared_ptr<Viewport> ScrollPane::getRowHeader() const { return rowHeader; }

std::shared_ptr<Viewport> ScrollPane::getColumnHeader() const { return columnHeader; }

void ScrollPane::setViewportView(std::shared_ptr<AComponent> view) {
    // The viewport is made on demand, even for a null view. An override of createViewport has to
    // return an object, since the next line uses it unchecked.
    if (!viewport) setViewport(createViewport());
    viewport->setView(std::move(view));
}

void ScrollPane::setRowHeaderView(std::shared_ptr<AComponent> view) {
    if (!rowHeader) setRowHeader(createViewport());
    rowHeader->setView(std::move(view));
}

void ScrollPane::setColumnHeaderView(std::shared_ptr<AComponent> view) {
    if (!columnHeader) setColumnHeader(createViewport());
    columnHeader->setView(std::move(view));
}

int ScrollPane::getVerticalScrollBarPolicy() const { return verticalPolicy; }

int ScrollPane::getHorizontalScrollBarPolicy() const { return horizontalPolicy; }

// The value is not pushed to the layout, which copies both policies from the pane at the start of
// each layout or size calculation; revalidate asks for that new layout.
void ScrollPane::setVerticalScrollBarPolicy(int policy) {
    const int old = verticalPolicy;
    verticalPolicy = policy;
    firePropertyChange(VERTICAL_POLICY_PROPERTY, old, policy);
    revalidate();
    redraw();
}

void ScrollPane::setHorizontalScrollBarPolicy(int policy) {
    const int old = horizontalPolicy;
    horizontalPolicy = policy;
    firePropertyChange(HORIZONTAL_POLICY_PROPERTY, old, policy);
    revalidate();
    redraw();
}

std::shared_ptr<IBorder> ScrollPane::getViewportBorder() const { return viewportBorder; }

void ScrollPane::setViewportBorder(std::shared_ptr<IBorder> border) {
    std::shared_ptr<IBorder> old = viewportBorder;
    viewportBorder = border;
    firePropertyChange("", old, border);
}

// ---- corners -----------------------------------------------------------------------------------------

namespace {

/// The store key (5 to 8) of a corner key; throws for a key outside 5 to 12.
int cornerKey(int key) {
    if (key < ScrollPane::LOWER_LEFT_CORNER || key > ScrollPane::UPPER_RIGHT_CORNER_ALIAS) {
        TARSEL_THROW(IllegalArgumentException, "bad location.");
    }
    // Maps the second set of names onto the first: 9 becomes 5 and 12 becomes 8, while 5 to 8 pass
    // unchanged.
    return key > ScrollPane::UPPER_RIGHT_CORNER ? key - 4 : key;
}

}  // namespace

std::shared_ptr<AComponent> ScrollPane::getCorner(int key) const {
    switch (cornerKey(key)) {
        case LOWER_LEFT_CORNER: return lowerLeft;
        case LOWER_RIGHT_CORNER: return lowerRight;
        case UPPER_LEFT_CORNER: return upperLeft;
        // Only 8 can arrive here, as cornerKey returns nothing outside 5 to 8.
        default: return upperRight;
    }
}

void ScrollPane::setCorner(int key, std::shared_ptr<AComponent> corner) {
    const int store = cornerKey(key);
    // Starts at the upper right, so key 8 needs no test of its own.
    std::shared_ptr<AComponent>* slot = &upperRight;
    if (store == LOWER_LEFT_CORNER) slot = &lowerLeft;
    if (store == LOWER_RIGHT_CORNER) slot = &lowerRight;
    if (store == UPPER_LEFT_CORNER) slot = &upperLeft;
    std::shared_ptr<AComponent> old = *slot;
    *slot = corner;
    // Removal comes before adding, so setting the same corner again takes it out and puts it back
    // in.
    if (old) remove(old);
    // The cast to Area matters: the layout accepts a boxed Area as constraint and would reject a
    // boxed int.
    if (corner) addImpl(ComponentRef(corner), -1, tarsel::com::createObject(static_cast<Area>(store)));
    firePropertyChange("", old, corner);
    revalidate();
    redraw();
}

// ---- geometry ------------------------------------------------------------------------------------------

Rectangle ScrollPane::getViewportBorderBounds() {
    // Insets come as a rectangle whose x and y are the left and top insets and whose far edges are
    // the right and bottom ones: x 2 with width 3 means 2 at the left and 5 at the right.
    const Rectangle insets = getInsets();
    const double left = insets.x, top = insets.y;
    const double right = insets.x + insets.width, bottom = insets.y + insets.height;
    Rectangle r(left, top, getWidth() - left - right, getHeight() - top - bottom);
    // In a pane of 200 by 100 with insets of 2, the rectangle starts as 2, 2, 196, 96; a visible
    // column header 20 high makes it 2, 22, 196, 76.
    if (columnHeader && columnHeader->isVisible()) {
        r.y += columnHeader->getHeight();
        r.height -= columnHeader->getHeight();
    }
    if (rowHeader && rowHeader->isVisible()) {
        r.x += rowHeader->getWidth();
        r.width -= rowHeader->getWidth();
    }
    // Bars take from the right and the bottom, so the origin stays put. The layout sets their
    // visibility, so the result reflects the last layout.
    if (verticalScrollbar && verticalScrollbar->isVisible()) r.width -= verticalScrollbar->getWidth();
    if (horizontalScrollbar && horizontalScrollbar->isVisible()) r.height -= horizontalScrollbar->getHeight();
    return r;
}

}  // namespace tarsel::glint::components
