#include "gui/components/ui/GwlCircuidMouseListener.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlNodeUI.h"
#include "gui/components/ui/MouseDispatch.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components::ui {

using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::svg::units::Unit;

namespace {

/// The circuit view around the event's source (the content pane), or none.
std::shared_ptr<GwlCircuidView> viewOf(const tarsel::glint::components::events::MouseEvent& event) {
    std::shared_ptr<AComponent> source = event.getSource();
    return source ? source->getFirstContainer<GwlCircuidView>() : nullptr;
}

/// The band's rectangle is drawn in the pane's own numbers: no unit conversion.
void setUserUnit(Unit& unit, double value) {
    unit.value = value;
    unit.type = Unit::PIXEL;
}

}  // namespace

GwlCircuidMouseListener::GwlCircuidMouseListener() : band(Band::create()) {
    auto rect = band->getElement();
    setUserUnit(rect->x, rect->x.value);
    setUserUnit(rect->y, rect->y.value);
    setUserUnit(rect->width, rect->width.value);
    setUserUnit(rect->height, rect->height.value);
    tarsel::glint::svg::graphicElements::Style style;
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("GwlSelection.selectingStyle", style);
    band->setStyle(style);
}

void GwlCircuidMouseListener::onMouseEvent(void* /*sender*/, const MouseEvent& event) {
    dispatchMouseEvent(*this, event);
}

void GwlCircuidMouseListener::mousePressed(const MouseEvent& event) {
    pressPoint = event.getLocation();
    lastRootPoint = event.getLocationOnRoot();
    if (event.getButtons() == MouseEvent::BUTTON_LEFT) startSelecting(event);
}

void GwlCircuidMouseListener::mouseReleased(const MouseEvent& event) {
    if (event.getButtons() == MouseEvent::BUTTON_LEFT) stopSelecting(event);
}

void GwlCircuidMouseListener::mouseDragged(const MouseEvent& event) {
    if (event.getButtons() == MouseEvent::BUTTON_LEFT)
        resizeSelecting(event);
    else
        pan(event);
}

void GwlCircuidMouseListener::mouseClicked(const MouseEvent& event) {
    // Every click, whatever its buttons: the controller opens the background's menu on the right
    // button and closes an open menu otherwise.
    controlOf(viewOf(event))->handleMouseEvent(event);
}

void GwlCircuidMouseListener::mouseEntered(const MouseEvent& /*event*/) {}
void GwlCircuidMouseListener::mouseExited(const MouseEvent& /*event*/) {}
void GwlCircuidMouseListener::mouseMoved(const MouseEvent& /*event*/) {}

void GwlCircuidMouseListener::startSelecting(const MouseEvent& event) {
    std::shared_ptr<GwlCircuidView> view = viewOf(event);
    if (!view) return;
    if (!view->getContentPane()->isChild(band)) view->addComponent(band, 1.0f, false);
    auto rect = band->getElement();
    setUserUnit(rect->x, pressPoint.x());
    setUserUnit(rect->y, pressPoint.y());
    setUserUnit(rect->width, 0.0);
    setUserUnit(rect->height, 0.0);
    band->updateBounds();
    band->setVisible(true);
    view->getSelection()->clearSelection();
}

void GwlCircuidMouseListener::resizeSelecting(const MouseEvent& event) {
    // Left of or above the press point the sizes are negative; the band's bounds come from the
    // rectangle's bounding box and are never negative.
    auto rect = band->getElement();
    setUserUnit(rect->width, event.getLocation().x() - pressPoint.x());
    setUserUnit(rect->height, event.getLocation().y() - pressPoint.y());
    band->updateBounds();
    band->redraw();
}

void GwlCircuidMouseListener::stopSelecting(const MouseEvent& event) {
    band->setVisible(false);
    std::shared_ptr<GwlCircuidView> view = viewOf(event);
    if (!view) return;
    view->redraw();

    const Rectangle r = band->getBounds();
    const auto& children = view->getContentPane()->getComponents();
    GwlSelection::SelectedList chosen;
    for (std::size_t i = static_cast<std::size_t>(std::max(view->indexOfZ(GwlNodeUI::NODE_Z_LOW), 0));
         i < children.size(); ++i) {
        std::shared_ptr<AComponent> child = children[i].lock();
        if (!child || !child->isVisible()) continue;
        const float z = GwlCircuidView::zOf(child, FLT_MIN);
        if (z > GwlNodeUI::NODE_Z_HIGH) break;
        // Without any child of the node layer the walk starts at the first child: flags, the
        // selection frame and the band lie there and are never selected.
        if (z < GwlNodeUI::NODE_Z_LOW) continue;
        const Rectangle& b = child->getBounds();
        const double cx = b.x + b.width * 0.5;
        const double cy = b.y + b.height * 0.5;
        if (r.x <= cx && cx <= r.x + r.width && r.y <= cy && cy <= r.y + r.height) chosen.push_back(child);
    }
    view->getSelection()->setSelection(chosen);
}

void GwlCircuidMouseListener::pan(const MouseEvent& event) {
    std::shared_ptr<GwlCircuidView> view = viewOf(event);
    if (!view) return;
    auto viewport = view->getViewport();
    // A hidden source gives no root location (the null point): such a step moves nothing, and the
    // next one counts from the last real location.
    const Point2D& root = event.getLocationOnRoot();
    if (!std::isfinite(root.x()) || !std::isfinite(root.y())) return;
    if (!std::isfinite(lastRootPoint.x()) || !std::isfinite(lastRootPoint.y())) {
        lastRootPoint = root;
        return;
    }
    const Point2D position = viewport->getViewPosition();
    double x = position.x() + (root.x() - lastRootPoint.x());
    double y = position.y() + (root.y() - lastRootPoint.y());
    // The circuit view's own size, not the viewport's; with a pane smaller than the view the upper
    // bound wins.
    const std::shared_ptr<AComponent> pane = viewport->getView();
    const double maxX = pane->getWidth() - view->getWidth();
    const double maxY = pane->getHeight() - view->getHeight();
    x = std::min(std::max(x, 0.0), maxX);
    y = std::min(std::max(y, 0.0), maxY);
    viewport->setViewPosition(Point2D(x, y));
    lastRootPoint = root;
    // The view's position is saved with the circuit.
    if (x != position.x() || y != position.y()) processing::noteStateChangedOfView(view);
}

}  // namespace gwl::gui::components::ui
