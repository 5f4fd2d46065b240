// The definitions of the list delegate's members, for the files that instantiate it for a list
// class of their own (the toolkit's instances are made in BasicListUI.cpp). Include it only from
// a .cpp file that names its instance with an explicit instantiation.
#pragma once

#include "tarsel/glint/components/ui/basic/BasicListUI.h"
#include <algorithm>
#include <cmath>
#include <string>

#include <boost/geometry/algorithms/expand.hpp>

#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/DelegateListeners.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components::ui::basic {

using events::MouseEvent;

namespace list_ui_detail {

// The unset rectangle means "no such cell"; a cell of zero height is still a cell and is not null.
inline bool isNull(const Rectangle& r) { return r == Rectangle::unset(); }

struct Sides {
    double left, top, right, bottom;
};

// Reads the insets rectangle as two corners: (2, 3, 4, 5) gives left 2, top 3, right 6, bottom 8.
inline Sides sidesOf(AComponent& c) {
    const Rectangle insets = c.getInsets();
    return {insets.x, insets.y, insets.x + insets.width, insets.y + insets.height};
}

}  // namespace list_ui_detail

using list_ui_detail::isNull;
using list_ui_detail::Sides;
using list_ui_detail::sidesOf;

template <class L>
std::shared_ptr<BasicListUI<L>> BasicListUI<L>::create() {
    // The protected constructor rules out make_shared. installListeners ties its handlers to the
    // self pointer, so it must be set before installation.
    std::shared_ptr<BasicListUI> made(new BasicListUI());
    made->self = made;
    return made;
}

template <class L>
BasicListUI<L>::~BasicListUI() = default;

// ---- installation ----------------------------------------------------------------------------------

template <class L>
void BasicListUI<L>::installUI(std::shared_ptr<AComponent> component) {
    std::shared_ptr<L> l = std::dynamic_pointer_cast<L>(component);
    // Assigned before the check, so a component of another class unbinds the delegate; the
    // geometry methods then see a size of 0.
    list = l;
    if (!l) return;
    // The geometry code reads this copy, not the list; onPropertyChanged keeps it in step.
    layoutOrientation = l->getLayoutOrientation();
    rendererPane = CellRendererPane::create();
    // The pane must exist before the first layout or paint, since updateLayoutState and paintCell
    // use it without a check.
    l->addImpl(ComponentRef(rendererPane), -1, nullptr);
    columnCount = 1;
    // No real list has a size of -1, so the first paint of a wrapped list finds its size changed
    // and lays it out.
    cellHeight = cellWidth = listHeight = listWidth = -1;
    layoutDirty = MODEL_CHANGED;
    // The defaults come before the listeners, so the property changes they cause do not reach this
    // delegate's onPropertyChanged.
    installDefaults(component);
    installListeners(component);
}

template <class L>
void BasicListUI<L>::installDefaults(std::shared_ptr<AComponent> component) {
    std::shared_ptr<L> l = std::dynamic_pointer_cast<L>(component);
    if (!l) return;
    // The delegate computes the cell positions itself, so the list needs no layout manager.
    l->setLayout(nullptr);
    svg::graphicElements::Style style;
    UIManager::getInstance().getProperty("List.style", style);
    l->setBackground(style.getFillPattern());
    l->setForeground(style.getStrokePattern());
    // The same style object is read into again, so where the key is missing the selection takes
    // the list's own colours. In both styles the fill gives the background and the stroke the
    // foreground.
    UIManager::getInstance().getProperty("List.selectionStyle", style);
    l->setSelectionBackground(style.getFillPattern());
    l->setSelectionForeground(style.getStrokePattern());
}

