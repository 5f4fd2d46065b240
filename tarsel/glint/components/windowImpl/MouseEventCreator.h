// Turns a window's native mouse callbacks (press, release, move, wheel, in client pixels) into mouse
// events on the window's root component. It is where clicks and drags are recognised: a release at
// the very point of the press is a click, a move with a button down is a drag. Entered and exited
// events come from the component tree itself.
//
// Each window clones the toolkit's prototype when its root pane is set up, so a prototype of a
// subclass changes how every window set up afterwards reads the mouse. GUI thread only.
#pragma once

#include <memory>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace tarsel::glint::components {

class AComponent;

class MouseEventCreator : public tarsel::com::events::EventSender<events::MouseEvent> {
public:
    virtual ~MouseEventCreator() = default;

    /// Copies the root and the last event into `target`.
    virtual void copyTo(const std::shared_ptr<MouseEventCreator>& target);
    /// A new creator with this one's state.
    virtual std::shared_ptr<MouseEventCreator> clone();
    virtual void setRoot(std::shared_ptr<AComponent> root);
    /// Each call fires its events to this creator's listeners, then to the root's
    /// processMouseEvent. Without a root they throw IllegalStateException "root==NULL".
    virtual void mousePressed(const double& x, const double& y, int buttons);
    virtual void mouseReleased(const double& x, const double& y, int buttons);
    virtual void mouseMoved(const double& x, const double& y);
    virtual void mouseWheel(const double& x, const double& y, float rotation);

    const events::MouseEvent& getLastEvent() const { return lastEvent; }

protected:
    void fireEvent(events::MouseEvent& event);
    /// Stores a new event of the root as the last one.
    void store(const double& x, const double& y, int buttons, int type);

    events::MouseEvent lastEvent;
    std::shared_ptr<AComponent> root;
};

}  // namespace tarsel::glint::components
