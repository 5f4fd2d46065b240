#include "gui/components/ui/GwlSelectionUI.h"

#include <string>
#include <utility>

#include "gui/components/Formatters.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlSelectionMouseListener.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components::ui {

using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::ActionEvent;
using tarsel::glint::components::events::MouseEvent;

namespace {

/// The z of packets among the processor nodes, and of their flags.
constexpr float packetZ = 4.0f;
constexpr float packetFlagZ = 1.0f;

/// Appends an entry whose choice runs `action`, for as long as `tracked` lives.
template <class Action>
void appendEntry(PopupMenu& menu, const char* text, Action action, const std::weak_ptr<void>& tracked) {
    std::shared_ptr<MenuItem> item = MenuItem::create();
    item->setText(text);
    item->actionEvents().addTrackedEventListener(
        [action = std::move(action)](void* /*sender*/, const ActionEvent& /*event*/) { action(); }, tracked);
    menu.add(item);
}

}  // namespace

std::shared_ptr<GwlSelectionUI> GwlSelectionUI::create() {
    auto made = std::make_shared<GwlSelectionUI>();
    made->self = made;
    return made;
}

GwlSelectionUI::~GwlSelectionUI() {
    listenerConnection.disconnect();
    mouseListener.reset();
    self.reset();
    horizontalFormatter.reset();
    verticalFormatter.reset();
}

void GwlSelectionUI::installUI(std::shared_ptr<AComponent> component) {
    installDefaults(component);
    installListeners(component);
    installPopupMenu(component);
}

void GwlSelectionUI::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    const Rectangle frame(0, 0, component->getWidth(), component->getHeight());
    selectedStyle.intoContext(context);
    context->rect(frame);
    context->fill();
    context->rect(frame);
    context->stroke();
}

void GwlSelectionUI::installDefaults(std::shared_ptr<AComponent> component) {
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("GwlSelection.selectedStyle", selectedStyle);
    verticalFormatter = std::make_shared<VerticalFormatter>();
    horizontalFormatter = std::make_shared<HorizontalFormatter>();
    if (auto selection = std::dynamic_pointer_cast<GwlSelection>(component)) selection->setFormatter(verticalFormatter);
}

void GwlSelectionUI::setMouseListener(std::shared_ptr<GwlSelectionMouseListener> listener,
                                      boost::signals2::connection connection) {
    listenerConnection = std::move(connection);
    mouseListener = std::move(listener);
}

void GwlSelectionUI::installListeners(std::shared_ptr<AComponent> component) {
    auto listener = std::make_shared<GwlSelectionMouseListener>();
    boost::signals2::connection connection;
    if (component)
        connection = component->mouseEvents().addTrackedEventListener(
            [listener](void* sender, const MouseEvent& event) { listener->onMouseEvent(sender, event); }, self);
    setMouseListener(std::move(listener), std::move(connection));
}

void GwlSelectionUI::installPopupMenu(std::shared_ptr<AComponent> component) {
    if (!component) return;
    std::shared_ptr<PopupMenu> menu = PopupMenu::create(nullptr);
    const std::weak_ptr<AComponent> target = component;
    const std::weak_ptr<GwlSelectionUI> delegate = self;
    appendEntry(
        *menu, FLIP_TEXT,
        [delegate, target] {
            if (auto me = delegate.lock()) me->flipOrientation(target);
        },
        target);
    appendEntry(
        *menu, PACK_TEXT, [target] { packItems(target); }, target);
    appendEntry(
        *menu, REMOVE_TEXT, [target] { removeItems(target); }, target);
    component->setComponentPopupMenu(menu);
}

void GwlSelectionUI::flipOrientation(const std::weak_ptr<AComponent>& component) {
    const auto selection = std::dynamic_pointer_cast<GwlSelection>(component.lock());
    if (!selection) return;
    const GwlSelection::SelectedList members = selection->getSelected();
    const Point2D corner = selection->getLocation();
    selection->clear();
    const std::shared_ptr<IFormatter> current = selection->getFormatter();
    if (verticalFormatter && current == std::static_pointer_cast<IFormatter>(verticalFormatter))
        selection->setFormatter(horizontalFormatter);
    else
        selection->setFormatter(verticalFormatter);
    // The first add into the empty selection puts the new formatter's cursor on the corner.
    for (const auto& member : members) selection->add(member.lock(), corner);
}

void GwlSelectionUI::packItems(const std::weak_ptr<AComponent>& component) {
    const auto selection = std::dynamic_pointer_cast<GwlSelection>(component.lock());
    if (!selection) return;
    const std::shared_ptr<GwlCircuidView> view = selection->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    // The frame as it is now: packing hides the members, and the frame follows them.
    const tarsel::glint::Rectangle frame = selection->getBounds();
    const std::shared_ptr<GwlPacket> packet = makePacket(view, selection->getSelected());
    packet->setLocation(frame.x + frame.width * 0.5 - packet->getWidth() * 0.5,
                        frame.y + frame.height * 0.5 - packet->getHeight() * 0.5);
    selection->clear();
}

std::shared_ptr<GwlPacket> GwlSelectionUI::makePacket(const std::shared_ptr<GwlCircuidView>& view,
                                                      const SelectedList& components) {
    std::shared_ptr<GwlPacket> packet = GwlPacket::create();
    for (const auto& entry : components)
        if (auto member = std::dynamic_pointer_cast<GwlComponent>(entry.lock())) packet->addItem(member);
    packet->pack();
    view->addComponent(packet, packetZ, false);
    std::shared_ptr<GwlFlag> flag = GwlFlag::create();
    flag->setTarget(packet);
    view->addComponent(flag, packetFlagZ, true);
    // Also the packet's upper flag text.
    packet->setName("Packet [" + std::to_string(packet->getItemCount()) + " items]");
    return packet;
}

void GwlSelectionUI::removeItems(const std::weak_ptr<AComponent>& component) {
    const auto selection = std::dynamic_pointer_cast<GwlSelection>(component.lock());
    if (!selection) return;
    const std::shared_ptr<GwlCircuidView> view = selection->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    const std::shared_ptr<IGwlControl> control = controlOf(view);
    // A copy: the removals may change the selection's list.
    const GwlSelection::SelectedList members = selection->getSelected();
    for (const auto& entry : members)
        if (auto member = std::dynamic_pointer_cast<GwlComponent>(entry.lock()))
            control->removeComponents(view, member);
    selection->clear();
}

std::shared_ptr<GwlHoverUI> GwlHoverUI::create() {
    auto made = std::make_shared<GwlHoverUI>();
    made->self = made;
    return made;
}

void GwlHoverUI::installListeners(std::shared_ptr<AComponent> component) {
    auto listener = std::make_shared<GwlHoverMouseListener>();
    listener->setHover(std::dynamic_pointer_cast<GwlHover>(component));
    boost::signals2::connection connection;
    if (component)
        if (auto window = component->getTopLevelWindow())
            connection = window->addMouseListener(
                [listener](void* sender, const MouseEvent& event) { listener->onMouseEvent(sender, event); },
                std::weak_ptr<void>(self));
    setMouseListener(std::move(listener), std::move(connection));
}

}  // namespace gwl::gui::components::ui
