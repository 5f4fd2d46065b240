/*
 * Draws processor nodes as an icon or a disc, builds their menu entries and gives plug-in nodes an
 * editor button. Installing the popup chooses the icon first, and the core radius and the painting
 * follow from it afterwards. Menu entries and the button's action reach the circuit through
 * guarded actions that the view's controller creates, and the operation inside runs on the
 * controller in place when it is triggered. The menu code stands outside the class template, so
 * that other delegates can offer the same entries.
 */
#include "gui/components/ui/GwlProcessorNodeUI.h"

#include <numbers>
#include <type_traits>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components::ui {

double processorNodeRadius() { return getCachedDefault(double, "Processor.radius", 0.0); }

template <class Component>
std::shared_ptr<GwlProcessorNodeUI<Component>> GwlProcessorNodeUI<Component>::create() {
    auto made = std::make_shared<GwlProcessorNodeUI>();
    made->setSelf(made);
    return made;
}

template <class Component>
std::string GwlProcessorNodeUI<Component>::imageName() {
    return std::string(Component::typeName) + ".image";
}

template <class Component>
void GwlProcessorNodeUI<Component>::paint(std::shared_ptr<IDrawContext> context,
                                          std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    // The corona lies under the node's body.
    GwlNodeUI::paint(context, component);
    if (icon) {
        paintIcon(context, component);
        return;
    }
    // The origin moves to the centre only after the corona, so the base class paints in unshifted
    // coordinates. In a node of 50 by 40 the disc's centre lies at (25, 20).
    context->translate(Point2D(component->getWidth() / 2, component->getHeight() / 2));
    context->arc(Point2D(0, 0), coreRadius(component), 0, 2 * std::numbers::pi);
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    context->fill();
}

template <class Component>
void GwlProcessorNodeUI<Component>::installPopup(std::shared_ptr<AComponent> component) {
    // The icon first: the drawn node sizes the component from the radius the icon gives.
    tarsel::glint::IResourceManager* resources = tarsel::glint::components::getResourceManager();
    // Without a resource manager the icon is cleared too, so a repeated installation does not keep
    // an old one; painting and radius then fall back to the disc.
    setIcon(resources ? resources->getImage(imageName()) : nullptr);
    installTypeComponents(component);
    // The colour is requested anew at each installation, so installing again can change the node's
    // background.
    if (component) component->setBackground(tarsel::glint::getNextPaletteColor());
    GwlNodeUI::installPopup(component);
}

template <class Component>
double GwlProcessorNodeUI<Component>::coreRadius(std::shared_ptr<AComponent> /*component*/) {
    // Only the width counts: an icon 64 wide gives a radius of 32, whatever its height.
    return icon ? icon->getSize().width / 2 : processorNodeRadius();
}

// This and the next two overrides are empty as a set, so that no part of the press, drag and
// release gesture reaches the base class and finds a connector that was never begun.
template <class Component>
void GwlProcessorNodeUI<Component>::startConnector(const MouseEvent& /*event*/) {}

template <class Component>
void GwlProcessorNodeUI<Component>::dragConnector(const MouseEvent& /*event*/) {}

template <class Component>
void GwlProcessorNodeUI<Component>::releaseConnector(const MouseEvent& /*event*/) {}

