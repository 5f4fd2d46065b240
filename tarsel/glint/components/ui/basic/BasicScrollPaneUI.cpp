/*
 * Keeps a scroll pane's bars, viewport and headers in agreement and scrolls on the wheel. A bar's
 * change event moves the viewport on that bar's axis, and the viewport's change event leads to
 * syncScrollPaneWithViewport, which writes range and value back to both bars. The wheel handler
 * touches the vertical bar alone and leaves the view to follow through that bar's event. The
 * handlers find the pane through a weak pointer set by installUI and do nothing once it is gone.
 */
#include "tarsel/glint/components/ui/basic/BasicScrollPaneUI.h"

#include <algorithm>

#include "tarsel/glint/components/ui/basic/DelegateListeners.h"

namespace tarsel::glint::components::ui::basic {

using events::MouseEvent;

// The constructor is protected, so make_shared cannot be used here. self has to be set before
// installUI runs: the listeners capture it, and an empty one would make them do nothing.
std::shared_ptr<BasicScrollPaneUI> BasicScrollPaneUI::create() {
    std::shared_ptr<BasicScrollPaneUI> made(new BasicScrollPaneUI());
    made->self = made;
    return made;
}

Dimension BasicScrollPaneUI::getMaximumSize(std::shared_ptr<AComponent>) { return Dimension(32767, 32767); }

void BasicScrollPaneUI::installUI(std::shared_ptr<AComponent> component) {
    AComponentUI::installUI(component);
    std::shared_ptr<ScrollPane> pane = std::dynamic_pointer_cast<ScrollPane>(component);
    scrollPane = pane;
    // For a component that is no scroll pane, scrollPane is now empty and nothing is connected.
    if (!pane) return;
    // The listeners hold the delegate weakly, so a connection to a bar or viewport does not keep
    // it alive. A part the pane lacks leaves its connection empty in the list below.
    std::weak_ptr<BasicScrollPaneUI> weak = self;
    boost::signals2::connection vertical, horizontal, view;
    if (std::shared_ptr<ScrollPane::Bar> bar = pane->getVerticalScrollBar()) {
        vertical = bar->DefaultBoundedRangeModel::changeEvents().addTrackedEventListener(
            [weak](void* sender, const DefaultBoundedRangeModel::ChangeEvent& e) {
                if (auto me = weak.lock()) me->onVerticalModelChanged(sender, e);
            },
            weak);
    }
    if (std::shared_ptr<ScrollPane::Bar> bar = pane->getHorizontalScrollBar()) {
        horizontal = bar->DefaultBoundedRangeModel::changeEvents().addTrackedEventListener(
            [weak](void* sender, const DefaultBoundedRangeModel::ChangeEvent& e) {
                if (auto me = weak.lock()) me->onHorizontalModelChanged(sender, e);
            },
            weak);
    }
    if (std::shared_ptr<Viewport> viewport = pane->getViewport()) {
        view = viewport->changeEvents().addTrackedEventListener(
            [weak](void* sender, const Viewport::ChangeEvent& e) {
                if (auto me = weak.lock()) me->onViewportChanged(sender, e);
            },
            weak);
    }
    boost::signals2::connection mouse = pane->mouseEvents().addTrackedEventListener(
        [weak](void* sender, const MouseEvent& e) {
            if (auto me = weak.lock()) me->onMouse(sender, e);
        },
        weak);
    replaceDelegateListeners(*pane, {vertical, horizontal, view, mouse});
    pane->setWheelEventsEnabled(true);
}

// The x of the current position is kept, so that a vertical step does not undo horizontal
// scrolling.
void BasicScrollPaneUI::onVerticalModelChanged(void*, const DefaultBoundedRangeModel::ChangeEvent& event) {
    std::shared_ptr<ScrollPane> pane = scrollPane.lock();
    std::shared_ptr<Viewport> viewport = pane ? pane->getViewport() : nullptr;
    if (!viewport || !event.getSource()) return;
    const Point2D p = viewport->getViewPosition();
    viewport->setViewPosition(Point2D(p.x(), event.getSource()->getValue()));
}

void BasicScrollPaneUI::onHorizontalModelChanged(void*, const DefaultBoundedRangeModel::ChangeEvent& event) {
    std::shared_ptr<ScrollPane> pane = scrollPane.lock();
    std::shared_ptr<Viewport> viewport = pane ? pane->getViewport() : nullptr;
    if (!viewport || !event.getSource()) return;
    const Point2D p = viewport->getViewPosition();
    viewport->setViewPosition(Point2D(event.getSource()->getValue(), p.y()));
}

void BasicScrollPaneUI::onViewportChanged(void*, const Viewport::ChangeEvent&) { syncScrollPaneWithViewport(); }

void BasicScrollPaneUI::syncScrollPaneWithViewport() {
    std::shared_ptr<ScrollPane> pane = scrollPane.lock();
    if (!pane) return;
    std::shared_ptr<Viewport> viewport = pane->getViewport();
    if (!viewport) return;
    const Dimension extent = viewport->getExtentSize();
    const Dimension view = viewport->getViewSize();
    const Point2D position = viewport->getViewPosition();
    if (std::shared_ptr<ScrollPane::Bar> bar = pane->getVerticalScrollBar()) {
        // The upper limit is applied first and zero last, so a view smaller than its extent gives
        // 0. With view height 500 and extent 200, a position of 350 becomes 300; with view height
        // 100 it becomes 0.
        const double value = std::max(0.0, std::min<double>(position.y(), view.height - extent.height));
        bar->setRangeProperties(value, extent.height, 0, view.height, bar->getValueIsAdjusting());
    }
    if (std::shared_ptr<ScrollPane::Bar> bar = pane->getHorizontalScrollBar()) {
        const double value = std::max(0.0, std::min<double>(position.x(), view.width - extent.width));
        bar->setRangeProperties(value, extent.width, 0, view.width, bar->getValueIsAdjusting());
    }
    // Each header follows on one axis and stays at 0 on the other. Headers get the viewport's own
    // position, not the limited value given to the bars.
    if (std::shared_ptr<Viewport> rows = pane->getRowHeader()) rows->setViewPosition(Point2D(0, position.y()));
    if (std::shared_ptr<Viewport> columns = pane->getColumnHeader()) columns->setViewPosition(Point2D(position.x(), 0));
}

void BasicScrollPaneUI::onMouse(void*, const MouseEvent& event) {
    if (event.getType() == MouseEvent::GLINT_MOUSE_WHEEL) onWheel(event);
}

// With value 50, block increment 10 and rotation -2 the new value asked for is 30. Without a
// vertical bar the wheel does nothing.
void BasicScrollPaneUI::onWheel(const MouseEvent& event) {
    std::shared_ptr<ScrollPane> pane = scrollPane.lock();
    if (!pane) return;
    std::shared_ptr<ScrollPane::Bar> bar = pane->getVerticalScrollBar();
    if (!bar) return;
    bar->setValue(bar->getValue() + event.getWheelRotation() * bar->getBlockIncrement());
}

}  // namespace tarsel::glint::components::ui::basic