template <class L>
void BasicListUI<L>::installListeners(std::shared_ptr<AComponent> component) {
    std::shared_ptr<L> l = std::dynamic_pointer_cast<L>(component);
    if (!l) return;
    // A weak pointer keeps the list's handlers from holding the delegate alive; an event that
    // comes after the delegate is gone does nothing.
    std::weak_ptr<BasicListUI> weak = self;
    replaceDelegateListeners(*l, {l->mouseEvents().addTrackedEventListener(
                                      [weak](void*, const MouseEvent& e) {
                                          if (auto me = weak.lock()) me->onMouseEvent(e);
                                      },
                                      weak),
                                  l->selectionEvents().addTrackedEventListener(
                                      [weak](void*, const events::ListSelectionEvent& e) {
                                          if (auto me = weak.lock()) me->onSelectionChanged(e);
                                      },
                                      weak),
                                  l->propertyEvents().addTrackedEventListener(
                                      [weak](void*, const tarsel::com::events::PropertyChanged& e) {
                                          if (auto me = weak.lock()) me->onPropertyChanged(e);
                                      },
                                      weak),
                                  l->dataEvents().addTrackedEventListener(
                                      [weak](void*, const events::ListDataEvent& e) {
                                          if (auto me = weak.lock()) me->onDataChanged(e);
                                      },
                                      weak)});
}

// ---- layout state ----------------------------------------------------------------------------------

template <class L>
void BasicListUI<L>::maybeUpdateLayoutState() {
    // The bits name the cause, but any one of them leads to a full recomputation. The conversion
    // methods below do not call this themselves, so whoever uses them must bring the layout up to
    // date first.
    if (layoutDirty == 0) return;
    updateLayoutState();
    layoutDirty = 0;
}

template <class L>
void BasicListUI<L>::updateLayoutState() {
    std::shared_ptr<L> l = getList();
    if (!l) return;
    const double fch = l->getFixedCellHeight();
    const double fcw = l->getFixedCellWidth();
    const int size = l->size();
    // paintList compares this with the current size to notice changes that no event announced.
    laidOutSize = size;
    cellWidth = fcw;
    // Either cellHeight is -1 and cellHeights has one entry per element, or the height is fixed
    // and cellHeights is empty. The other methods tell the two cases apart by whether cellHeights
    // is empty.
    if (fch == -1) {
        cellHeight = -1;
        cellHeights.resize(static_cast<std::size_t>(size), 0.0);
    } else {
        cellHeight = fch;
        cellHeights.clear();
    }
    // One unfixed dimension is enough to make the renderer run for every element, so a layout
    // costs time in proportion to the list. Fixing both width and height avoids it.
    if (fcw == -1 || fch == -1) {
        if (auto renderer = l->getCellRenderer()) {
            for (int i = 0; i < size; ++i) {
                std::shared_ptr<AComponent> c = renderer->getCellComponent(l, l->getElementAt(i), i, false, false);
                if (!c) continue;
                // The cell joins the pane first, so it is measured as part of the list's component
                // tree.
                rendererPane->addImpl(ComponentRef(c), -1, nullptr);
                const Dimension s = c->getPreferredSize();
                // The widest cell wins: 40, 70 and 55 give 70. An empty list leaves the width at
                // -1, for which convertLocationToColumn answers column 0.
                if (fcw == -1) cellWidth = std::max(cellWidth, s.width);
                if (fch == -1) cellHeights[static_cast<std::size_t>(i)] = s.height;
            }
        } else {
            if (cellWidth == -1) cellWidth = 0;
            // A fixed height stays: only measured heights fall to 0 without a renderer.
            if (fch == -1) std::fill(cellHeights.begin(), cellHeights.end(), 0.0);
        }
    }
    // Heights of 20, 30 and 10 under a top inset of 2 give tops of 2, 22 and 52. With fixed
    // heights the table stays empty and the tops are computed by multiplication.
    rowTops.clear();
    if (!cellHeights.empty()) {
        rowTops.reserve(cellHeights.size());
        double top = sidesOf(*l).top;
        for (double h : cellHeights) {
            rowTops.push_back(top);
            top += h;
        }
    }
    columnCount = 1;
    // This must follow the measuring, because wrapping needs the final cell width and the measured
    // heights.
    if (layoutOrientation != ListConstants::VERTICAL) updateHorizontalLayoutState(fcw, fch);
}

