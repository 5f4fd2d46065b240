// The toolkit's column browser over a tree of strings, and the column views the basic look and
// feel gives a delegate: one of string lists, one of the browser's columns.
#pragma once

#include <string>

#include "tarsel/glint/components/AColumnBrowser.h"
#include "tarsel/glint/components/ColumnBrowserListCellRenderer.h"
#include "tarsel/glint/components/ColumnView.h"
#include "tarsel/glint/components/DefaultListModel.h"
#include "tarsel/glint/components/DefaultListSelectionModel.h"
#include "tarsel/glint/components/DefaultTreeModel.h"
#include "tarsel/glint/components/List.h"

namespace tarsel::glint::components {

using StringColumnBrowser = AColumnBrowser<DefaultTreeModel<std::string>, ColumnBrowserListCellRenderer,
                                           DefaultListModel, DefaultListSelectionModel>;
using StringColumnBrowserList = StringColumnBrowser::ColumnList;
using StringColumnBrowserView = StringColumnBrowser::ColumnViewType;
using StringListColumnView = ColumnView<List<std::string>>;

}  // namespace tarsel::glint::components
