// The grid layout: the children in a grid of equal cells, row by row in child order. Either the
// row count or (with 0 rows) the column count is fixed; the other follows from the children.
#pragma once

#include <memory>

#include "tarsel/glint/components/ALayoutManager.h"

namespace tarsel::glint::components {

class GridLayout : public ALayoutManager {
public:
    /// Throws IllegalArgumentException "rows and cols cannot both be zero", and for a negative
    /// count "rows and cols cannot be negative".
    static std::shared_ptr<GridLayout> create(int rows, int columns, double hgap, double vgap);

    GridLayout(int rows, int columns, double hgap, double vgap);
    ~GridLayout() override;
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;

    /// A refused count leaves both counts as they were.
    void setRows(int rows);
    void setColumns(int columns);
    void setHgap(double gap) { hgap = gap; }
    void setVgap(double gap) { vgap = gap; }
    int getRows() const { return rows; }
    int getColumns() const { return columns; }
    double getHgap() const { return hgap; }
    double getVgap() const { return vgap; }

private:
    static void check(int rows, int columns);
    /// Rows and columns of the grid for n children.
    void gridSize(int n, int& gridRows, int& gridColumns) const;
    Dimension layoutSize(const std::shared_ptr<AContainer>& container, bool preferred);

    double hgap;
    double vgap;
    int rows;
    int columns;
};

}  // namespace tarsel::glint::components
