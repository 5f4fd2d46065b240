#include "gui/components/ui/GwlSelectionMouseListener.h"

#include <cmath>
#include <limits>

#include "gui/components/Formatters.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/MouseDispatch.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Viewport.h"

namespace gwl::gui::components::ui {

using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;

namespace {

bool isFinitePoint(const Point2D& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

/// The circuit view around the event's source, or none.
std::shared_ptr<GwlCircuidView> circuitViewOf(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    return source ? source->getFirstContainer<GwlCircuidView>() : nullptr;
}

/// The pointer of the event in the view's coordinates: not finite while the view is hidden.
Point2D inView(const GwlCircuidView& view, const MouseEvent& event) {
    return view.pointFromScreen(event.getLocationOnRoot());
}

/// The hover's two operations, and nothing else: a hover listener never hears presses or drags,
/// although it inherits the operations.
struct HoverOperations {
    GwlHoverMouseListener& listener;
    void mouseClicked(const MouseEvent& event) { listener.mouseClicked(event); }
    void mouseMoved(const MouseEvent& event) { listener.mouseMoved(event); }
};

}  // namespace

Point2D GwlSelectionMouseListener::unsetPoint() {
    const double inf = std::numeric_limits<double>::infinity();
    return Point2D(inf, inf);
}

void GwlSelectionMouseListener::onMouseEvent(void* /*sender*/, const MouseEvent& event) {
    dispatchMouseEvent(*this, event);
}

void GwlSelectionMouseListener::mousePressed(const MouseEvent& event) {
    const std::shared_ptr<GwlCircuidView> view = circuitViewOf(event);
    if (!view) return;
    lastPoint = inView(*view, event);
}

void GwlSelectionMouseListener::mouseDragged(const MouseEvent& event) {
    if (event.getButtons() != MouseEvent::BUTTON_LEFT) return;
    const auto selection = std::dynamic_pointer_cast<GwlSelection>(event.getSource());
    if (!selection) return;
    const std::shared_ptr<GwlCircuidView> view = selection->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    const Point2D p = inView(*view, event);
    // Before any press, or from a point the hidden view could not convert, the step cannot be
    // measured: it moves nothing, and the next one counts from here.
    if (isFinitePoint(p) && isFinitePoint(lastPoint)) {
        moveSelection(selection, Point2D(p.x() - lastPoint.x(), p.y() - lastPoint.y()));
        // The view is saved with the circuit: the host hears that it changed.
        processing::noteStateChangedOfView(view);
    }
    if (isFinitePoint(p)) lastPoint = p;
    selection->redraw();
}

void GwlSelectionMouseListener::mouseClicked(const MouseEvent& event) {
    const std::shared_ptr<GwlCircuidView> view = circuitViewOf(event);
    if (!view) return;
    controlOf(view)->handleMouseEvent(event);
}

void GwlSelectionMouseListener::moveSelection(const std::shared_ptr<GwlSelection>& selection, const Point2D& d) {
    if (!selection || !isFinitePoint(d)) return;
    // The frame follows its members.
    selection->moveMembersBy(d);
    if (const std::shared_ptr<IFormatter> formatter = selection->getFormatter()) {
        const Point2D cursor = formatter->getCursor();
        formatter->setCursor(Point2D(cursor.x() + d.x(), cursor.y() + d.y()));
    }
}

void GwlHoverMouseListener::onMouseEvent(void* /*sender*/, const MouseEvent& event) {
    HoverOperations operations{*this};
    dispatchMouseEvent(operations, event);
}

void GwlHoverMouseListener::setHover(const std::shared_ptr<GwlHover>& marker) { hover = marker; }

void GwlHoverMouseListener::mouseMoved(const MouseEvent& event) {
    const std::shared_ptr<GwlHover> marker = hover.lock();
    if (!marker) return;
    const std::shared_ptr<GwlCircuidView> view = marker->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    // The pointer in circuit coordinates: its place in the view plus the view position (the
    // window's point plus the view position for the editor, whose view fills its window).
    const std::shared_ptr<tarsel::glint::components::Viewport> viewport = view->getViewport();
    if (!viewport) return;
    const Point2D inCircuitView = inView(*view, event);
    const Point2D position = viewport->getViewPosition();
    const Point2D p(inCircuitView.x() + position.x(), inCircuitView.y() + position.y());
    const Point2D at = marker->getLocation();
    moveSelection(marker,
                  Point2D(p.x() - at.x() - marker->getWidth() * 0.5, p.y() - at.y() - marker->getHeight() * 0.5));
    marker->redraw();
}

void GwlHoverMouseListener::mouseClicked(const MouseEvent& /*event*/) {
    const std::shared_ptr<GwlHover> marker = hover.lock();
    if (!marker) return;
    if (const std::shared_ptr<GwlCircuidView> view = marker->getFirstContainer<GwlCircuidView>()) view->remove(marker);
}

}  // namespace gwl::gui::components::ui
