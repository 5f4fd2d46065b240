// The browser's column browser and its parts, over a tree of BrowserNodeData entries: one name for
// each, so that the windows, the delegates and the look and feel's registry agree on the classes.
#pragma once

#include "gui/components/browser/BrowserNodeData.h"
#include "gui/components/browser/GwlBrowserCellRenderer.h"
#include "tarsel/glint/components/AColumnBrowser.h"
#include "tarsel/glint/components/DefaultListModel.h"
#include "tarsel/glint/components/DefaultListSelectionModel.h"
#include "tarsel/glint/components/DefaultTreeModel.h"
#include "tarsel/glint/components/ui/basic/BasicColumnViewUI.h"

namespace gwl::gui::components {

using BrowserTreeModel = tarsel::glint::components::DefaultTreeModel<BrowserNodeData>;
/// The column browser of every browser window.
using BrowserComponent =
    tarsel::glint::components::AColumnBrowser<BrowserTreeModel, GwlBrowserCellRenderer,
                                              tarsel::glint::components::DefaultListModel,
                                              tarsel::glint::components::DefaultListSelectionModel>;
/// One row of a column: a copy of a tree node's entry and the node.
using BrowserEntry = BrowserComponent::Entry;
/// The list of one column.
using BrowserColumnList = BrowserComponent::ColumnList;
/// The horizontally scrolling row of columns.
using BrowserColumnView = BrowserComponent::ColumnViewType;
using BrowserCellRenderer = GwlBrowserCellRenderer<BrowserEntry>;
/// The delegate of the row of columns: the toolkit's, made for the browser's column view.
using BrowserColumnViewUI = tarsel::glint::components::ui::basic::BasicColumnViewUI<BrowserColumnView>;

}  // namespace gwl::gui::components
