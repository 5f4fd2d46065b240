// A menu item that opens a popup menu beside it (a submenu) or below it. Components added to the
// menu go into its popup; the popup shows and hides as it joins and leaves the menu selection
// manager's path. The menu owns one one-shot timer for the delay before its submenu opens.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/ToolkitTimer.h"

namespace tarsel::glint::components {

class PopupMenu;

class Menu : public MenuItem {
public:
    static std::shared_ptr<Menu> create();

    std::string toString() const override;
    /// The delegate registered for exactly Menu; empty when none is.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    /// Makes the popup menu with this menu as its invoker.
    void postConstructor() override;
    ~Menu() override;

    /// Adds the component to the popup menu at the index (-1: at the end), without constraints.
    virtual std::shared_ptr<AComponent> add(const std::shared_ptr<AComponent>& component, int index = -1);
    virtual void remove(const std::shared_ptr<AComponent>& component);
    virtual void removeAll();

    std::shared_ptr<PopupMenu> getPopupMenu() const { return popupMenu; }
    /// False hides the popup; true shows it at its origin, in screen coordinates.
    void setPopupMenuVisible(bool visible);
    bool isPopupMenuVisible() const;
    /// The popup's top-left corner in the menu's coordinates, on the toolkit's screen.
    Point2D getPopupMenuOrigin();
    /// The same on a screen of the given size (its origin at (0, 0)).
    Point2D getPopupMenuOrigin(const Dimension& screen);

    /// When the selected path ends with this menu, appends the menu's popup to it, which opens
    /// the submenu; otherwise nothing.
    void appendPopupToSelectedPath();
    /// Opens the submenu after `delayMs` unless the path moved on by then; a later call starts the
    /// count again. The timer is made on first use and ticks once per start.
    void scheduleSubmenu(int delayMs);
    /// The submenu timer; empty before the first scheduling.
    std::shared_ptr<ToolkitGenericTimer> getSubmenuTimer() const { return submenuTimer; }

protected:
    friend class AComponent;
    Menu();

private:
    std::shared_ptr<PopupMenu> popupMenu;
    std::shared_ptr<ToolkitGenericTimer> submenuTimer;
    boost::signals2::scoped_connection submenuTimerConnection;
};

}  // namespace tarsel::glint::components
