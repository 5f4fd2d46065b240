#include "tarsel/glint/components/PopupMenu.h"

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/DefaultMenuLayout.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

// ---- APopupMenu ------------------------------------------------------------------------------------

template <class Model>
APopupMenu<Model>::APopupMenu(const std::shared_ptr<AComponent>& invoker) : invoker(invoker) {
    setName("PopupMenu");
}

template <class Model>
APopupMenu<Model>::~APopupMenu() {
    if (!window) return;
    // The toolkit keeps an open window alive: left open, it would stay on screen, empty. The
    // close runs from the loop, since a popup may die inside another's locked bookkeeping (its
    // last holder a redraw manager's dirty map) and the close tells listeners that lock again.
    try {
        std::shared_ptr<Window> closing = window;
        getWindowToolkit().invokeLater(
            [closing] {
                if (closing->isVisible())
                    closing->close();
                else
                    closing->getWindowImpl()->close();  // an opening still on its way is undone after it
            },
            0);
    } catch (...) {
        // No toolkit any more (the end of the process): no window can show either.
    }
    window.reset();
}

template <class Model>
std::string APopupMenu<Model>::toString() const {
    return AContainer::toString();
}

template <class Model>
void APopupMenu<Model>::showPopup(const Point2D& location) {
    ShowingSender::notifyListeners(this, popupEvents::BeforeShowingEvent{});
    setPopupLocation(location);
    if (!window) createPopupWindow();
    window->pack();
    if (closing && window->isVisible()) {
        // Hidden a moment ago: the native window goes shortly; a new one follows it.
        window->getWindowImpl()->open();
        getWindowToolkit().registerWindow(window);
    } else {
        window->open();
    }
    closing = false;
}

template <class Model>
void APopupMenu<Model>::hidePopup() {
    HidingSender::notifyListeners(this, popupEvents::BeforeHidingEvent{});
    if (!window) return;
    if (window->isVisible()) {
        window->close();
        closing = true;
    } else {
        window->getWindowImpl()->close();  // shown a moment ago: its native window is still on its way
    }
}

template <class Model>
bool APopupMenu<Model>::isPopupVisible() const {
    return window && window->isVisible();
}

template <class Model>
void APopupMenu<Model>::setPopupLocation(const Point2D& location) {
    const Point2D old = popupLocation;
    if (location.x() == old.x() && location.y() == old.y()) return;
    {
        TARSEL_TIMED_LOCK(guard, getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        popupLocation = location;
    }
    if (window) window->setWindowLocation(location);
    firePropertyChange(LOCATION_PROPERTY, old, location);
}

template <class Model>
void APopupMenu<Model>::getSubElements(Path& elements) {
    const std::size_t count = getComponentCount();
    for (std::size_t i = 0; i < count; ++i)
        if (auto element = std::dynamic_pointer_cast<IMenuElement>(AContainer::getComponent(i)))
            elements.push_back(element);
}

template <class Model>
void APopupMenu<Model>::selectionChanged(bool included) {
    if (auto menu = std::dynamic_pointer_cast<Menu>(getInvoker())) {
        menu->setPopupMenuVisible(included);
        return;
    }
    hidePopup();
}

template <class Model>
void APopupMenu<Model>::createPopupWindow() {
    std::shared_ptr<AContainer> me = AContainer::getPtr();
    setLayout(std::make_shared<ui::DefaultMenuLayout>(me, 1));
    std::shared_ptr<Window> parent;
    if (std::shared_ptr<AComponent> owner = getInvoker()) parent = owner->getTopLevelWindow();
    window = Window::create(parent);
    // Frameless, above its owner, placed exactly where asked (override-redirect on X11).
    window->getWindowImpl()->setFlag(WindowFlags::POPUP, true);
    window->getContentPane()->addImpl(ComponentRef(std::weak_ptr<AComponent>(me)), -1, nullptr);
    window->setWindowLocation(popupLocation);
    std::weak_ptr<AComponent> weak = me;
    window->addOnOpenListener(
        [weak](void*, const OnOpenEvent& event) {
            if (auto popup = std::dynamic_pointer_cast<APopupMenu>(weak.lock()))
                popup->OpenSender::notifyListeners(popup.get(), event);
        },
        weak);
    window->addOnCloseListener(
        [weak](void*, const OnCloseEvent& event) {
            if (auto popup = std::dynamic_pointer_cast<APopupMenu>(weak.lock()))
                popup->CloseSender::notifyListeners(popup.get(), event);
        },
        weak);
}

template class APopupMenu<DefaultSingleSelectionModell>;

// ---- PopupMenu -------------------------------------------------------------------------------------

std::shared_ptr<PopupMenu> PopupMenu::create(const std::shared_ptr<AComponent>& invoker) {
    return AComponent::create<PopupMenu>(invoker);
}

PopupMenu::PopupMenu(const std::shared_ptr<AComponent>& invoker) : APopupMenu(invoker) {}

PopupMenu::~PopupMenu() = default;

std::shared_ptr<ui::AComponentUI> PopupMenu::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<PopupMenu>() : nullptr;
}

}  // namespace tarsel::glint::components
