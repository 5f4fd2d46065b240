// The one dispatch every mouse listener of the circuit uses. The listeners (background, selection,
// hover) share no base class: each has the operations it needs, and the dispatch calls the one that
// matches the event's type when the class has it and ignores the event otherwise. Wheel events and
// unknown types reach no operation.
//
// A listener's handler `onMouseEvent(sender, event)` runs `dispatchMouseEvent(*this, event)`;
// `connectMouseListener` binds that handler into a component's mouse-event signal, tracked by the
// listener's owner, so that the connection ends with the owner.
#pragma once

#include <memory>

#include <boost/signals2/connection.hpp>

#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui::components::ui {

/// Calls the listener's operation for the event's type (pressed, released, entered, exited,
/// clicked, moved, dragged) when the listener class has one; does nothing otherwise.
template <class Listener>
void dispatchMouseEvent(Listener& listener, const tarsel::glint::components::events::MouseEvent& event) {
    using tarsel::glint::components::events::MouseEvent;
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_PRESSED:
            if constexpr (requires { listener.mousePressed(event); }) listener.mousePressed(event);
            break;
        case MouseEvent::GLINT_MOUSE_RELEASED:
            if constexpr (requires { listener.mouseReleased(event); }) listener.mouseReleased(event);
            break;
        case MouseEvent::GLINT_MOUSE_ENTERED:
            if constexpr (requires { listener.mouseEntered(event); }) listener.mouseEntered(event);
            break;
        case MouseEvent::GLINT_MOUSE_EXITED:
            if constexpr (requires { listener.mouseExited(event); }) listener.mouseExited(event);
            break;
        case MouseEvent::GLINT_MOUSE_CLICKED:
            if constexpr (requires { listener.mouseClicked(event); }) listener.mouseClicked(event);
            break;
        case MouseEvent::GLINT_MOUSE_MOVED:
            if constexpr (requires { listener.mouseMoved(event); }) listener.mouseMoved(event);
            break;
        case MouseEvent::GLINT_MOUSE_DRAGGED:
            if constexpr (requires { listener.mouseDragged(event); }) listener.mouseDragged(event);
            break;
        default: break;
    }
}

/// Binds the listener's `onMouseEvent` into the component's mouse-event signal. The listener lives
/// inside `owner` (a delegate): the connection is dropped once the owner is gone, and the owner is
/// kept alive while a call runs.
template <class Listener, class Owner>
boost::signals2::connection connectMouseListener(tarsel::glint::components::AComponent& component, Listener& listener,
                                                 const std::weak_ptr<Owner>& owner) {
    Listener* target = &listener;
    return component.mouseEvents().addTrackedEventListener(
        [target](void* sender, const tarsel::glint::components::events::MouseEvent& event) {
            target->onMouseEvent(sender, event);
        },
        owner);
}

}  // namespace gwl::gui::components::ui
