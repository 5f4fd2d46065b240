// The mouse on the circuit's background (the events addressed to the circuit view's content pane
// itself): a left press and drag draws the rubber band and its release selects every node whose
// centre lies inside it; a drag with any other buttons pans the visible part of the circuit; every
// click goes to the circuit controller, which opens the background's menu on the right button.
//
// The circuit view's delegate holds one listener and connects its `onMouseEvent` to the content
// pane (see MouseDispatch.h). The rubber band is made with the listener and joins the content pane
// at the first left press; from then on it stays there, shown from a left press to the next left
// release.
//
// GUI thread only; no lock of its own. The view's operations take the view's and the components'
// timed locks, whose DeadLockException passes out of the handler.
#pragma once

#include <memory>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace gwl::gui::components::ui {

class GwlCircuidMouseListener {
public:
    using MouseEvent = tarsel::glint::components::events::MouseEvent;
    using Band = tarsel::glint::components::ComponentWrapper<tarsel::glint::svg::graphicElements::Rect>;

    /// Both points at (0, 0); the band in user units with the style "GwlSelection.selectingStyle"
    /// (the empty style when that default is not a style), in no container yet.
    GwlCircuidMouseListener();
    virtual ~GwlCircuidMouseListener() = default;
    GwlCircuidMouseListener(const GwlCircuidMouseListener&) = delete;
    GwlCircuidMouseListener& operator=(const GwlCircuidMouseListener&) = delete;

    /// The handler bound into the content pane's mouse-event signal; the sender is not used.
    void onMouseEvent(void* sender, const MouseEvent& event);

    /// Moves the view position by the pointer's move in root coordinates, kept inside the pane.
    virtual void pan(const MouseEvent& event);
    /// Puts the band (empty, at the press point) on the content pane, shows it and clears the
    /// selection.
    virtual void startSelecting(const MouseEvent& event);
    /// Stretches the band from the press point to the pointer.
    virtual void resizeSelecting(const MouseEvent& event);
    /// Hides the band and selects the visible nodes whose centres lie inside it, edges included:
    /// the children of the node layer (GwlNodeUI::NODE_Z_LOW to NODE_Z_HIGH; flags and the band lie
    /// below it, connections above it).
    virtual void stopSelecting(const MouseEvent& event);

    virtual void mousePressed(const MouseEvent& event);
    virtual void mouseReleased(const MouseEvent& event);
    virtual void mouseEntered(const MouseEvent& event);
    virtual void mouseExited(const MouseEvent& event);
    virtual void mouseClicked(const MouseEvent& event);
    virtual void mouseMoved(const MouseEvent& event);
    virtual void mouseDragged(const MouseEvent& event);

    const tarsel::glint::Point2D& getPressPoint() const { return pressPoint; }
    const tarsel::glint::Point2D& getLastRootPoint() const { return lastRootPoint; }
    std::shared_ptr<Band> getBand() const { return band; }

private:
    tarsel::glint::Point2D pressPoint{0.0, 0.0};     // content-pane coordinates
    tarsel::glint::Point2D lastRootPoint{0.0, 0.0};  // root coordinates, for panning
    std::shared_ptr<Band> band;
};

}  // namespace gwl::gui::components::ui
