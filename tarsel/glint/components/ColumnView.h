// A row of lists side by side, each in a scroll pane of its own (its vertical bar always shown),
// all inside one outer scroll pane that scrolls the row horizontally. Lists are only ever added,
// at the end; a list's column index is its position. A new list takes the view's font at the
// time it is made and the width under "ColumnView.fixedColumnWidth" (120 when absent).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/GridLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components {

template <class L>
class ColumnView : public AContainer {
public:
    static std::shared_ptr<ColumnView> create() { return AComponent::create<ColumnView>(); }

    /// The delegate registered for exactly this class; none without a creator.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override {
        return lookAndFeel ? lookAndFeel->getUI<ColumnView>() : nullptr;
    }
    void postConstructor() override {
        setLayout(BorderLayout::create());
        panel = Panel::create();
        gridLayout = GridLayout::create(0, 1, 0, 0);
        panel->setLayout(gridLayout);
        scrollPane = ScrollPane::create(panel);
        addImpl(ComponentRef(scrollPane), -1, nullptr);
    }
    ~ColumnView() override = default;

    /// A new list at the end, in a pane of its own; the grid gets one column per list.
    std::shared_ptr<L> addList() {
        std::shared_ptr<ScrollPane> pane = createListPane();
        panel->addImpl(ComponentRef(pane), -1, nullptr);
        const int count = static_cast<int>(lists.size());
        if (count != gridLayout->getColumns()) gridLayout->setColumns(count);
        validate();
        return getList(count - 1);
    }
    /// One list with the cached column width and the view's current font, and its scroll pane.
    std::shared_ptr<ScrollPane> createListPane() {
        std::shared_ptr<L> list = L::create();
        std::shared_ptr<ScrollPane> pane = ScrollPane::create(list);
        list->setFixedCellWidth(getUIPropertyCached(double, "ColumnView.fixedColumnWidth", 120.0));
        list->setFont(getFont());
        lists.push_back(list);
        pane->setVerticalScrollBarPolicy(ScrollPane::VERTICAL_ALWAYS);
        return pane;
    }
    /// The list of column `index`; empty for an index at or past the count (a negative one too).
    std::shared_ptr<L> getList(int index) const {
        const auto at = static_cast<std::size_t>(static_cast<unsigned>(index));
        return at < lists.size() ? lists[at] : nullptr;
    }
    int getNumLists() const { return static_cast<int>(lists.size()); }
    std::shared_ptr<ScrollPane> getScrollPane() const { return scrollPane; }
    std::shared_ptr<Panel> getPanel() const { return panel; }
    std::shared_ptr<GridLayout> getGridLayout() const { return gridLayout; }

protected:
    friend class AComponent;
    ColumnView() { setName("ColumnView"); }

private:
    std::shared_ptr<ScrollPane> scrollPane;
    std::shared_ptr<GridLayout> gridLayout;
    std::shared_ptr<Panel> panel;
    std::vector<std::shared_ptr<L>> lists;
};

}  // namespace tarsel::glint::components
