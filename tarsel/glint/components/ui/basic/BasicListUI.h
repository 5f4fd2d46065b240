// The delegate of lists: the geometry of the cells (sizes from the list's fixed cell sizes or
// measured through its renderer; one column, or cells wrapped into columns or rows), hit testing,
// painting of the cells that meet the clip through a cell renderer pane, repainting the cells
// whose selection changed, and selecting the cell under a press (any button; a press beside the
// cells selects the nearest one).
//
// The layout is cached and recomputed lazily when the list's properties, its elements or (for
// wrapped layouts) its size changed. Per-row heights are kept with their running tops in doubles,
// so hit testing and painting agree on every row edge and a hit is a binary search. A list
// without a renderer keeps a fixed cell height it has. Instantiated for List<std::string> and the
// string column browser's columns (in the .cpp).
#pragma once

#include <memory>
#include <vector>

#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/CellRendererPane.h"
#include "tarsel/glint/components/events/ListDataEvent.h"
#include "tarsel/glint/components/events/ListSelectionEvent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/IListUI.h"

namespace tarsel::glint::components::ui::basic {

template <class L>
class BasicListUI : public AComponentUI, public IListUI {
public:
    // Causes of a stale layout.
    static constexpr int MODEL_CHANGED = 1;
    static constexpr int FONT_CHANGED = 4;
    static constexpr int FIXED_CELL_WIDTH_CHANGED = 8;
    static constexpr int FIXED_CELL_HEIGHT_CHANGED = 16;
    static constexpr int PROTOTYPE_CHANGED = 32;
    static constexpr int RENDERER_CHANGED = 64;
    static constexpr int ORIENTATION_CHANGED = 128;
    static constexpr int HEIGHT_CHANGED = 256;
    static constexpr int WIDTH_CHANGED = 512;

    static std::shared_ptr<BasicListUI> create();
    ~BasicListUI() override;

    /// (columns × cell width, the bottom of the last cell) plus the insets; (0, 0) when empty.
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    /// Binds the list, adds the renderer pane, reads the defaults, connects the listeners.
    void installUI(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    virtual void paintCell(std::shared_ptr<IDrawContext> context, int index, const Rectangle& rowBounds,
                           const std::shared_ptr<L>& list, int leadIndex);
    /// Paints the cells that meet the clip.
    virtual void paintList(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);

    Rectangle getCellBounds(std::shared_ptr<AComponent> list, int index0, int index1) override;
    int locationToIndex(std::shared_ptr<AComponent> list, const Point2D& p) override;
    Point2D indexToLocation(std::shared_ptr<AComponent> list, int index) override;

    virtual void installDefaults(std::shared_ptr<AComponent> component);
    virtual void installListeners(std::shared_ptr<AComponent> component);

    // ---- geometry ----------------------------------------------------------------------------------
    void maybeUpdateLayoutState();
    void updateLayoutState();
    void updateHorizontalLayoutState(double fixedCellWidth, double fixedCellHeight);
    void redrawList();
    int getModelIndex(int column, int row) const;
    int getRowCount(int column) const;
    double getRowHeight(int column, int row) const;
    double getRowHeight(int row) const { return getRowHeight(0, row); }
    int convertModelToRow(int index) const;
    int convertModelToColumn(int index) const;
    int convertLocationToColumn(double x, double y) const;
    int convertLocationToRow(double x, double y, bool closest) const;
    int convertLocationToRowInColumn(double y, int /*column*/) const { return convertLocationToRow(0, y, true); }
    int convertLocationToModel(double x, double y) const;
    /// One cell; the null rectangle out of range.
    Rectangle getCellBounds(const std::shared_ptr<L>& list, int index) const;
    /// The cells from index1 to index2 (a whole column height or row width across columns).
    Rectangle cellRangeBounds(const std::shared_ptr<L>& list, int index1, int index2) const;

    // ---- listeners -----------------------------------------------------------------------------------
    virtual void onPropertyChanged(const tarsel::com::events::PropertyChanged& event);
    virtual void onMouseEvent(const events::MouseEvent& event);
    virtual void selectAtLocation(const events::MouseEvent& event);
    virtual void onSelectionChanged(const events::ListSelectionEvent& event);
    /// Elements added, removed or changed: the layout is stale.
    virtual void onDataChanged(const events::ListDataEvent& event);

    int getLayoutDirty() const { return layoutDirty; }
    int getColumnCount() const { return columnCount; }
    int getRowsPerColumn() const { return rowsPerColumn; }
    double getCellWidth() const { return cellWidth; }
    double getCellHeight() const { return cellHeight; }
    double getPreferredHeight() const { return preferredHeight; }
    const std::vector<double>& getCellHeights() const { return cellHeights; }
    std::shared_ptr<CellRendererPane> getRendererPane() const { return rendererPane; }

protected:
    BasicListUI() = default;
    std::shared_ptr<L> getList() const { return list.lock(); }
    int sizeOf(const std::shared_ptr<L>& l) const { return l ? l->size() : 0; }

    int layoutDirty = 0;
    std::weak_ptr<L> list;
    std::shared_ptr<CellRendererPane> rendererPane;
    std::vector<double> cellHeights;
    std::vector<double> rowTops;  // the top of each row of cellHeights, in doubles
    double cellHeight = 0;
    double cellWidth = 0;
    double listHeight = 0;
    double listWidth = 0;
    int layoutOrientation = 0;
    int columnCount = 0;
    double preferredHeight = 0;
    int rowsPerColumn = 0;
    int laidOutSize = 0;  // the element count of the last layout
    std::weak_ptr<BasicListUI> self;
};

}  // namespace tarsel::glint::components::ui::basic
