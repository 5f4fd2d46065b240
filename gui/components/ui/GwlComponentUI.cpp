/*
 * Gives circuit components their context menu, default tooltip and centred icon. Installation runs
 * the listener hook and then installPopup, which looks up the surrounding circuit view, has
 * createPopupMenu build a title plus the entries of addMenuItems, and fills in a missing tooltip.
 * The static helpers work without a delegate object, so other delegates can use them too.
 * Callbacks reach components, titles and views through weak pointers or arguments, so that a menu
 * does not keep its own component alive.
 */
#include "gui/components/ui/GwlComponentUI.h"

#include <typeinfo>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/HelpTexts.h"
#include "gui/components/IGwlControl.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"

namespace gwl::gui::components::ui {

using tarsel::glint::ColorRGBA;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::MenuItem;

GwlComponentUI::~GwlComponentUI() {
    icon.reset();
    self.reset();
}

bool GwlComponentUI::contains(std::shared_ptr<AComponent> component, const Point2D& p) {
    return AComponentUI::contains(std::move(component), p);
}

void GwlComponentUI::installUI(std::shared_ptr<AComponent> component) {
    // Both steps are virtual. Listeners come first, so a tooltip set in that step is kept by the
    // help text step at the end of installPopup.
    installListeners(component);
    installPopup(component);
}

void GwlComponentUI::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    context->rect(Rectangle(0, 0, component->getWidth(), component->getHeight()));
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    context->stroke();
}

void GwlComponentUI::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                  std::shared_ptr<AComponent> component) {
    addRemoveItem(menu, view, component);
}

void GwlComponentUI::addRemoveItem(const std::shared_ptr<PopupMenu>& menu, const std::shared_ptr<GwlCircuidView>& view,
                                   const std::shared_ptr<AComponent>& component) {
    if (!menu) return;
    const std::shared_ptr<IGwlControl> control = controlOf(view);
    std::shared_ptr<MenuItem> item = MenuItem::create();
    item->setText("remove");
    // The controller is asked again when the entry is chosen: the one in place then removes.
    const ViewAction remove = [](std::shared_ptr<GwlCircuidView> target, std::shared_ptr<GwlComponent> removed) {
        // The removed component is null when the cast below failed or none was handed over;
        // choosing the entry then changes nothing.
        if (removed) controlOf(target)->removeComponents(target, removed);
    };
    GuardedAction action =
        control->createGuardedAction(view, std::dynamic_pointer_cast<GwlComponent>(component), remove);
    // Tracked by the component: a menu that outlives it never acts on it.
    if (action && component)
        item->actionEvents().addTrackedEventListener(std::move(action), std::weak_ptr<AComponent>(component));
    menu->add(item);
}

void GwlComponentUI::installPopup(std::shared_ptr<AComponent> component) {
    if (!component) return;
    const std::shared_ptr<GwlComponent> circuitComponent = std::dynamic_pointer_cast<GwlComponent>(component);
    // The view is looked up once, now, and handed on to the menu entries; the component should
    // therefore already sit inside its circuit view when the delegate is installed.
    const std::shared_ptr<GwlCircuidView> view = component->getFirstContainer<GwlCircuidView>();
    if (std::shared_ptr<PopupMenu> menu = createPopupMenu(circuitComponent, view))
        component->setComponentPopupMenu(std::move(menu));
    // Runs also for a component that got no menu, so its tooltip does not depend on being a
    // circuit component.
    installHelpTooltip(component);
}

void GwlComponentUI::installListeners(std::shared_ptr<AComponent> /*component*/) {}

std::shared_ptr<GwlComponentUI::PopupMenu> GwlComponentUI::createPopupMenu(std::shared_ptr<GwlComponent> component,
                                                                           std::shared_ptr<GwlCircuidView> view) {
    // The title is the component's name: a component that is not a circuit component gets no menu.
    if (!component) return nullptr;
    std::shared_ptr<PopupMenu> menu = createTitledMenu(component);
    // Virtual: a derived delegate changes the entries by overriding addMenuItems, while the title
    // stays first because it is already in the menu.
    addMenuItems(menu, std::move(view), component);
    return menu->getComponentCount() > 0 ? menu : nullptr;
}

std::shared_ptr<GwlComponentUI::PopupMenu> GwlComponentUI::createTitledMenu(
    const std::shared_ptr<GwlComponent>& component) {
    std::shared_ptr<PopupMenu> menu = PopupMenu::create(nullptr);
    std::shared_ptr<GwlMenuLabel> title = GwlMenuLabel::create();
    title->setText(component->getName());
    // The menu is made once, at installation; the name may come later (a packet is named by
    // what it holds) or change (a rename): the title follows it for as long as the menu lives.
    const std::weak_ptr<GwlMenuLabel> weakTitle = title;
    const std::weak_ptr<GwlComponent> weakComponent = component;
    // The component's own signal stores this listener, so capturing the component strongly would
    // form a cycle and keep it alive. Tracking the title drops the listener once the menu, which
    // holds the title, is gone.
    component->propertyEvents().addTrackedEventListener(
        [weakTitle, weakComponent](void*, const tarsel::com::events::PropertyChanged& event) {
            // The signal reports other properties as well; only a change of name touches the
            // title.
            if (event.name != AComponent::NAME_PROPERTY) return;
            std::shared_ptr<GwlMenuLabel> shown = weakTitle.lock();
            std::shared_ptr<GwlComponent> named = weakComponent.lock();
            if (shown && named) shown->setText(named->getName());
        },
        weakTitle);
    menu->add(title);
    return menu;
}

void GwlComponentUI::paintIcon(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!icon || !component || !context) return;
    const Rectangle size = icon->getSize();
    // Half of the spare space goes on each side: a 16 by 16 icon in a 40 by 30 component starts at
    // (12, 7). An icon wider than the component gets a negative offset and overhangs equally on
    // both sides, for example -3 for 16 in 10.
    context->translate(
        Point2D((component->getWidth() - size.width) * 0.5, (component->getHeight() - size.height) * 0.5));
    context->drawSurface(icon, 1.0);
}

// Kept weak, since a delegate that owned itself would never be destroyed.
void GwlComponentUI::setSelf(std::weak_ptr<GwlComponentUI> me) { self = std::move(me); }

void GwlComponentUI::setIcon(std::shared_ptr<ISurface> surface) { icon = std::move(surface); }

std::shared_ptr<GwlComponentUI> GwlComponentUI::getPtr() const { return self.lock(); }

void GwlComponentUI::installHelpTooltip(const std::shared_ptr<AComponent>& component) {
    // A tooltip that is already set wins, so repeating the installation does not overwrite it.
    if (!component || !component->getTooltipText().empty()) return;
    // The reference makes typeid report the object's dynamic class, so a derived component is
    // looked up under its own type and not under AComponent.
    const AComponent& shown = *component;
    component->setTooltipText(getComponentHelpText(typeid(shown)));
}

}  // namespace gwl::gui::components::ui
