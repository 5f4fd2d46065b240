// The delegates of the packet, the node that stands for a group of circuit components folded into
// it. `GwlSvgPacketUI` draws the packet's skin (the style folder's "gwl.gui.internal.Packet.svg",
// with the "core" and "corona" of every skinned node); `GwlPacketUI` is the drawn fallback, the
// icon "GwlPacket.image" centred in the corona ring, whose core is as wide as the icon.
//
// Both give the packet the same menu below its title, "rename..." (the text-input dialog "Name";
// a cancelled dialog keeps the name) and "unpack" (the components shown again at their places,
// selected, and the packet taken out of the circuit through the controller); both draw no
// connector from the packet's core. The entries hold the packet and the view weakly: a packet
// or view that is gone makes them do nothing.
//
// GUI thread only; no lock of its own (the removal takes the view's component-tree lock).
#pragma once

#include <memory>

#include "gui/components/ui/GwlNodeUI.h"
#include "gui/components/ui/GwlSvgNodeUI.h"

namespace gwl::gui::components::ui {

/// Appends "rename..." and "unpack" for the component to the menu.
void addPacketMenuItems(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu,
                        const std::shared_ptr<GwlCircuidView>& view,
                        const std::shared_ptr<tarsel::glint::components::AComponent>& component);
/// Asks for the packet's new name in the text-input dialog "Name", owned by the packet's window,
/// starting with the name it has. Nothing for a component that is gone or in no window; a
/// dialog that was not confirmed keeps the name.
void renamePacket(const std::weak_ptr<tarsel::glint::components::AComponent>& component);
/// Shows the packet's components at their places, selected, and removes the packet from the view
/// through the controller. Nothing when either is gone or the component is no packet.
void unpackPacket(const std::weak_ptr<GwlCircuidView>& view,
                  const std::weak_ptr<tarsel::glint::components::AComponent>& component);

class GwlPacketUI : public GwlNodeUI {
public:
    static constexpr const char* IMAGE_NAME = "GwlPacket.image";

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlPacketUI> create();

    GwlPacketUI() = default;
    ~GwlPacketUI() override = default;

    /// The drawn node (the corona while it shows), then the icon centred.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// "rename..." and "unpack"; no "remove" (a packet leaves the circuit by "unpack").
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;
    /// The icon first (the size follows from it), then the drawn node's menu, size, connector and
    /// corona.
    void installPopup(std::shared_ptr<AComponent> component) override;
    /// Half the icon's width; 0 without an icon.
    double coreRadius(std::shared_ptr<AComponent> component) override;

    /// Nothing is wired from a packet.
    void startConnector(const MouseEvent& event) override;
    void dragConnector(const MouseEvent& event) override;
    void releaseConnector(const MouseEvent& event) override;
};

class GwlSvgPacketUI : public GwlSvgNodeUI {
public:
    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlSvgPacketUI> create();

    GwlSvgPacketUI() = default;
    ~GwlSvgPacketUI() override = default;

    /// "rename..." and "unpack", as the drawn packet.
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;

    /// Nothing is wired from a packet.
    void startConnector(const MouseEvent& event) override;
    void dragConnector(const MouseEvent& event) override;
    void releaseConnector(const MouseEvent& event) override;
};

}  // namespace gwl::gui::components::ui
