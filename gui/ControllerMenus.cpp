#include "gui/ControllerMenus.h"

#include <exception>
#include <iostream>
#include <utility>

#include "gui/ControllerWindows.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui::controllerMenus {

using components::GwlCircuidView;
using components::GwlComponent;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::MenuSelectionManager;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::MouseEvent;

namespace {

/// The box of a failed menu action. A box that cannot be shown must not take the dispatch down
/// either: the failure then goes to standard error.
void reportFailure(const std::string& text) {
    try {
        components::showErrorMessage(text);
    } catch (const std::exception& e) {
        std::cerr << "Gridwell: " << text << " (the message box failed: " << e.what() << ")\n";
    } catch (...) {
        std::cerr << "Gridwell: " << text << " (the message box failed)\n";
    }
}

/// A scene entry's action: the controller's operation, for a view that still exists.
template <class Operation>
ViewAction onLiveView(Operation operation) {
    return [operation](IGwlControl::ViewPtr view, IGwlControl::ComponentPtr) {
        if (!view) return;
        operation(*GwlControl::instance(view), view);
    };
}

}  // namespace

void handleMouseEvent(const MouseEvent& event, std::shared_ptr<PopupMenu>& shown) {
    // The right button alone; a right click with another button held is no right click.
    if (event.getButtons() != MouseEvent::BUTTON_RIGHT) {
        if (shown) shown->hidePopup();
        return;
    }
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    const std::shared_ptr<GwlComponent> context = source->getFirstContainer<GwlComponent>();

    std::shared_ptr<PopupMenu> menu = view->popupMenuFor(source);
    if (menu) {
        if (context) view->putClientProperty(POPUP_CONTEXT_PROPERTY, tarsel::com::createObject(std::weak_ptr(context)));
    } else {
        // The chain up to the view had no menu. A view that has one of its own but does not hand
        // it down has decided so; otherwise it gets its scene menu, once.
        if (view->getComponentPopupMenu()) return;
        menu = GwlControl::instance(view)->createSceneMenu(view);
        if (!menu) return;
        view->setComponentPopupMenu(menu);
    }

    if (!menu->isPopupVisible()) {
        MenuSelectionManager& selection = MenuSelectionManager::getInstance();
        selection.clearSelectedPath();
        selection.setSelectedPath({menu});
        menu->setInvoker(source);
        menu->showPopup(event.getLocationOnRoot());
    }
    shown = std::move(menu);
}

std::shared_ptr<PopupMenu> createSceneMenu(const IGwlControl::ViewPtr& view) {
    MenuEntries entries;
    fillSceneMenuEntries(view, entries);
    return createMenuFromEntries(view, entries);
}

void fillSceneMenuEntries(const IGwlControl::ViewPtr&, MenuEntries& entries) {
    // The scene browser opened from here is the plain window: it selects no path and its selection
    // is not remembered when it closes.
    entries.push_back({MODIFY_SCENE_TEXT, [](IGwlControl::ViewPtr view, IGwlControl::ComponentPtr component) {
                           if (view) controllerWindows::openSceneBrowserWindow(view, component);
                       }});
    entries.push_back({OPEN_SETUP_TEXT, onLiveView([](IGwlControl& control, const IGwlControl::ViewPtr& view) {
                           control.openSetupDialog(view);
                       })});
    entries.push_back({ABOUT_TEXT, onLiveView([](IGwlControl& control, const IGwlControl::ViewPtr& view) {
                           control.openAboutDialog(view);
                       })});
}

std::shared_ptr<PopupMenu> createMenuFromEntries(const IGwlControl::ViewPtr& view, const MenuEntries& entries) {
    std::shared_ptr<PopupMenu> menu = PopupMenu::create(nullptr);
    const std::weak_ptr<GwlCircuidView> tracked = view;
    for (const MenuEntry& entry : entries) {
        std::shared_ptr<MenuItem> item = MenuItem::create();
        item->setText(entry.text);
        GuardedAction guarded = GwlControl::instance(view)->createGuardedAction(view, nullptr, entry.action);
        // The item's action ends with the view: a menu kept elsewhere never acts on a closed view.
        if (guarded) item->actionEvents().addTrackedEventListener(guarded, tracked);
        menu->add(item);  // at the end, without constraints
    }
    return menu;
}

GuardedAction createGuardedAction(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& component,
                                  ViewAction action) {
    return [view = std::weak_ptr<GwlCircuidView>(view), component = std::weak_ptr<GwlComponent>(component),
            action = std::move(action)](void* sender, const tarsel::glint::components::events::ActionEvent& event) {
        runGuardedAction(sender, event, view, component, action);
    };
}

void runGuardedAction(void*, const tarsel::glint::components::events::ActionEvent&,
                      const std::weak_ptr<GwlCircuidView>& view, const std::weak_ptr<GwlComponent>& component,
                      const ViewAction& action) {
    try {
        // An empty action throws std::bad_function_call and is reported like any failure.
        action(view.lock(), component.lock());
    } catch (const std::exception& e) {
        reportFailure(std::string("operation failed: ") + e.what());
    } catch (...) {
        reportFailure("operation failed: unkown error.");
    }
}

}  // namespace gwl::gui::controllerMenus