template <class L>
void BasicListUI<L>::updateHorizontalLayoutState(double, double fixedCellHeight) {
    std::shared_ptr<L> l = getList();
    if (!l) return;
    const int visibleRows = l->getVisibleRowCount();
    const int size = l->size();
    const Sides insets = sidesOf(*l);
    // Remembers the size this layout was made for; paintList compares against it to detect a
    // resize.
    listHeight = l->getHeight();
    listWidth = l->getWidth();
    // Leaves before the divisions below; the converters guard against the zero counts set here.
    if (size == 0) {
        rowsPerColumn = columnCount = 0;
        preferredHeight = insets.top + insets.bottom;
        return;
    }
    double h = fixedCellHeight;
    // Wrapped cells share one height, the tallest: 20, 30 and 10 give 30. Clearing the per-row
    // tables sends later lookups down the fixed-height path.
    if (fixedCellHeight == -1) {
        h = 0;
        for (auto it = cellHeights.rbegin(); it != cellHeights.rend(); ++it) h = std::max(h, *it);
        cellHeight = h;
        cellHeights.clear();
        rowTops.clear();
    }
    // One column with all elements is the fallback when no case below applies, for example a
    // horizontal wrap in a list that has no width yet.
    rowsPerColumn = size;
    if (visibleRows > 0) {
        rowsPerColumn = visibleRows;
        // Rounds up: 10 elements with 4 visible rows need 3 columns, holding 4, 4 and 2 when
        // filled column by column.
        columnCount = std::max(1, size / visibleRows);
        if (size > visibleRows && size % visibleRows != 0) ++columnCount;
        if (layoutOrientation == ListConstants::HORIZONTAL_WRAP) {
            // Filling row by row evens out the columns, so the row count is worked out again: 10
            // elements with 6 visible rows make 2 columns and therefore 5 rows, not 6.
            rowsPerColumn = size / columnCount;
            if (size % columnCount > 0) ++rowsPerColumn;
        }
    } else if (layoutOrientation == ListConstants::VERTICAL_WRAP && h != 0) {
        // As many whole cells as fit: a height of 100 without insets and cells of 30 give 3 rows,
        // so 10 elements take 4 columns. The lower bound of 1 keeps the divisor below from being
        // zero when the list is lower than one cell.
        rowsPerColumn = std::max(1, static_cast<int>(std::trunc((listHeight - insets.top - insets.bottom) / h)));
        columnCount = std::max(1, size / rowsPerColumn);
        if (size > rowsPerColumn && size % rowsPerColumn != 0) ++columnCount;
    } else if (layoutOrientation == ListConstants::HORIZONTAL_WRAP && cellWidth > 0 && listWidth > 0) {
        // The same by width: 200 without insets and cells of 60 give 3 columns, so 10 elements
        // take 4 rows.
        columnCount = std::max(1, static_cast<int>(std::trunc((listWidth - insets.left - insets.right) / cellWidth)));
        rowsPerColumn = size / columnCount;
        if (size % columnCount > 0) ++rowsPerColumn;
    }
    preferredHeight = rowsPerColumn * cellHeight + insets.top + insets.bottom;
}

template <class L>
void BasicListUI<L>::redrawList() {
    if (std::shared_ptr<L> l = getList()) {
        // The preferred size may have changed along with the cells, so a redraw alone is not
        // enough. Callers set their layoutDirty bit first, so that a size asked for in response is
        // computed afresh.
        l->revalidate();
        l->redraw();
    }
}

// ---- conversions -------------------------------------------------------------------------------------

template <class L>
int BasicListUI<L>::getModelIndex(int column, int row) const {
    const int size = sizeOf(getList());
    // The row is held inside its column so that it cannot run on into the next one. With 10
    // elements and 4 rows per column, column 2 and row 3 give 11, which is cut to the last index,
    // 9. An empty list gives -1.
    if (layoutOrientation == ListConstants::VERTICAL_WRAP)
        return std::min(size - 1, column * rowsPerColumn + std::min(row, rowsPerColumn - 1));
    // Counts along the rows: with 3 columns, row 2 and column 1 are index 7.
    if (layoutOrientation == ListConstants::HORIZONTAL_WRAP) return std::min(size - 1, row * columnCount + column);
    return row;
}