namespace processorMenus {

using PluginNode = GwlConcreteProcessor<processorTypes::Plugin>;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;

/// Appends an entry whose choice runs `action`, for as long as the node lives.
void appendNodeEntry(PopupMenu& menu, const char* text, GuardedAction action,
                     const std::shared_ptr<tarsel::glint::components::AComponent>& node) {
    std::shared_ptr<MenuItem> item = MenuItem::create();
    item->setText(text);
    // The entry is added to the menu in either case; without an action or a node it shows its text
    // but has no listener from here.
    if (action && node)
        item->actionEvents().addTrackedEventListener(std::move(action),
                                                     std::weak_ptr<tarsel::glint::components::AComponent>(node));
    menu.add(item);
}

/// A controller operation on a processor node, for the guarded action of an entry. The controller
/// is asked again when the entry is chosen: the one in place then acts.
template <class Operation>
ViewAction onProcessorNode(Operation operation) {
    // The operation is copied into the returned action, because it runs long after the code that
    // built the menu has returned. A component that is not a processor node is passed over
    // silently.
    return [operation](std::shared_ptr<GwlCircuidView> view, std::shared_ptr<GwlComponent> component) {
        if (auto node = std::dynamic_pointer_cast<GwlProcessorNode>(component)) operation(*controlOf(view), view, node);
    };
}

/// The entry of a controller operation on the node, run through the controller's guarded action.
/// Node and view are held weakly by it, so a menu kept after either is gone acts on nothing.
template <class Operation>
void appendGuardedEntry(PopupMenu& menu, const char* text, const std::shared_ptr<GwlCircuidView>& view,
                        const std::shared_ptr<tarsel::glint::components::AComponent>& node, Operation operation) {
    // The controller asked here only makes the guard, while the menu is being built; the operation
    // later receives the one that belongs to the view at the moment of choosing.
    GuardedAction action = controlOf(view)->createGuardedAction(view, std::dynamic_pointer_cast<GwlComponent>(node),
                                                                onProcessorNode(std::move(operation)));
    appendNodeEntry(menu, text, std::move(action), node);
}

/// The processor the instance of the view holds for the node; empty for a view of no instance or
/// a node without a processor.
std::shared_ptr<gwl::processing::IProcessor> processorOf(
    const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<tarsel::glint::components::AComponent>& node) {
    // The map looks up models by the circuit's own component type, so a plain toolkit component
    // ends here without a processor.
    const auto viewObject = std::dynamic_pointer_cast<GwlComponent>(node);
    if (!view || !viewObject) return nullptr;
    const std::shared_ptr<gwl::processing::IViewModelMap> map = gwl::processing::getViewModelMapOfView(view);
    if (!map) return nullptr;
    // A model object of another kind counts as no processor, just like a node that the map does
    // not know.
    return std::dynamic_pointer_cast<gwl::processing::IProcessor>(map->getModelObject(viewObject));
}

}  // namespace processorMenus

void addProcessorMenuItems(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu,
                           const std::shared_ptr<GwlCircuidView>& view,
                           const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    if (!menu) return;
    // Added before the processor is looked up, so that a node without one can still be removed.
    GwlComponentUI::addRemoveItem(menu, view, component);
    const std::shared_ptr<gwl::processing::IProcessor> processor = processorMenus::processorOf(view, component);
    // Past this point the view and the component are known to be present, since processorOf
    // returns nothing without them. The entries below rely on it when they ask the view for its
    // controller.
    if (!processor) return;
    // Guarded: a failure is reported to the user and never leaves into the mouse dispatch.
    if (processor->canAddInput())
        processorMenus::appendGuardedEntry(*menu, "add input", view, component,
                                           [](IGwlControl& control, const auto& shownIn, const auto& processorNode) {
                                               control.addInput(shownIn, processorNode, true);
                                           });
    // Inputs and outputs are asked about separately and while the menu is built, so a processor
    // can get both entries, one or neither, according to its state at that moment.
    if (processor->canAddOutput())
        processorMenus::appendGuardedEntry(*menu, "add output", view, component,
                                           [](IGwlControl& control, const auto& shownIn, const auto& processorNode) {
                                               control.addOutput(shownIn, processorNode, true);
                                           });
    processorMenus::appendGuardedEntry(*menu, "show details...", view, component,
                                       [](IGwlControl& control, const auto& shownIn, const auto& node) {
                                           control.showProcessorDetails(shownIn, node);
                                       });
    // This is tested at run time because the function receives the node only as a general
    // component, whereas installTypeComponents knows the kind from its template argument.
    if (std::dynamic_pointer_cast<processorMenus::PluginNode>(component))
        processorMenus::appendGuardedEntry(*menu, "open/close editor...", view, component,
                                           [](IGwlControl& control, const auto& shownIn, const auto& plugin) {
                                               control.openCloseEditor(shownIn, plugin);
                                           });
}

template <class Component>
void GwlProcessorNodeUI<Component>::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                                 std::shared_ptr<AComponent> component) {
    addProcessorMenuItems(menu, view, component);
}

