// The delegate of scroll panes: it keeps the pane's scroll bars and viewport in step (a bar's
// value moves the view on its axis; a change of the viewport sets both bars' ranges and moves the
// headers with the view) and turns the mouse wheel over the pane into vertical scrolling by the
// wheel rotation times the vertical bar's block increment. It draws nothing of its own.
//
// The connections are made to the bars and the viewport present at installation; a delegate
// installed again on the same pane replaces the earlier one's connections.
#pragma once

#include <memory>

#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui::basic {

class BasicScrollPaneUI : public AComponentUI {
public:
    static std::shared_ptr<BasicScrollPaneUI> create();

    /// 32767 by 32767 for any pane.
    Dimension getMaximumSize(std::shared_ptr<AComponent> component) override;
    void installUI(std::shared_ptr<AComponent> component) override;

    virtual void onVerticalModelChanged(void* sender, const DefaultBoundedRangeModel::ChangeEvent& event);
    virtual void onHorizontalModelChanged(void* sender, const DefaultBoundedRangeModel::ChangeEvent& event);
    virtual void onViewportChanged(void* sender, const Viewport::ChangeEvent& event);
    virtual void onMouse(void* sender, const events::MouseEvent& event);
    /// Sets the bars' ranges from the viewport and moves the headers.
    void syncScrollPaneWithViewport();
    void onWheel(const events::MouseEvent& event);

    std::shared_ptr<ScrollPane> getScrollPane() const { return scrollPane.lock(); }

protected:
    BasicScrollPaneUI() = default;

    std::weak_ptr<BasicScrollPaneUI> self;
    std::weak_ptr<ScrollPane> scrollPane;
};

}  // namespace tarsel::glint::components::ui::basic