template <class L>
int BasicListUI<L>::getRowCount(int column) const {
    const int size = sizeOf(getList());
    if (column < 0 || column >= columnCount) return -1;
    if (layoutOrientation == ListConstants::VERTICAL || (column == 0 && columnCount == 1)) return size;
    if (layoutOrientation == ListConstants::VERTICAL_WRAP) {
        if (column < columnCount - 1) return rowsPerColumn;
        // The last column takes the rest: 10 elements in 3 columns of 4 leave 2.
        return size - (columnCount - 1) * rowsPerColumn;
    }
    // Counts the columns that reach into the last row. For 10 elements in 3 columns and 4 rows, 2
    // places are empty, so only column 0 has 4 rows and the others have 3.
    const int full = columnCount - (columnCount * rowsPerColumn - size);
    return column >= full ? std::max(0, rowsPerColumn - 1) : rowsPerColumn;
}

template <class L>
double BasicListUI<L>::getRowHeight(int column, int row) const {
    if (column < 0 || column > columnCount || row < 0) return -1;
    // Wrapped layouts have one common height, so the row itself is not checked against the list
    // here.
    if (layoutOrientation != ListConstants::VERTICAL) return cellHeight;
    if (row >= sizeOf(getList())) return -1;
    if (cellHeights.empty()) return cellHeight;
    if (static_cast<std::size_t>(row) < cellHeights.size()) return cellHeights[static_cast<std::size_t>(row)];
    // Reached when the list has grown since the heights were measured; -1 means that no height is
    // known.
    return -1;
}

template <class L>
int BasicListUI<L>::convertModelToRow(int index) const {
    const int size = sizeOf(getList());
    if (index < 0 || index >= size) return -1;
    // The reverse of getModelIndex: with 4 rows per column, index 7 is in row 3 of column 1;
    // filled by rows in 3 columns, it is in row 2 of column 1. The checks on the counts prevent a
    // division by zero after an empty layout.
    if (layoutOrientation != ListConstants::VERTICAL && columnCount > 1 && rowsPerColumn > 0)
        return layoutOrientation == ListConstants::VERTICAL_WRAP ? index % rowsPerColumn : index / columnCount;
    return index;
}

template <class L>
int BasicListUI<L>::convertModelToColumn(int index) const {
    const int size = sizeOf(getList());
    if (index < 0 || index >= size) return -1;
    if (layoutOrientation != ListConstants::VERTICAL && columnCount > 1 && rowsPerColumn > 0)
        return layoutOrientation == ListConstants::VERTICAL_WRAP ? index / rowsPerColumn : index % columnCount;
    return 0;
}

template <class L>
int BasicListUI<L>::convertLocationToColumn(double x, double) const {
    // A width of 0 or -1 cannot be divided by, and a vertical list has a single column.
    if (!(cellWidth > 0) || layoutOrientation == ListConstants::VERTICAL) return 0;
    std::shared_ptr<L> l = getList();
    const double left = l ? sidesOf(*l).left : 0;
    // With cells 60 wide and no inset, x = 130 is in column 2. Points beside the cells go to the
    // nearest column; an empty layout, with no columns, can give -1.
    const int c = static_cast<int>(std::trunc((x - left) / cellWidth));
    if (c < 0) return 0;
    if (c >= columnCount) return columnCount - 1;
    return c;
}

template <class L>
int BasicListUI<L>::convertLocationToRow(double, double y, bool closest) const {
    std::shared_ptr<L> l = getList();
    const int size = sizeOf(l);
    if (size <= 0) return -1;
    if (cellHeights.empty()) {
        const double top = sidesOf(*l).top;
        // Rows of 20 under a top inset of 2 put y = 50 in row 2. A height of 0 counts as row 0,
        // which avoids the division.
        int r = cellHeight == 0 ? 0 : static_cast<int>(std::trunc((y - top) / cellHeight));
        if (closest) {
            if (r < 0) r = 0;
            // The limit is the list's size, not the rows of a column; for wrapped layouts
            // getModelIndex then limits the resulting index.
            if (r >= size) r = size - 1;
        }
        return r;
    }
    // The tables must cover the whole list; after unannounced growth and before a new layout they
    // may not, and the answer is -1.
    if (static_cast<std::size_t>(size) > cellHeights.size() || rowTops.size() != cellHeights.size()) return -1;
    // The same edges as getCellBounds: the running tops in doubles.
    if (closest && y < rowTops.front()) return 0;
    // Finds the first top below the point; the row before it is the candidate. With tops 2, 22 and
    // 52, y = 30 stops at 52 and gives row 1. Where a row of no height shares its top with the
    // next, the later row is found.
    auto after = std::upper_bound(rowTops.begin(), rowTops.begin() + size, y);
    if (after == rowTops.begin()) return size - 1;
    const auto i = static_cast<std::size_t>(after - rowTops.begin() - 1);
    if (y < rowTops[i] + cellHeights[i]) return static_cast<int>(i);
    // Between a row of no height and the next, or past the last row.
    return size - 1;
}

