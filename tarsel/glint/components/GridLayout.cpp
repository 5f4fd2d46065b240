/*
 * Gives a container's children equal cells in child order. Measuring and placing both go through
 * gridSize, which keeps one count fixed and derives the other from the number of children. The
 * constructor and both count setters run check, so the counts gridSize relies on are never
 * negative and never both zero. Hidden children are not skipped: they hold a cell and count toward
 * the size.
 */
#include "tarsel/glint/components/GridLayout.h"

#include <algorithm>
#include <cmath>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;

std::shared_ptr<GridLayout> GridLayout::create(int rows, int columns, double hgap, double vgap) {
    return std::make_shared<GridLayout>(rows, columns, hgap, vgap);
}

GridLayout::GridLayout(int rows_, int columns_, double hgap_, double vgap_)
    : hgap(hgap_), vgap(vgap_), rows(rows_), columns(columns_) {
    check(rows, columns);
}

GridLayout::~GridLayout() = default;

void GridLayout::check(int rows, int columns) {
    if (rows == 0 && columns == 0) TARSEL_THROW(IllegalArgumentException, "rows and cols cannot both be zero");
    // A negative count would divide by zero or give negative cells.
    if (rows < 0 || columns < 0) TARSEL_THROW(IllegalArgumentException, "rows and cols cannot be negative");
}

// Because the new pair is checked before it is stored, order matters when switching to fixed
// columns: from 2 rows and 0 columns, setRows(0) throws unless setColumns(3) came first.
void GridLayout::setRows(int newRows) {
    check(newRows, columns);
    rows = newRows;
}

void GridLayout::setColumns(int newColumns) {
    check(rows, newColumns);
    columns = newColumns;
}

// Rows win when both counts are set. The division rounds up: 3 rows and 7 children give (7 + 2) /
// 3 = 3 columns; 0 rows, 4 columns and 9 children give (9 + 3) / 4 = 3 rows.
void GridLayout::gridSize(int n, int& gridRows, int& gridColumns) const {
    if (rows > 0) {
        gridRows = rows;
        gridColumns = (n + rows - 1) / rows;
    } else {
        gridColumns = columns;
        gridRows = (n + columns - 1) / columns;
    }
}

Dimension GridLayout::layoutSize(const std::shared_ptr<AContainer>& container, bool preferred) {
    const Rectangle insets = container->getInsets();
    const int n = static_cast<int>(container->getComponentCount());
    int gridRows = 0;
    int gridColumns = 0;
    gridSize(n, gridRows, gridColumns);
    double widest = 0;
    double tallest = 0;
    for (int i = 0; i < n; ++i) {
        std::shared_ptr<AComponent> child = container->getComponent(static_cast<std::size_t>(i));
        if (!child) continue;
        const Dimension d = preferred ? child->getPreferredSize() : child->getMinimumSize();
        widest = std::max(widest, d.width);
        tallest = std::max(tallest, d.height);
    }
    const double left = insets.x;
    const double top = insets.y;
    const double right = insets.x + insets.width;
    const double bottom = insets.y + insets.height;
    return {left + right + gridColumns * widest + (gridColumns - 1) * hgap,
            top + bottom + gridRows * tallest + (gridRows - 1) * vgap};
}

Dimension GridLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) { return layoutSize(container, true); }

Dimension GridLayout::minimumLayoutSize(std::shared_ptr<AContainer> container) { return layoutSize(container, false); }

void GridLayout::layoutContainer(std::shared_ptr<AContainer> container) {
    const int n = static_cast<int>(container->getComponentCount());
    // With a fixed row count, no children would mean 0 columns and a division by zero below.
    if (n == 0) return;
    int gridRows = 0;
    int gridColumns = 0;
    gridSize(n, gridRows, gridColumns);
    const Rectangle insets = container->getInsets();
    const double left = insets.x;
    const double top = insets.y;
    const double right = insets.x + insets.width;
    const double bottom = insets.y + insets.height;
    const double W = container->getWidth();
    const double H = container->getHeight();
    const double w = (W - left - right - (gridColumns - 1) * hgap) / gridColumns;
    const double h = (H - top - bottom - (gridRows - 1) * vgap) / gridRows;
    const double extraWidth = (W - left - right) - (gridColumns * w + (gridColumns - 1) * hgap);
    const double extraHeight = (H - top - bottom) - (gridRows * h + (gridRows - 1) * vgap);
    double x = std::trunc(left + extraWidth / 2);
    for (int c = 0; c < gridColumns; ++c) {
        double y = std::trunc(top + extraHeight / 2);
        for (int r = 0; r < gridRows; ++r) {
            // The outer loop walks columns, yet the index runs along rows: with 3 columns, row 1
            // and column 2 is child 5. Of 7 children in 3 by 3 cells, indices 7 and 8 have no
            // child and their cells stay empty.
            const int i = r * gridColumns + c;
            if (i < n)
                if (std::shared_ptr<AComponent> child = container->getComponent(static_cast<std::size_t>(i)))
                    child->setBounds(x, y, w, h);
            y += std::trunc(vgap + h);
        }
        // Start and step are both cut to whole numbers, so columns begin at whole positions even
        // when the cell width has a fraction.
        x += std::trunc(hgap + w);
    }
}

}  // namespace tarsel::glint::components
