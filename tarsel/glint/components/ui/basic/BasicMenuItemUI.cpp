#include "tarsel/glint/components/ui/basic/BasicMenuItemUI.h"

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AButton.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/DelegateListeners.h"

namespace tarsel::glint::components::ui::basic {

using events::MouseEvent;

namespace {

const std::shared_ptr<IDrawContext>& menuItemMeasuringContext() {
    thread_local std::shared_ptr<IDrawContext> context = CairoGlintFactory::getInstance().createContext();
    return context;
}

}  // namespace

// ---- BasicMenuItemUI -------------------------------------------------------------------------------

template <class M>
BasicMenuItemUI<M>::~BasicMenuItemUI() = default;

template <class M>
Dimension BasicMenuItemUI<M>::getPreferredSize(std::shared_ptr<AComponent> component) {
    auto* item = dynamic_cast<AButton<M>*>(component.get());
    if (!item) return Dimension::unset();
    const std::shared_ptr<IDrawContext>& context = menuItemMeasuringContext();
    context->setFont(component->getFont());
    const Rectangle t = context->textBounds(item->getText());
    return Dimension(t.width + 35, t.height + 15);
}

template <class M>
void BasicMenuItemUI<M>::installUI(std::shared_ptr<AComponent> component) {
    auto* item = dynamic_cast<AButton<M>*>(component.get());
    if (!item) return;
    // Function objects, not plain function pointers (see BasicButtonUI).
    replaceDelegateListeners(
        *component,
        {component->mouseEvents().addEventListener(
             [handle = &BasicMenuItemUI::handleItemMouse](void* sender, const MouseEvent& e) { handle(sender, e); }),
         item->changeEvents().addEventListener(
             [redraw = &BasicMenuItemUI::redrawItem](void* model, const tarsel::com::events::ChangedEvent<M>& e) {
                 redraw(model, e);
             })});
}

template <class M>
IMenuElement::Path BasicMenuItemUI<M>::buildMenuPath(const std::shared_ptr<AComponent>& entry) {
    IMenuElement::Path path = MenuSelectionManager::getInstance().getSelectedPath();
    if (path.empty()) return path;
    auto element = std::dynamic_pointer_cast<IMenuElement>(entry);
    const std::shared_ptr<AComponent> parent = entry->getParentComponent();
    for (std::size_t n = path.size(); n > 0; --n) {
        if (path[n - 1]->getComponent() == parent) {
            path.resize(n);
            path.push_back(element);
            return path;
        }
    }
    return IMenuElement::Path{element};
}

template <class M>
void BasicMenuItemUI<M>::handleItemMouse(void*, const MouseEvent& event) {
    const std::shared_ptr<AComponent> component = event.getSource();
    auto* item = dynamic_cast<AButton<M>*>(component.get());
    if (!item) return;
    const bool leftOnly = event.getButtons() == MouseEvent::BUTTON_LEFT;
    MenuSelectionManager& manager = MenuSelectionManager::getInstance();
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_ENTERED:
            item->setRollover(true);
            manager.setSelectedPath(buildMenuPath(component));
            break;
        case MouseEvent::GLINT_MOUSE_EXITED:
            item->setRollover(false);
            item->setPressed(false);
            break;
        case MouseEvent::GLINT_MOUSE_PRESSED:
            if (leftOnly) item->setPressed(true);
            break;
        case MouseEvent::GLINT_MOUSE_RELEASED: {
            if (!leftOnly) break;
            const bool wasPressed = item->isPressed();
            item->setPressed(false);
            if (!wasPressed) break;
            if (!component->contains(event.getLocation())) {
                item->setRollover(false);
                break;
            }
            if (!component->isEnabled()) break;
            const std::shared_ptr<Window> window = component->getFirstContainer<Window>();
            // Whatever the action or a listener throws, the window takes input again and the open
            // popups close before the exception goes on.
            auto restore = [&] {
                if (window) window->setEnabled(true);
                manager.clearSelectedPath();
            };
            try {
                if (auto& action = item->getActionFunction()) action(0);
                if (window) window->setEnabled(false);
                item->fireActionPerformed(events::ActionEvent(item->getPtr()));
            } catch (...) {
                restore();
                throw;
            }
            restore();
            break;
        }
        default: break;
    }
}