template <class L>
int BasicListUI<L>::convertLocationToModel(double x, double y) const {
    // Asks for the closest row, so a point outside the cells still finds one; -1 is left for an
    // empty list or tables that do not cover it.
    const int row = convertLocationToRow(x, y, true);
    const int column = convertLocationToColumn(x, y);
    if (row < 0 || column < 0) return -1;
    return getModelIndex(column, row);
}

template <class L>
Rectangle BasicListUI<L>::getCellBounds(const std::shared_ptr<L>& l, int index) const {
    if (!l) return Rectangle::unset();
    const int row = convertModelToRow(index), column = convertModelToColumn(index);
    if (row == -1 || column == -1) return Rectangle::unset();
    const Sides insets = sidesOf(*l);
    // With 4 rows per column, cells of 60 by 30 and no insets, index 7 lies at (60, 90).
    if (layoutOrientation != ListConstants::VERTICAL)
        return Rectangle(insets.left + column * cellWidth, insets.top + row * cellHeight, cellWidth, cellHeight);
    double y = 0;
    if (cellHeights.empty())
        y = insets.top + row * cellHeight;
    else if (static_cast<std::size_t>(row) < rowTops.size())
        y = rowTops[static_cast<std::size_t>(row)];
    // A vertical cell spans the list between its insets, however narrow the measured cell width
    // is.
    return Rectangle(insets.left, y, l->getWidth() - insets.left - insets.right, getRowHeight(0, index));
}

template <class L>
Rectangle BasicListUI<L>::cellRangeBounds(const std::shared_ptr<L>& l, int index1, int index2) const {
    if (!l) return Rectangle::unset();
    // The two indices may come in either order.
    const int lo = std::min(index1, index2), hi = std::max(index1, index2);
    if (lo >= l->size()) return Rectangle::unset();
    Rectangle b = getCellBounds(l, lo);
    if (isNull(b) || lo == hi) return b;
    const Rectangle e = getCellBounds(l, hi);
    // When the range runs past the end of the list, the first cell alone is returned.
    if (isNull(e)) return b;
    if (layoutOrientation == ListConstants::HORIZONTAL_WRAP) {
        // Once a range crosses rows, it may hold cells anywhere across the list, so it takes the
        // full width.
        if (convertModelToRow(lo) != convertModelToRow(hi)) {
            b.x = 0;
            b.width = l->getWidth();
        }
    } else if (b.x != e.x) {
        // The same for columns. With 4 rows per column, indices 2 to 5 include row 3 of column 0
        // and row 0 of column 1, which the rectangle around cells 2 and 5 alone would miss.
        b.y = 0;
        b.height = l->getHeight();
    }
    boost::geometry::expand(b, e);
    return b;
}

// ---- IListUI ---------------------------------------------------------------------------------------

template <class L>
Rectangle BasicListUI<L>::getCellBounds(std::shared_ptr<AComponent> component, int index0, int index1) {
    std::shared_ptr<L> l = std::dynamic_pointer_cast<L>(component);
    if (!l) return Rectangle::unset();
    // cellRangeBounds works on the cached layout, so that has to be refreshed first.
    maybeUpdateLayoutState();
    return cellRangeBounds(l, index0, index1);
}

template <class L>
int BasicListUI<L>::locationToIndex(std::shared_ptr<AComponent>, const Point2D& p) {
    maybeUpdateLayoutState();
    return convertLocationToModel(p.x(), p.y());
}

template <class L>
Point2D BasicListUI<L>::indexToLocation(std::shared_ptr<AComponent>, int index) {
    maybeUpdateLayoutState();
    std::shared_ptr<L> l = getList();
    const Rectangle r = getCellBounds(std::shared_ptr<AComponent>(l), index, index);
    // An unset point instead of the origin, since (0, 0) can be the place of the first cell.
    if (isNull(r)) return Point2D(UNSET_VALUE, UNSET_VALUE);
    return Point2D(r.x, r.y);
}

