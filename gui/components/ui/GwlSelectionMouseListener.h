// The mouse listeners that move groups of circuit components with the pointer.
//
// `GwlSelectionMouseListener` drags the selection: a press on the selection frame remembers the
// pointer, a left drag moves every selected component, the frame and the formatter's cursor by the
// pointer's displacement (so components added to the selection later continue where the group now
// lies), and a click goes to the circuit controller (the right button opens the selection's menu).
// The selection's delegate connects it to the selection's own mouse events.
//
// `GwlHoverMouseListener` moves the hover marker: the hover's delegate connects it to every mouse
// event of the window that holds the marker. While the pointer moves, the marker and what it
// carries (a new pin) follow it, the marker centred on the pointer; a click takes the marker out of
// the circuit view and leaves what it carried where it is. It hears only moves and clicks.
//
// A step that cannot be measured (no press seen yet, a point the view cannot convert because it is
// hidden) moves nothing: an infinite displacement would end in the saved project.
//
// GUI thread only; no lock of its own. Moving takes each component's timed lock, removing the
// marker the view's component-tree lock; their DeadLockException passes out of the handler.
#pragma once

#include <memory>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui::components {
class GwlHover;
class GwlSelection;
}  // namespace gwl::gui::components

namespace gwl::gui::components::ui {

class GwlSelectionMouseListener {
public:
    using MouseEvent = tarsel::glint::components::events::MouseEvent;
    using Point2D = tarsel::glint::Point2D;

    GwlSelectionMouseListener() = default;
    virtual ~GwlSelectionMouseListener() = default;
    GwlSelectionMouseListener(const GwlSelectionMouseListener&) = delete;
    GwlSelectionMouseListener& operator=(const GwlSelectionMouseListener&) = delete;

    /// The handler bound into the selection's mouse-event signal: pressed, dragged and clicked.
    void onMouseEvent(void* sender, const MouseEvent& event);

    /// Remembers the pointer in the circuit view's coordinates (any buttons).
    virtual void mousePressed(const MouseEvent& event);
    /// With the left button alone: moves the selection by the pointer's move since the last press
    /// or drag.
    virtual void mouseDragged(const MouseEvent& event);
    /// Hands the click to the controller of the circuit view around the source.
    virtual void mouseClicked(const MouseEvent& event);

    /// Moves every living selected component, the selection itself and its formatter's cursor by
    /// `d`. A displacement that is not finite moves nothing.
    void moveSelection(const std::shared_ptr<GwlSelection>& selection, const Point2D& d);

    /// The pointer's last position in the circuit view's coordinates; the unset point before the
    /// first press.
    const Point2D& getLastPoint() const { return lastPoint; }

private:
    Point2D lastPoint = unsetPoint();

    static Point2D unsetPoint();
};

class GwlHoverMouseListener : public GwlSelectionMouseListener {
public:
    GwlHoverMouseListener() = default;
    ~GwlHoverMouseListener() override = default;

    /// The handler bound into the window's mouse events: moved and clicked only.
    void onMouseEvent(void* sender, const MouseEvent& event);

    /// Takes the marker out of its circuit view; its components stay where they are.
    void mouseClicked(const MouseEvent& event) override;
    /// Moves the marker and what it carries so that the marker's centre lies under the pointer.
    virtual void mouseMoved(const MouseEvent& event);

    void setHover(const std::shared_ptr<GwlHover>& marker);
    std::shared_ptr<GwlHover> getHover() const { return hover.lock(); }

private:
    std::weak_ptr<GwlHover> hover;
};

}  // namespace gwl::gui::components::ui
