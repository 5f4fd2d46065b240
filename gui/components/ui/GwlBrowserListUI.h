// The delegate of the browser's column lists: the list delegate's geometry, painting and selection,
// with the browser's selection colours ("GwlBrowserList.selectedEntryStyle": its fill is the
// selection background, its stroke the selection foreground), and a value drag: a press on a row
// picks the row, a drag hands that row's `setValue` the pointer's x as a share of the list's width
// (clamped to 0..1), a release ends it. The pressed row takes the value also when the pointer has
// left it. A row whose text is cut (it ends in "…") gives the list that whole text as its tooltip
// while the pointer moves over it. GUI thread only.
#pragma once

#include <memory>

#include "gui/components/browser/BrowserComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/basic/BasicListUI.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components::ui {

class GwlBrowserListUI : public tarsel::glint::components::ui::basic::BasicListUI<BrowserColumnList> {
public:
    /// The UI default that holds the selection colours.
    static constexpr const char* SELECTED_ENTRY_STYLE_KEY = "GwlBrowserList.selectedEntryStyle";

    static std::shared_ptr<GwlBrowserListUI> create();
    ~GwlBrowserListUI() override;

    /// The list delegate's installation, then the selection colours, then the value drag.
    void installUI(std::shared_ptr<tarsel::glint::components::AComponent> component) override;

    using BasicListUI::onMouseEvent;
    /// Press, drag and release of the value drag; other events are left to the list delegate.
    void onMouseEvent(void* sender, const tarsel::glint::components::events::MouseEvent& event);

    int getPressedIndex() const { return pressedIndex; }
    const tarsel::glint::svg::graphicElements::Style& getSelectedEntryStyle() const { return selectedEntryStyle; }

protected:
    GwlBrowserListUI() = default;

private:
    void installSelectionColours(const std::shared_ptr<BrowserColumnList>& list);
    void installValueDrag(const std::shared_ptr<BrowserColumnList>& list);
    /// The row whose cell holds `p`; -1 outside every row.
    int rowAt(const tarsel::glint::Point2D& p);
    /// The list's tooltip: the whole text of `row` when its cell cuts it, else none.
    void showWholeTextOf(const std::shared_ptr<BrowserColumnList>& list, int row);

    tarsel::glint::svg::graphicElements::Style selectedEntryStyle;
    int pressedIndex = -1;
    std::weak_ptr<GwlBrowserListUI> selfBrowserUI;
};

}  // namespace gwl::gui::components::ui