template <class L>
Dimension BasicListUI<L>::getPreferredSize(std::shared_ptr<AComponent>) {
    maybeUpdateLayoutState();
    std::shared_ptr<L> l = getList();
    const int size = sizeOf(l);
    // An empty list asks for no room, not even for its insets. This also covers a list that no
    // longer exists, so the pointer can be used below.
    if (size == 0) return Dimension(0, 0);
    const Sides insets = sidesOf(*l);
    const double width = columnCount * cellWidth + insets.left + insets.right;
    if (layoutOrientation != ListConstants::VERTICAL) return Dimension(width, preferredHeight);
    const Rectangle b = getCellBounds(l, size - 1);
    // The bottom of the last cell gives the height for both fixed and measured rows: 5 rows of 20
    // without insets give 100.
    return Dimension(width, isNull(b) ? 0.0 : b.y + b.height + insets.bottom);
}

// ---- painting --------------------------------------------------------------------------------------

template <class L>
void BasicListUI<L>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    paintList(std::move(context), std::move(component));
}

template <class L>
void BasicListUI<L>::paintList(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    std::shared_ptr<L> l = std::dynamic_pointer_cast<L>(component);
    if (!l || !context) return;
    // The number of rows in a column depends on the height and the number of columns in a row on
    // the width, so each orientation watches one dimension. The new layout is made further down in
    // this same call; redrawList also announces the changed preferred size.
    if (layoutOrientation == ListConstants::VERTICAL_WRAP && l->getHeight() != listHeight) {
        layoutDirty |= HEIGHT_CHANGED;
        redrawList();
    } else if (layoutOrientation == ListConstants::HORIZONTAL_WRAP && l->getWidth() != listWidth) {
        layoutDirty |= WIDTH_CHANGED;
        redrawList();
    }
    if (l->size() != laidOutSize) layoutDirty |= MODEL_CHANGED;  // elements came or went unannounced
    // Must come before the conversions below, which would otherwise use the old columns and rows.
    maybeUpdateLayoutState();
    const int size = l->size();
    if (!l->getCellRenderer() || size == 0) return;
    const Rectangle clip = context->clipExtents();
    const int startColumn = convertLocationToColumn(clip.x, clip.y);
    const int endColumn = convertLocationToColumn(clip.x + clip.width, clip.y);
    const double maxY = clip.y + clip.height;
    const int lead = l->getLeadSelectionIndex();
    // A lead index beyond the list becomes -1, which matches no cell.
    const int leadIndex = lead < size ? lead : -1;
    // The next cell down a column is a whole row of elements further on: with 3 columns, column 1
    // holds 1, 4, 7 and so on.
    const int increment = layoutOrientation == ListConstants::HORIZONTAL_WRAP ? columnCount : 1;
    for (int column = startColumn; column <= endColumn; ++column) {
        // Starts at the row nearest the clip's top instead of row 0, so long lists do not visit
        // the rows above it.
        int row = convertLocationToRowInColumn(clip.y, column);
        const int rowCount = getRowCount(column);
        int index = getModelIndex(column, row);
        Rectangle rowBounds = cellRangeBounds(l, index, index);
        if (isNull(rowBounds)) return;
        // Stops at the end of the column, at the bottom of the clip or at the end of the list,
        // whichever comes first.
        while (row < rowCount && rowBounds.y < maxY && index < size) {
            // Each cell gets a scope of its own, so that its clip does not carry over to the cells
            // after it.
            auto scope = std::make_shared<ScratchGraphics>(context);
            // Measured rows differ in height, so it is read again for each row; the next top
            // follows from it.
            rowBounds.height = getRowHeight(column, row);
            scope->clip(rowBounds);
            clipRect(scope, clip);
            paintCell(scope, index, rowBounds, l, leadIndex);
            rowBounds.y += rowBounds.height;
            index += increment;
            ++row;
        }
    }
}

