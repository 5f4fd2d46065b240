// The process-wide keeper of the selected menu path: the chain of menu elements from the outermost
// open popup menu down to the entry under the mouse. Popup menus and submenus open and close by
// joining and leaving the path; the manager tells every element that joins or leaves it. It can
// also route a mouse event to the element under the mouse across every open popup, making the
// exit and enter events itself. GUI thread only; no lock.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/IMenuElement.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace tarsel::glint::components {

class MenuSelectionManager
    : public tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<MenuSelectionManager>> {
public:
    using ChangeSender = tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<MenuSelectionManager>>;

    /// The single instance, made with an empty path on first use; a call after its exit-time
    /// destruction throws std::logic_error "Dead Reference Detected".
    static MenuSelectionManager& getInstance();

    /// Keeps the common head of the old and the new path, tells the old tail's elements that they
    /// left (the deepest first) and the new tail's that they joined (empty entries skipped), then
    /// sends ChangedEvent, also when nothing changed.
    void setSelectedPath(const IMenuElement::Path& path);
    IMenuElement::Path getSelectedPath() const { return selection; }
    /// Sets the empty path unless it is empty already (then: no event).
    void clearSelectedPath();
    /// Delivers the event to the innermost open menu element under its point, with the exited and
    /// entered events of a move between elements.
    void processMouseEvent(const events::MouseEvent& event);
    /// The component of the innermost open menu element that contains the point (in `source`'s
    /// coordinates, or screen coordinates without a source); empty when none does.
    std::shared_ptr<AComponent> findMenuComponentAt(const std::shared_ptr<AComponent>& source, const Point2D& point);
    /// Whether the component shows the path's first element or any element below it.
    bool isPartOfSelectedMenu(const std::shared_ptr<AComponent>& component);
    /// "{}" for an empty path, else the elements' texts joined by ">>".
    static std::string pathToString(const IMenuElement::Path& path);

    ChangeSender& changeEvents() { return *this; }

private:
    template <class>
    friend struct MenuSelectionManagerCreator;
    MenuSelectionManager() = default;

    struct Hit {
        std::size_t index = 0;  // the path element whose sub-element was hit
        std::shared_ptr<IMenuElement> element;
        Point2D location{0.0, 0.0};  // in the hit component's coordinates
    };
    /// The search of processMouseEvent over a copy of the path; the element is empty on no hit.
    Hit findHit(const IMenuElement::Path& path, const Point2D& screenPoint) const;

    IMenuElement::Path selection;
};

}  // namespace tarsel::glint::components
