// The list component: a container that shows a sequence of cells, one per element of type T,
// vertically or wrapped into columns or rows. It is at the same time its own list model (the
// elements), its own selection model and a scrollable view. Cells are not child components: one
// cell renderer is configured for one element at a time and painted by the list's delegate,
// which also owns the geometry (IListUI); the list forwards to it.
//
// Indices outside [0, size) are refused before they reach the selection model (also when a
// script asks), and the selected value is none outside [0, size), also after elements went.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/components/IScrollable.h"
#include "tarsel/glint/components/ListConstants.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/IListUI.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components {

template <class T, template <class> class CellRenderer, template <class> class ListModel, class SelectionModel>
class AList : public AContainer,
              public ListModel<T>,
              public SelectionModel,
              public IScrollable,
              public ListConstants,
              public IListColours {
public:
    using ValueType = T;
    using Renderer = CellRenderer<T>;
    using Model = ListModel<T>;

    static constexpr const char* FIXED_CELL_HEIGHT_PROPERTY = "fixed_cellheight";
    static constexpr const char* FIXED_CELL_WIDTH_PROPERTY = "fixed_cellwitdh";
    static constexpr const char* ORIENTATION_PROPERTY = "property_layoutorientation";
    static constexpr const char* PROTOTYPE_PROPERTY = "prototype_cellrenderer";
    static constexpr const char* SELECTION_BACKGROUND_PROPERTY = "selection_background";
    static constexpr const char* SELECTION_FOREGROUND_PROPERTY = "selection_foreground";
    static constexpr const char* VISIBLE_ROW_COUNT_PROPERTY = "visible_rowcount";
    static constexpr const char* CELL_RENDERER_PROPERTY = "cellrender";

    using AComponent::toString;

    // ---- component operations ----------------------------------------------------------------
    /// A fixed row height grows to hold a line of the new font (descenders included).
    void setFont(const Font& font) override {
        const double line = std::ceil(lineHeightOf(font));
        if (fixedCellHeight > 0 && fixedCellHeight < line) fixedCellHeight = line;
        AContainer::setFont(font);
    }
    /// The container's installation, then the renderer's; measured fixed sizes are kept.
    void installLookAndFeel(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override {
        AContainer::installLookAndFeel(lookAndFeel);
        if (!cellRenderer) return;
        cellRenderer->installLookAndFeel(lookAndFeel);
        const double width = fixedCellWidth, height = fixedCellHeight;
        updateFixedCellSize();
        if (width > 0) fixedCellWidth = width;
        if (height > 0) fixedCellHeight = height;
    }
    /// Makes the default renderer.
    void postConstructor() override { setCellRenderer(Renderer::create()); }
    ~AList() override = default;

    // ---- the list's own operations -------------------------------------------------------------
    /// Measures the prototype value through the renderer (at least "List.minCellWidth" by
    /// "List.minCellHeight").
    virtual void updateFixedCellSize() {
        if (!cellRenderer) return;
        std::shared_ptr<AComponent> c = cellRenderer->getCellComponent(getPtr(), prototypeCellValue, 0, false, false);
        if (!c) return;
        const Font kept = c->getFont();
        c->setFont(getFont());
        const double minWidth = getUIPropertyCached(Coordinate, "List.minCellWidth", Coordinate(25.0));
        const double minHeight = getUIPropertyCached(Coordinate, "List.minCellHeight", Coordinate(15.0));
        const Dimension preferred = c->getPreferredSize();
        fixedCellWidth = std::max(minWidth, preferred.width);
        fixedCellHeight = std::max({minHeight, preferred.height, std::ceil(lineHeightOf(getFont()))});
        c->setFont(kept);
    }
    /// Throws IllegalArgumentException "visibleRect must be non-null" for the null rectangle.
    virtual void checkVisibleRect(const Rectangle& r) {
        if (r == Rectangle::unset())
            TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "visibleRect must be non-null");
    }
    virtual void ensureIndexIsVisible(int index) {
        const Rectangle r = getCellBounds(index, index);
        if (!(r == Rectangle::unset())) scrollRectToVisible(r);
    }
    /// The delegate's answer; the null rectangle without a list delegate.
    virtual Rectangle getCellBounds(int index0, int index1) {
        ui::IListUI* delegate = listUI();
        return delegate ? delegate->getCellBounds(AComponent::getPtr(), index0, index1) : Rectangle::unset();
    }
    virtual int getFirstVisibleIndex() {
        const Rectangle r = getVisibleRect();
        const int first = locationToIndex(Point2D(r.x, r.y));
        if (first == -1) return -1;
        Rectangle b = getCellBounds(first, first);
        if (b == Rectangle::unset()) return first;
        b = overlapOf(r, b);
        return b.width == 0 || b.height == 0 ? -1 : first;
    }
    virtual double getFixedCellHeight() const { return fixedCellHeight; }
    virtual double getFixedCellWidth() const { return fixedCellWidth; }
    virtual int getLastVisibleIndex() {
        const Rectangle r = getVisibleRect();
        const Point2D corner(r.x + r.width - 1, r.y + r.height - 1);
        const int location = locationToIndex(corner);
        if (location == -1) return -1;
        Rectangle b = getCellBounds(location, location);
        if (b == Rectangle::unset()) return location;
        b = overlapOf(r, b);
        if (b.width != 0 && b.height != 0) return location;
        const bool horizontal = layoutOrientation == HORIZONTAL_WRAP;
        Point2D p = horizontal ? Point2D(corner.x(), r.y) : Point2D(r.x, corner.y());
        int result = -1, previous = -1;
        for (;;) {
            const int i = locationToIndex(p);
            if (i == -1) break;
            const Rectangle cell = getCellBounds(i, i);
            if (i == location || cell == Rectangle::unset() || !cell.containsStrict(p)) break;
            result = i;
            if (horizontal) {
                p = Point2D(p.x(), cell.y + cell.height);
                if (!(corner.y() > p.y())) break;
            } else {
                p = Point2D(cell.x + cell.width, p.y());
                if (!(corner.x() > p.x())) break;
            }
            if (i == previous) break;
            previous = i;
        }
        return result;
    }
    virtual Orientation getLayoutOrientation() const { return layoutOrientation; }
    virtual int getLeadSelectionIndex() const { return SelectionModel::getLeadSelectionIndex(); }
    virtual const T& getPrototypeCellValue() const { return prototypeCellValue; }
    /// -1 when nothing is selected.
    virtual int getSelectedIndex() const {
        return SelectionModel::isSelectionEmpty() ? -1 : SelectionModel::getMinSelectionIndex();
    }
    /// The element at the lowest selected index; null when nothing is selected or that index
    /// lies outside [0, size).
    virtual const T* getSelectedValue() const {
        if (SelectionModel::isSelectionEmpty()) return nullptr;
        return Model::findElementAt(SelectionModel::getMinSelectionIndex());
    }
    std::shared_ptr<IPattern> getSelectionBackground() const override { return selectionBackground; }
    std::shared_ptr<IPattern> getSelectionForeground() const override { return selectionForeground; }
    virtual Point2D indexToLocation(int index) {
        ui::IListUI* delegate = listUI();
        return delegate ? delegate->indexToLocation(AComponent::getPtr(), index) : Point2D(UNSET_VALUE, UNSET_VALUE);
    }
    virtual int locationToIndex(const Point2D& p) {
        ui::IListUI* delegate = listUI();
        return delegate ? delegate->locationToIndex(AComponent::getPtr(), p) : -1;
    }
    virtual void setFixedCellHeight(double height) {
        const double old = fixedCellHeight;
        fixedCellHeight = height;
        firePropertyChange(FIXED_CELL_HEIGHT_PROPERTY, old, height);
    }
    virtual void setFixedCellWidth(double width) {
        const double old = fixedCellWidth;
        fixedCellWidth = width;
        firePropertyChange(FIXED_CELL_WIDTH_PROPERTY, old, width);
    }
    virtual void setLayoutOrientation(Orientation orientation) {
        const Orientation old = layoutOrientation;
        layoutOrientation = orientation;
        firePropertyChange(ORIENTATION_PROPERTY, old, orientation);
    }
    virtual void setPrototypeCellValue(const T& value) {
        const T old = prototypeCellValue;
        prototypeCellValue = value;
        if (!(old == value)) updateFixedCellSize();
        firePropertyChange(PROTOTYPE_PROPERTY, old, value);
    }
    /// Selects the one element; an index outside [0, size) changes nothing.
    virtual void setSelectedIndex(int index) {
        if (!Model::isIndexInRange(index)) return;
        SelectionModel::setSelectionInterval(index, index);
    }
    /// Selects the element stored at that address (not an equal value elsewhere).
    virtual void setSelectedValue(const T* element, bool shouldScroll) {
        if (element == getSelectedValue()) return;
        for (int i = 0; i < Model::size(); ++i) {
            if (Model::findElementAt(i) != element) continue;
            setSelectedIndex(i);
            if (shouldScroll) ensureIndexIsVisible(i);
            redraw();
            return;
        }
        redraw();
    }
    virtual void setSelectionBackground(std::shared_ptr<IPattern> pattern) {
        std::shared_ptr<IPattern> old = selectionBackground;
        selectionBackground = pattern;
        firePropertyChange(SELECTION_BACKGROUND_PROPERTY, old, pattern);
    }
    virtual void setSelectionForeground(std::shared_ptr<IPattern> pattern) {
        std::shared_ptr<IPattern> old = selectionForeground;
        selectionForeground = pattern;
        firePropertyChange(SELECTION_FOREGROUND_PROPERTY, old, pattern);
    }
    /// Below 1 stores 0; the event carries the count as given.
    virtual void setVisibleRowCount(int count) {
        const int old = visibleRowCount;
        visibleRowCount = std::max(0, count);
        firePropertyChange(VISIBLE_ROW_COUNT_PROPERTY, old, count);
    }

    std::shared_ptr<Renderer> getCellRenderer() const { return cellRenderer; }
    /// Remeasures the prototype for a new renderer; announces also the same one.
    void setCellRenderer(std::shared_ptr<Renderer> renderer) {
        std::shared_ptr<Renderer> old = cellRenderer;
        cellRenderer = renderer;
        if (renderer && renderer != old) updateFixedCellSize();
        firePropertyChange(CELL_RENDERER_PROPERTY, old, renderer);
    }
    int getVisibleRowCount() const { return visibleRowCount; }
    /// The list's own shared pointer, typed.
    std::shared_ptr<AList> getPtr() const { return std::dynamic_pointer_cast<AList>(AComponent::getPtr()); }

    // ---- IScrollable -------------------------------------------------------------------------------
    Dimension getPreferredViewportSize() override {
        if (layoutOrientation != VERTICAL) return getPreferredSize();
        const Rectangle insets = getInsets();
        const double dx = insets.width + 2 * insets.x, dy = insets.height + 2 * insets.y;
        if (fixedCellWidth > 0 && fixedCellHeight > 0)
            return Dimension(fixedCellWidth + dx, visibleRowCount * fixedCellHeight + dy);
        if (Model::size() > 0) {
            const double width = getPreferredSize().width;
            const Rectangle b = getCellBounds(0, 0);
            return Dimension(width, b == Rectangle::unset() ? 1.0 : visibleRowCount * b.height + dy);
        }
        return Dimension(fixedCellWidth > 0 ? fixedCellWidth : 256.0,
                         visibleRowCount * (fixedCellHeight > 0 ? fixedCellHeight : 16.0));
    }
    double getBlockIncrement(const Rectangle& vr, int orientation, int direction) override {
        checkVisibleRect(vr);
        if (orientation == ScrollbarConstants::VERTICAL) {
            double inc = vr.height;
            if (direction == 1) {
                const int last = locationToIndex(Point2D(vr.x, vr.y + vr.height - 1));
                if (last != -1) {
                    const Rectangle b = getCellBounds(last, last);
                    if (!(b == Rectangle::unset())) {
                        inc = b.y - vr.y;
                        if (inc == 0 && last < Model::size() - 1) inc = b.height;
                    }
                }
                return inc;
            }
            int newFirst = locationToIndex(Point2D(vr.x, vr.y - vr.height));
            int first = getFirstVisibleIndex();
            if (newFirst == -1) return vr.height;
            if (first == -1) first = locationToIndex(Point2D(vr.x, vr.y));
            Rectangle nb = getCellBounds(newFirst, newFirst);
            const Rectangle fb = getCellBounds(first, first);
            if (nb == Rectangle::unset() || fb == Rectangle::unset()) return vr.height;
            while (nb.y + vr.height < fb.y + fb.height && nb.y < fb.y) {
                ++newFirst;
                nb = getCellBounds(newFirst, newFirst);
                if (nb == Rectangle::unset()) return vr.height;
            }
            inc = vr.y - nb.y;
            if (inc <= 0 && nb.y > 0) {
                const Rectangle pb = getCellBounds(newFirst - 1, newFirst - 1);
                if (!(pb == Rectangle::unset())) inc = vr.y - pb.y;
            }
            return inc;
        }
        if (orientation == ScrollbarConstants::HORIZONTAL && layoutOrientation != VERTICAL) {
            double inc = vr.width;
            if (direction == 1) {
                const int last = locationToIndex(Point2D(vr.x + vr.width - 1, vr.y));
                if (last != -1) {
                    const Rectangle b = getCellBounds(last, last);
                    if (!(b == Rectangle::unset())) {
                        inc = b.x - vr.x;
                        if (inc == -1)
                            inc += b.width;
                        else if (inc == 0 && last < Model::size() - 1)
                            inc = b.width;
                    }
                }
                return inc;
            }
            const int first = locationToIndex(Point2D(vr.x - vr.width, vr.y));
            if (first != -1) {
                const Rectangle b = getCellBounds(first, first);
                if (!(b == Rectangle::unset())) {
                    if (b.x >= vr.x - vr.width || vr.x <= b.x + b.width)
                        inc = vr.x - b.x;
                    else
                        inc = vr.x - (b.x + b.width);
                }
            }
            return inc;
        }
        return vr.width;
    }
    bool tracksViewportHeight() override {
        if (layoutOrientation == VERTICAL_WRAP && visibleRowCount < 1) return true;
        if (auto viewport = std::dynamic_pointer_cast<Viewport>(getParent()))
            return getPreferredSize().height < viewport->getHeight();
        return false;
    }
    bool tracksViewportWidth() override {
        if (layoutOrientation == HORIZONTAL_WRAP && visibleRowCount < 1) return true;
        if (auto viewport = std::dynamic_pointer_cast<Viewport>(getParent()))
            return getPreferredSize().width < viewport->getWidth();
        return false;
    }
    double getUnitIncrement(const Rectangle& vr, int orientation, int direction) override {
        checkVisibleRect(vr);
        if (orientation == ScrollbarConstants::VERTICAL) {
            const int row = locationToIndex(Point2D(vr.x, vr.y));
            if (row == -1) return 0;
            const Rectangle b = getCellBounds(row, row);
            if (direction == 1) return b == Rectangle::unset() ? 0.0 : b.height - (vr.y - b.y);
            if (b == Rectangle::unset()) return 0;
            if (b.y == vr.y && row == 0) return 0;
            if (b.y != vr.y) return vr.y - b.y;
            const int prev = locationToIndex(Point2D(b.x, b.y - 1));
            const Rectangle pb = getCellBounds(prev, prev);
            if (pb == Rectangle::unset()) return 0;
            return pb.y < b.y ? pb.height : 0.0;
        }
        if (orientation == ScrollbarConstants::HORIZONTAL && layoutOrientation != VERTICAL) {
            const int column = locationToIndex(Point2D(vr.x, vr.y));
            if (column != -1) {
                const Rectangle b = getCellBounds(column, column);
                if (!(b == Rectangle::unset()) && b.containsStrict(Point2D(vr.x, vr.y))) {
                    if (b.x == vr.x) return b.width;
                    if (direction == -1) return std::abs(vr.x - b.x);
                    return b.x + b.width - vr.x;
                }
            }
        }
        return getFont().size;
    }

protected:
    AList() {
        setName("List");
        setOpaque(true);
    }

private:
    ui::IListUI* listUI() const { return dynamic_cast<ui::IListUI*>(getUI().get()); }
    /// The overlap of r and b along each axis where they overlap (edges touching included);
    /// b's own extent along an axis where they do not.
    static Rectangle overlapOf(const Rectangle& r, const Rectangle& b) {
        Rectangle out = b;
        if (r.x <= b.x + b.width && b.x <= r.x + r.width) {
            const double left = std::max(r.x, b.x), right = std::min(r.x + r.width, b.x + b.width);
            out.x = left;
            out.width = right - left;
            if (r.y <= b.y + b.height && b.y <= r.y + r.height) {
                const double top = std::max(r.y, b.y), bottom = std::min(r.y + r.height, b.y + b.height);
                out.y = top;
                out.height = bottom - top;
            }
        }
        return out;
    }

    double fixedCellWidth = -1;
    double fixedCellHeight = -1;
    T prototypeCellValue{};
    int visibleRowCount = 8;
    std::shared_ptr<IPattern> selectionForeground;
    std::shared_ptr<IPattern> selectionBackground;
    Orientation layoutOrientation = VERTICAL;
    std::shared_ptr<Renderer> cellRenderer;
};

}  // namespace tarsel::glint::components
