/*
 * Ties a menu entry to a popup: components added to the entry go into the popup, and showing it
 * places it against the entry, flipped to the other side where the screen runs out. The delayed
 * opening takes another route, through the selection manager: the timer's tick appends the popup
 * to the selected path. postConstructor makes the popup, so it has to run before components are
 * added or the popup is placed or shown.
 */
#include "tarsel/glint/components/Menu.h"

#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace tarsel::glint::components {

std::shared_ptr<Menu> Menu::create() { return AComponent::create<Menu>(); }

// Replaces the plain item's delay of 0. scheduleSubmenu does not read this value; its caller
// passes the milliseconds.
Menu::Menu() { setDelay(500); }

Menu::~Menu() {
    // The listener is cut off before the timer stops, because getSubmenuTimer shares the timer and
    // it may outlive the menu.
    submenuTimerConnection.disconnect();
    if (submenuTimer) submenuTimer->stop();
}

std::string Menu::toString() const { return MenuItem::toString(); }

std::shared_ptr<ui::AComponentUI> Menu::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<Menu>() : nullptr;
}

void Menu::postConstructor() {
    MenuItem::postConstructor();
    popupMenu = PopupMenu::create(AComponent::getPtr());
}

std::shared_ptr<AComponent> Menu::add(const std::shared_ptr<AComponent>& component, int index) {
    return popupMenu->addImpl(ComponentRef(component), index, nullptr);
}

// The qualified call skips virtual dispatch, so AContainer's own removal runs even if the popup
// overrides it.
void Menu::remove(const std::shared_ptr<AComponent>& component) { popupMenu->AContainer::remove(component); }

void Menu::removeAll() { popupMenu->removeAll(); }

void Menu::setPopupMenuVisible(bool visible) {
    if (!visible) {
        popupMenu->hidePopup();
        return;
    }
    // The origin is relative to this menu, while the popup is placed in screen coordinates, hence
    // the conversion.
    popupMenu->showPopup(pointToScreen(getPopupMenuOrigin()));
}

bool Menu::isPopupMenuVisible() const { return popupMenu && popupMenu->isPopupVisible(); }

Point2D Menu::getPopupMenuOrigin() { return getPopupMenuOrigin(getWindowToolkit().getScreenSize()); }

namespace {

/// The offset under `key` when it is a Coordinate; 0 for a missing key or another type.
double offset(const char* key) {
    Coordinate value = 0.0;
    ui::UIManager::getInstance().getProperty(key, value);
    return value;
}

}  // namespace

Point2D Menu::getPopupMenuOrigin(const Dimension& screen) {
    const Dimension s = getSize();
    Dimension ps = popupMenu->getSize();
    if (ps.width == 0) ps = popupMenu->getPreferredSize();  // a popup that was never laid out
    const Point2D pos = pointToScreen(Point2D(0, 0));
    const bool nearRight = 2 * pos.x() > screen.width - s.width;     // more room on the left
    const bool nearBottom = 2 * pos.y() > screen.height - s.height;  // more room above
    double x = 0;
    double y = 0;
    if (std::dynamic_pointer_cast<PopupMenu>(getParentComponent())) {
        const double ox = offset("Menu.submenuPopupOffsetX");
        const double oy = offset("Menu.submenuPopupOffsetY");
        x = s.width + ox;
        // Flips only if the popup would reach the right edge and the left side has more room. With
        // a screen 1000 wide, offset 0, a menu 100 wide at 850 and a popup 200 wide, 1150 passes
        // the edge and x becomes -200, so the popup covers 650 to 850.
        if (pos.x() + x + ps.width >= screen.width && nearRight) x = -ox - ps.width;
        y = oy;
        // Flipped, a submenu lines its bottom edge up with the entry's, moved up by the offset:
        // entry height 20, popup height 100 and offset 0 give -80.
        if (pos.y() + y + ps.height >= screen.height && nearBottom) y = s.height - oy - ps.height;
    } else {
        const double ox = offset("Menu.menuPopupOffsetX");
        const double oy = offset("Menu.menuPopupOffsetY");
        x = ox;
        if (pos.x() + x + ps.width >= screen.width && nearRight) x = s.width - ox - ps.width;
        y = s.height + oy;
        if (pos.y() + y + ps.height >= screen.height && nearBottom) y = -oy - ps.height;
    }
    return Point2D(x, y);
}

void Menu::appendPopupToSelectedPath() {
    MenuSelectionManager& manager = MenuSelectionManager::getInstance();
    IMenuElement::Path path = manager.getSelectedPath();
    // By the time the timer ticks the path may end elsewhere, or already in this popup; either way
    // nothing is appended.
    if (path.empty() || path.back().get() != static_cast<IMenuElement*>(this)) return;
    path.push_back(popupMenu);
    manager.setSelectedPath(path);
}

void Menu::scheduleSubmenu(int delayMs) {
    if (!submenuTimer) {
        submenuTimer = ToolkitGenericTimer::create(delayMs);
        // The menu owns the timer and the timer its listener, so a shared pointer captured here
        // would keep all of them alive for good.
        std::weak_ptr<AComponent> weak = AComponent::getPtr();
        submenuTimerConnection = submenuTimer->addEventListener([weak](void*, const TimerEvent&) {
            if (auto me = std::dynamic_pointer_cast<Menu>(weak.lock())) me->appendPopupToSelectedPath();
        });
    }
    submenuTimer->setInterval(delayMs);
    submenuTimer->setInitialDelay(delayMs);
    submenuTimer->start();
}

}  // namespace tarsel::glint::components
