// A popup menu: a container of menu items shown in a frameless window of its own, above the window
// of the component it belongs to (its invoker). It is also a menu element: joining and leaving the
// menu selection manager's path shows and hides it (a submenu through its Menu). The window is
// made on the first showing and kept; its content pane holds the popup weakly, so the popup's
// users keep it alive. A popup destroyed while shown has its window closed (from the loop).
//
// Instantiated once, as APopupMenu<DefaultSingleSelectionModell> (in PopupMenu.cpp); PopupMenu
// derives from it. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/IMenuElement.h"
#include "tarsel/glint/components/windowImpl/WindowEvents.h"

namespace tarsel::glint::components {

class Window;

namespace popupEvents {
/// Sent at the start of every showPopup; the sender is the popup.
struct BeforeShowingEvent {};
/// Sent at the start of every hidePopup; the sender is the popup.
struct BeforeHidingEvent {};
}  // namespace popupEvents

template <class Model>
class APopupMenu : public AContainer,
                   public IMenuElement,
                   public Model,
                   public tarsel::com::events::EventSender<OnOpenEvent>,
                   public tarsel::com::events::EventSender<OnCloseEvent>,
                   public tarsel::com::events::EventSender<popupEvents::BeforeShowingEvent>,
                   public tarsel::com::events::EventSender<popupEvents::BeforeHidingEvent> {
public:
    using OpenSender = tarsel::com::events::EventSender<OnOpenEvent>;
    using CloseSender = tarsel::com::events::EventSender<OnCloseEvent>;
    using ShowingSender = tarsel::com::events::EventSender<popupEvents::BeforeShowingEvent>;
    using HidingSender = tarsel::com::events::EventSender<popupEvents::BeforeHidingEvent>;

    static constexpr const char* LOCATION_PROPERTY = "popuplocation";

    /// "[", the parameter text, "]".
    std::string toString() const override;
    /// Closes a shown window, then releases it.
    ~APopupMenu() override;

    /// Announces BeforeShowingEvent, moves to `location` (screen coordinates), makes the window
    /// on first use, sizes it to its preferred size and opens it (nothing new when open).
    virtual void showPopup(const Point2D& location);
    /// Announces BeforeHidingEvent and closes the window when there is one; the window is kept.
    virtual void hidePopup();
    /// A window exists and is visible.
    virtual bool isPopupVisible() const;
    /// Stores the location under the component lock, moves the window, and announces
    /// "popuplocation" with (old, new); nothing when both coordinates are unchanged.
    virtual void setPopupLocation(const Point2D& location);

    // ---- IMenuElement ------------------------------------------------------------------------
    using AContainer::getComponent;
    std::shared_ptr<AComponent> getComponent() override { return AComponent::getPtr(); }
    /// The children that are menu elements, in child order.
    void getSubElements(Path& elements) override;
    /// A submenu shows or hides through its Menu; any other popup hides, whatever the flag.
    void selectionChanged(bool included) override;
    using AContainer::processMouseEvent;
    void processMouseEvent(const events::MouseEvent&, const Path&, MenuSelectionManager&) override {}

    std::shared_ptr<AComponent> getInvoker() const { return invoker.lock(); }
    void setInvoker(const std::shared_ptr<AComponent>& component) { invoker = component; }
    const Point2D& getPopupLocation() const { return popupLocation; }
    /// The popup's window; empty before the first showing.
    std::shared_ptr<Window> getPopupWindow() const { return window; }

    OpenSender& openEvents() { return *this; }
    CloseSender& closeEvents() { return *this; }
    ShowingSender& beforeShowingEvents() { return *this; }
    HidingSender& beforeHidingEvents() { return *this; }

protected:
    explicit APopupMenu(const std::shared_ptr<AComponent>& invoker);

private:
    /// Installs the menu layout, makes the window over the invoker's top-level window, puts the
    /// popup into it and relays the window's open and close events.
    void createPopupWindow();

    std::weak_ptr<AComponent> invoker;
    std::shared_ptr<Window> window;
    Point2D popupLocation{0.0, 0.0};
    bool closing = false;  // hidden while its native window still exists (it goes 50 ms later)
};

}  // namespace tarsel::glint::components
