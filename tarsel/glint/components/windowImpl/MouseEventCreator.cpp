/*
 * Keeps the last mouse event as its only memory of the mouse and compares each native callback
 * with it to tell clicks from releases and drags from moves. Each callback stores the new event
 * first and then fires it, so the state has changed even when `fireEvent` throws for want of a
 * root.
 */
#include "tarsel/glint/components/windowImpl/MouseEventCreator.h"

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {

using events::MouseEvent;

void MouseEventCreator::copyTo(const std::shared_ptr<MouseEventCreator>& target) {
    if (!target) return;
    target->root = root;
    target->lastEvent = lastEvent;
}

// Makes a plain `MouseEventCreator`, so a subclass must override this for its clones to keep its
// behaviour. Listeners are not copied.
std::shared_ptr<MouseEventCreator> MouseEventCreator::clone() {
    auto made = std::make_shared<MouseEventCreator>();
    copyTo(made);
    return made;
}

void MouseEventCreator::setRoot(std::shared_ptr<AComponent> newRoot) { root = std::move(newRoot); }

void MouseEventCreator::store(const double& x, const double& y, int buttons, int type) {
    lastEvent = MouseEvent(root, Point2D(x, y), buttons, type);
}

void MouseEventCreator::fireEvent(MouseEvent& event) {
    if (!root) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "root==NULL");
    // The copy also keeps the component alive until the event has been processed.
    std::shared_ptr<AComponent> target = root;  // a listener may replace the root
    notifyListeners(this, event);
    target->processMouseEvent(event);
}

void MouseEventCreator::mousePressed(const double& x, const double& y, int buttons) {
    store(x, y, buttons, MouseEvent::GLINT_MOUSE_PRESSED);
    fireEvent(lastEvent);
}

void MouseEventCreator::mouseReleased(const double& x, const double& y, int buttons) {
    const Point2D& at = lastEvent.getLocation();
    // Press and release at (10, 10) give released and clicked; a release at (11, 10) gives
    // released only. After a drag the last type is no longer pressed, so returning to the start is
    // no click.
    if (lastEvent.getType() == MouseEvent::GLINT_MOUSE_PRESSED && at.x() == x && at.y() == y) {
        // A release where the press was: released, then clicked.
        store(x, y, buttons, MouseEvent::GLINT_MOUSE_CLICKED);
        MouseEvent released(root, Point2D(x, y), buttons, MouseEvent::GLINT_MOUSE_RELEASED);
        fireEvent(released);
        fireEvent(lastEvent);
        return;
    }
    store(x, y, buttons, MouseEvent::GLINT_MOUSE_RELEASED);
    fireEvent(lastEvent);
}

void MouseEventCreator::mouseMoved(const double& x, const double& y) {
    const int type = lastEvent.getType();
    if (lastEvent.getButtons() > 0 && type != MouseEvent::GLINT_MOUSE_RELEASED &&
        type != MouseEvent::GLINT_MOUSE_CLICKED) {
        const Point2D& at = lastEvent.getLocation();
        // Returning without storing keeps the press as the last event, so a release here still
        // counts as a click.
        if (at.x() == x && at.y() == y) return;  // a button is down and nothing moved
        store(x, y, lastEvent.getButtons(), MouseEvent::GLINT_MOUSE_DRAGGED);
        fireEvent(lastEvent);
        return;
    }
    store(x, y, 0, MouseEvent::GLINT_MOUSE_MOVED);
    fireEvent(lastEvent);
}

void MouseEventCreator::mouseWheel(const double& x, const double& y, float rotation) {
    store(x, y, 0, MouseEvent::GLINT_MOUSE_WHEEL);
    lastEvent.setWheelRotation(rotation);
    fireEvent(lastEvent);
}

}  // namespace tarsel::glint::components