template <class Component>
void GwlProcessorNodeUI<Component>::installTypeComponents(const std::shared_ptr<AComponent>& component) {
    // For the other kinds this branch is discarded at compile time and the method does nothing.
    if constexpr (std::is_same_v<Component, processorMenus::PluginNode>) {
        using tarsel::glint::components::Button;
        using tarsel::glint::components::events::MouseEvent;
        const auto node = std::dynamic_pointer_cast<GwlComponent>(component);
        if (!node) return;
        const std::shared_ptr<GwlCircuidView> view = node->getFirstContainer<GwlCircuidView>();
        // A second installation replaces the button of the first.
        for (const auto& child : node->getComponents())
            if (auto old = std::dynamic_pointer_cast<Button>(child.lock()))
                if (old->getName() == EDITOR_BUTTON_NAME) {
                    // One match is enough, because each installation takes out the old button
                    // before adding its own. Leaving the loop at once also means that the children
                    // are not walked any further after the removal. Buttons with other names stay.
                    node->remove(old);
                    break;
                }
        std::shared_ptr<Button> button = Button::create();
        button->setName(EDITOR_BUTTON_NAME);
        tarsel::glint::IResourceManager* resources = tarsel::glint::components::getResourceManager();
        // A missing image leaves the button without an icon, but it is still added and wired up.
        button->setIcon(resources ? resources->getImage("Plugin.e.image") : nullptr);
        button->setSize(30, 30);
        tarsel::glint::Font font = button->getFont();
        font.size = 25;
        button->setFont(font);
        button->setTooltipText(EDITOR_BUTTON_TOOLTIP);
        button->putClientProperty("Button.drawRect", tarsel::com::createObject(false));
        button->setInheritsPopupMenu(true);
        node->add(button);
        // A node centres its children whenever it moves or grows (its skin fills it); the button
        // belongs at the corner.
        const std::weak_ptr<Button> corner = button;
        // The listener belongs to the button itself, so it holds the button weakly: a shared
        // pointer here would form a cycle and the button would never be freed.
        button->propertyEvents().addTrackedEventListener(
            [corner](void* /*sender*/, const tarsel::com::events::PropertyChanged& event) {
                if (event.name != AComponent::SIZE_PROPERTY) return;
                const std::shared_ptr<Button> living = corner.lock();
                // The position is compared first, so that if the move raises the same event again,
                // the second call finds the button at (0, 0) and stops. A button centred at (12,
                // 12) is therefore moved once.
                if (living && (living->getX() != 0 || living->getY() != 0)) living->setLocation(0, 0);
            },
            corner);
        // The listener answers only later events, so the first placement is made by hand, after
        // the node has taken the button in.
        button->setLocation(0, 0);
        // A node that is not yet inside a circuit view keeps its button in the corner, but the
        // click and editor listeners below are left out until an installation finds a view.
        if (!view) return;
        // Both listeners below are tracked by the node and not by the button, so they end with the
        // node even if something else still holds the button.
        const std::weak_ptr<AComponent> tracked = node;
        button->mouseEvents().addTrackedEventListener(
            [](void* /*sender*/, const MouseEvent& event) {
                if (event.getType() != MouseEvent::GLINT_MOUSE_CLICKED) return;
                const std::shared_ptr<AComponent> source = event.getSource();
                // The view is looked up from the button at each click, so the listener keeps no
                // view alive and follows the node into another one.
                const auto shownIn = source ? source->getFirstContainer<GwlCircuidView>() : nullptr;
                if (shownIn) controlOf(shownIn)->handleMouseEvent(event);
            },
            tracked);
        // Unlike the mouse listener above, this action is tied to the view found at installation.
        // It runs on the button's action event, while the mouse listener hands the raw click to
        // the controller.
        GuardedAction action = controlOf(view)->createGuardedAction(
            view, node,
            processorMenus::onProcessorNode([](IGwlControl& control, const auto& shownIn, const auto& plugin) {
                control.openCloseEditor(shownIn, plugin);
            }));
        // An empty action is not connected, as calling it would fail when the button is pressed.
        if (action) button->actionEvents().addTrackedEventListener(std::move(action), tracked);
    }
}

// The class's members are defined in this source file, so each kind in use must be listed here or
// its users will not link. A kind also has to offer a typeName, from which imageName builds the
// icon's name.
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::Plugin>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::Volume>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::Pan>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::InStep>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::OutStep>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::InSwitch>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::OutSwitch>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::ADSR>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::PeakTracker>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::MIDIReceiver>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::RemoteChReceiver>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::DCTester>>;

}  // namespace gwl::gui::components::ui
