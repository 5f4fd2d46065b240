/*
 * Gives packets their two-entry menu and supplies two delegates that share it, one drawing an icon
 * and one inheriting its drawing from the skinned node. Each menu entry calls a free function with
 * weak pointers, which locks them when the entry is chosen. Renaming goes through a dialog to the
 * packet itself, while unpacking changes the packet first and then has the controller remove it.
 * Both delegates are built by `create`, since a delegate without its self pointer connects no
 * mouse handler.
 */
#include "gui/components/ui/GwlPacketUI.h"

#include <cstdint>
#include <utility>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/IGwlControl.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components::ui {

using tarsel::glint::components::AComponent;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::Window;
using tarsel::glint::components::events::ActionEvent;

namespace {

/// The owner of a dialog over the window: its native window's id, 0 without one.
com::NativeWindowHandle dialogOwner(const Window& window) {
    const auto impl = window.getWindowImpl();
    // The handle goes through `uintptr_t`, an integer wide enough for a pointer, before it becomes
    // the dialog's handle type.
    return impl ? static_cast<com::NativeWindowHandle>(reinterpret_cast<std::uintptr_t>(impl->getNativeHandle())) : 0;
}

}  // namespace

void addPacketMenuItems(const std::shared_ptr<PopupMenu>& menu, const std::shared_ptr<GwlCircuidView>& view,
                        const std::shared_ptr<AComponent>& component) {
    // A null view is let through: "rename..." needs no view and still works, while "unpack" finds
    // an empty weak pointer and does nothing.
    if (!menu || !component) return;
    // The entries capture weak copies, so a menu that outlives the packet or its view keeps
    // neither alive.
    const std::weak_ptr<AComponent> packet = component;
    const std::weak_ptr<GwlCircuidView> shownIn = view;

    std::shared_ptr<MenuItem> rename = MenuItem::create();
    rename->setText("rename...");
    rename->actionEvents().addTrackedEventListener(
        [packet](void* /*sender*/, const ActionEvent& /*event*/) { renamePacket(packet); }, packet);
    menu->add(rename);

    std::shared_ptr<MenuItem> unpack = MenuItem::create();
    unpack->setText("unpack");
    unpack->actionEvents().addTrackedEventListener(
        [shownIn, packet](void* /*sender*/, const ActionEvent& /*event*/) { unpackPacket(shownIn, packet); }, packet);
    menu->add(unpack);
}

void renamePacket(const std::weak_ptr<AComponent>& component) {
    const std::shared_ptr<AComponent> packet = component.lock();
    if (!packet) return;
    const std::shared_ptr<Window> window = packet->getFirstContainer<Window>();
    if (!window) return;
    com::DialogRequest request;
    request.kind = com::DialogKind::InputText;
    request.title = "Name";
    request.text = packet->getName();
    request.owner = dialogOwner(*window);
    // `packet` and `window` are held as shared pointers across this call, so both objects, and the
    // name set afterwards, stay valid however long the dialog is shown.
    const com::DialogAnswer answer = com::getDialogs()->show(request);
    // Cancelled, closed or failed: the packet keeps its name (and its flag its text).
    if (answer.outcome != com::DialogAnswer::Outcome::Confirmed) return;
    packet->setName(answer.text);
}

void unpackPacket(const std::weak_ptr<GwlCircuidView>& view, const std::weak_ptr<AComponent>& component) {
    const std::shared_ptr<GwlCircuidView> shownIn = view.lock();
    const std::shared_ptr<AComponent> target = component.lock();
    if (!shownIn || !target) return;
    const std::shared_ptr<IGwlControl> control = controlOf(shownIn);
    // The component arrives as the general type; one of another class fails this cast and is left
    // in the circuit untouched.
    const auto packet = std::dynamic_pointer_cast<GwlPacket>(target);
    if (!packet) return;
    // Unpacking comes before the removal, so the folded components are back before the packet that
    // held them is taken out.
    packet->unpack();
    control->removeComponents(shownIn, packet);
}

// ---- the drawn packet ------------------------------------------------------------------------------

std::shared_ptr<GwlPacketUI> GwlPacketUI::create() {
    auto made = std::make_shared<GwlPacketUI>();
    made->setSelf(made);
    return made;
}

void GwlPacketUI::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    // The base paints first, so the icon lies over the corona. Without an icon only the base's
    // drawing remains.
    GwlNodeUI::paint(context, component);
    if (icon) paintIcon(context, component);
}

void GwlPacketUI::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                               std::shared_ptr<AComponent> component) {
    addPacketMenuItems(menu, view, component);
}

void GwlPacketUI::installPopup(std::shared_ptr<AComponent> component) {
    tarsel::glint::IResourceManager* resources = tarsel::glint::components::getResourceManager();
    // The icon must be set before the base call below, which sizes the component through
    // `coreRadius`. Without a resource manager the icon is null and the core radius 0.
    setIcon(resources ? resources->getImage(IMAGE_NAME) : nullptr);
    GwlNodeUI::installPopup(component);
}

double GwlPacketUI::coreRadius(std::shared_ptr<AComponent> /*component*/) {
    // An icon 40 wide gives a core radius of 20, so a corona radius of 30 and a component 65
    // square.
    return icon ? icon->getSize().width * 0.5 : 0.0;
}

// All three steps of the connector drag are emptied together: leaving the base's release in place
// would still ask the controller to connect nodes.
void GwlPacketUI::startConnector(const MouseEvent& /*event*/) {}
void GwlPacketUI::dragConnector(const MouseEvent& /*event*/) {}
void GwlPacketUI::releaseConnector(const MouseEvent& /*event*/) {}

// ---- the skinned packet ----------------------------------------------------------------------------

std::shared_ptr<GwlSvgPacketUI> GwlSvgPacketUI::create() {
    auto made = std::make_shared<GwlSvgPacketUI>();
    made->setSelf(made);
    return made;
}

void GwlSvgPacketUI::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                  std::shared_ptr<AComponent> component) {
    addPacketMenuItems(menu, view, component);
}

void GwlSvgPacketUI::startConnector(const MouseEvent& /*event*/) {}
void GwlSvgPacketUI::dragConnector(const MouseEvent& /*event*/) {}
void GwlSvgPacketUI::releaseConnector(const MouseEvent& /*event*/) {}

}  // namespace gwl::gui::components::ui