template <class L>
void BasicListUI<L>::paintCell(std::shared_ptr<IDrawContext> context, int index, const Rectangle& rowBounds,
                               const std::shared_ptr<L>& l, int leadIndex) {
    auto renderer = l->getCellRenderer();
    // The method can be called or overridden from outside paintList, so it checks the index itself
    // before asking for the element.
    if (!renderer || !l->isIndexInRange(index)) return;
    const bool selected = l->isSelectedIndex(index);
    std::shared_ptr<AComponent> c =
        renderer->getCellComponent(l, l->getElementAt(index), index, selected, index == leadIndex);
    // The component is drawn through the pane at the cell's place; the delegate keeps no component
    // per cell.
    rendererPane->paintComponent(std::move(context), c, l, rowBounds, true);
}

// ---- listeners -------------------------------------------------------------------------------------

template <class L>
void BasicListUI<L>::onPropertyChanged(const tarsel::com::events::PropertyChanged& event) {
    std::shared_ptr<L> l = getList();
    if (!l) return;
    const std::string& name = event.name;
    if (name == L::VISIBLE_ROW_COUNT_PROPERTY) {
        // A vertical layout does not use the visible row count, so nothing is stale there.
        if (layoutOrientation != ListConstants::VERTICAL) {
            layoutDirty |= ORIENTATION_CHANGED;
            redrawList();
        }
    } else if (name == L::SELECTION_FOREGROUND_PROPERTY || name == L::SELECTION_BACKGROUND_PROPERTY) {
        // Selection colours change no geometry, so the layout is kept.
        l->redraw();
    } else if (name == L::ORIENTATION_PROPERTY) {
        layoutDirty |= ORIENTATION_CHANGED;
        // The copy must be renewed before redrawList, because a layout triggered by it reads the
        // copy.
        layoutOrientation = l->getLayoutOrientation();
        redrawList();
    } else if (name == L::FIXED_CELL_WIDTH_PROPERTY) {
        layoutDirty |= FIXED_CELL_WIDTH_CHANGED;
        redrawList();
    } else if (name == L::FIXED_CELL_HEIGHT_PROPERTY) {
        layoutDirty |= FIXED_CELL_HEIGHT_CHANGED;
        redrawList();
    } else if (name == L::CELL_RENDERER_PROPERTY) {
        layoutDirty |= RENDERER_CHANGED;
        redrawList();
    } else if (name == AComponent::FONT_PROPERTY) {
        layoutDirty |= FONT_CHANGED;
        redrawList();
    } else if (name == L::PROTOTYPE_PROPERTY) {
        layoutDirty |= PROTOTYPE_CHANGED;
        redrawList();
    }
}

template <class L>
void BasicListUI<L>::onDataChanged(const events::ListDataEvent&) {
    // The bit is set first, so that a size asked for during revalidation already counts the new
    // elements.
    layoutDirty |= MODEL_CHANGED;
    redrawList();
}

template <class L>
void BasicListUI<L>::onMouseEvent(const MouseEvent& event) {
    // Only the press selects; dragging on afterwards does not move the selection.
    if (event.getType() == MouseEvent::GLINT_MOUSE_PRESSED) selectAtLocation(event);
}

template <class L>
void BasicListUI<L>::selectAtLocation(const MouseEvent& event) {
    std::shared_ptr<L> l = getList();
    if (!l) return;
    l->setSelectedIndex(l->locationToIndex(event.getLocation()));
}

template <class L>
void BasicListUI<L>::onSelectionChanged(const events::ListSelectionEvent& event) {
    maybeUpdateLayoutState();
    std::shared_ptr<L> l = getList();
    const int size = sizeOf(l);
    if (size == 0) return;
    // The event's range may reach past the list, for instance after a removal: 3 to 9 in a list of
    // 5 becomes 3 to 4.
    const int first = std::min(std::max(event.getFirstIndex(), 0), size - 1);
    const int last = std::min(std::max(event.getLastIndex(), 0), size - 1);
    const Rectangle b = getCellBounds(std::shared_ptr<AComponent>(l), first, last);
    // The area grows by 5 at the top while its bottom stays: y 40 with height 20 becomes 35 to 60.
    if (!isNull(b)) l->redraw(Rectangle(b.x, b.y - 5, b.width, b.height + 5));
}

}  // namespace tarsel::glint::components::ui::basic