template <class M>
void BasicMenuItemUI<M>::redrawItem(void* model, const tarsel::com::events::ChangedEvent<M>&) {
    AButton<M>* item = AButton<M>::fromModel(model);
    if (!item) return;
    if (const std::shared_ptr<AButton<M>> held = item->getPtr()) held->redraw();
}

template <class M>
void BasicMenuItemUI<M>::paintEntry(const std::shared_ptr<IDrawContext>& context,
                                    const std::shared_ptr<AComponent>& component) {
    auto* item = dynamic_cast<AButton<M>*>(component.get());
    const char* colour = !item->isRollover() ? "aliceblue" : item->isPressed() ? "slategrey" : "lightblue";
    const double width = component->getWidth();
    const double height = component->getHeight();
    context->setFillColor(ColorRGBA(colour));
    context->rect(Rectangle(0, 0, width, height));
    context->fill();
    context->setFont(component->getFont());
    context->setFillColor(component->getForegroundColor());
    const Rectangle t = context->textBounds(item->getText());
    context->translate(Point2D(10, height * 0.5 + t.height * 0.5));
    context->textPath(item->getText());
    context->fill();
}

template <class M>
void BasicMenuItemUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !dynamic_cast<AButton<M>*>(component.get())) return;
    paintEntry(context, component);
}

// ---- BasicMenuUI -----------------------------------------------------------------------------------

template <class M>
BasicMenuUI<M>::~BasicMenuUI() = default;

template <class M>
void BasicMenuUI<M>::installUI(std::shared_ptr<AComponent> component) {
    auto* menu = dynamic_cast<AButton<M>*>(component.get());
    if (!menu) return;
    replaceDelegateListeners(
        *component,
        {component->mouseEvents().addEventListener(
             [handle = &BasicMenuUI::handleMenuMouse](void* sender, const MouseEvent& e) { handle(sender, e); }),
         menu->changeEvents().addEventListener(
             [redraw = &BasicMenuItemUI<M>::redrawItem](void* model, const tarsel::com::events::ChangedEvent<M>& e) {
                 redraw(model, e);
             })});
    UIManager& manager = UIManager::getInstance();
    manager.putProperty("Menu.submenuPopupOffsetX", 150);
    manager.putProperty("Menu.submenuPopupOffsetY", 15);
    manager.putProperty("Menu.menuPopupOffsetX", 15);
    manager.putProperty("Menu.menuPopupOffsetY", 15);
}

template <class M>
void BasicMenuUI<M>::scheduleSubmenu(const std::shared_ptr<AComponent>& component) {
    auto menu = std::dynamic_pointer_cast<Menu>(component);
    if (!menu) return;
    if (menu->getDelay() == 0)
        menu->appendPopupToSelectedPath();
    else
        menu->scheduleSubmenu(menu->getDelay());
}

template <class M>
void BasicMenuUI<M>::handleMenuMouse(void*, const MouseEvent& event) {
    const std::shared_ptr<AComponent> component = event.getSource();
    auto* menu = dynamic_cast<AButton<M>*>(component.get());
    if (!menu) return;
    const bool leftOnly = event.getButtons() == MouseEvent::BUTTON_LEFT;
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_ENTERED:
            menu->setRollover(true);
            MenuSelectionManager::getInstance().setSelectedPath(BasicMenuItemUI<M>::buildMenuPath(component));
            scheduleSubmenu(component);
            break;
        case MouseEvent::GLINT_MOUSE_EXITED:
            menu->setRollover(false);
            menu->setPressed(false);
            break;
        case MouseEvent::GLINT_MOUSE_PRESSED:
            if (leftOnly) menu->setPressed(true);
            break;
        case MouseEvent::GLINT_MOUSE_RELEASED:
            if (!leftOnly || !menu->isPressed()) break;
            menu->setPressed(false);
            if (auto& action = menu->getActionFunction()) action(0);
            menu->fireActionPerformed(events::ActionEvent(menu->getPtr()));
            break;
        default: break;
    }
}

template <class M>
void BasicMenuUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !dynamic_cast<AButton<M>*>(component.get())) return;
    BasicMenuItemUI<M>::paintEntry(context, component);
    const Rectangle a = context->textBounds(">");
    context->moveTo(Point2D(component->getWidth() - a.width - 20, 0));
    context->setFillColor(ColorRGBA("grey"));
    context->textPath(">");
    context->fill();
}

template class BasicMenuItemUI<DefaultButtonModell>;
template class BasicMenuUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
