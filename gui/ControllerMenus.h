// What the circuit controller does with the mouse and with menus: a click with the right button
// alone opens the context menu of the clicked component (its own, or the one it inherits from its
// containers), or the circuit view's scene menu, built on the first such click that finds none;
// every other click hides the menu shown last. Menu items never run their action unprotected: a
// guarded action turns whatever the action throws into a message box, so that a failing action
// neither reaches the toolkit's event dispatch nor keeps the view or the component alive.
//
// These functions reach the controller only through `GwlControl::instance` and `IGwlControl`, so
// the controller's own unit forwards its menu operations here. GUI thread only.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "gui/components/IGwlControl.h"

namespace tarsel::glint::components {
class PopupMenu;
namespace events {
class ActionEvent;
class MouseEvent;
}  // namespace events
}  // namespace tarsel::glint::components

namespace gwl::gui::controllerMenus {

/// The circuit view's client property naming, by a boxed std::weak_ptr<GwlComponent>, the
/// component whose context menu was opened last; scripts read it to learn what their menu is for.
inline constexpr const char* POPUP_CONTEXT_PROPERTY = "popupcontext";

/// The texts of the scene menu, in menu order.
inline constexpr const char* MODIFY_SCENE_TEXT = "Modify Scene...";
inline constexpr const char* OPEN_SETUP_TEXT = "Open Setup Dialog...";
inline constexpr const char* ABOUT_TEXT = "About...";

/// One entry of a menu being built: the item's text and what choosing it does.
struct MenuEntry {
    std::string text;
    ViewAction action;
};
using MenuEntries = std::list<MenuEntry>;

/// Judges a forwarded mouse event by its buttons alone: the right button alone shows the menu of
/// the event's source at the pointer and stores it in `shown`; anything else hides `shown` (which
/// keeps it).
void handleMouseEvent(const tarsel::glint::components::events::MouseEvent& event,
                      std::shared_ptr<tarsel::glint::components::PopupMenu>& shown);

/// A new menu with the three scene entries ("Modify Scene...", "Open Setup Dialog...", "About...").
std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(const IGwlControl::ViewPtr& view);

/// Appends the three scene entries; for a view that still exists "Modify Scene..." opens a scene
/// browser (one that selects no path and whose selection is not remembered), the other two call
/// the controller's operation; without a view they do nothing.
void fillSceneMenuEntries(const IGwlControl::ViewPtr& view, MenuEntries& entries);

/// A popup menu without invoker holding one item per entry, in order; each item runs the guarded
/// form of its action, connected for as long as the view lives.
std::shared_ptr<tarsel::glint::components::PopupMenu> createMenuFromEntries(const IGwlControl::ViewPtr& view,
                                                                            const MenuEntries& entries);

/// The action wrapped for a menu item's action event: it holds the view and the component weakly
/// and a copy of the action. Neither the view nor the component has to be given.
GuardedAction createGuardedAction(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& component,
                                  ViewAction action);

/// The body of every guarded action: calls the action with what is left of the view and the
/// component (either may be empty) and shows what it throws in the box titled "Error:", as
/// "operation failed: " and the exception's text, or "operation failed: unkown error.". Nothing
/// thrown leaves it.
void runGuardedAction(void* sender, const tarsel::glint::components::events::ActionEvent& event,
                      const std::weak_ptr<components::GwlCircuidView>& view,
                      const std::weak_ptr<components::GwlComponent>& component, const ViewAction& action);

}  // namespace gwl::gui::controllerMenus
