// The skinned delegate of a hosted plug-in's node: a skinned processor node whose skin carries one
// editor button (the element of class "glint-button" with its handle and its idle, rollover and
// pressed parts). A click on the button opens the plug-in's editor, or closes it when it is open,
// through the circuit controller's guarded action; entering and leaving the button fade the
// node's corona as the core does. A skin without exactly one button, or with a button lacking a
// part, makes the installation throw, and the node is drawn instead.
//
// GUI thread, like every delegate; no lock of its own.
#pragma once

#include <memory>

#include "gui/components/ui/GwlSvgNodeUI.h"

namespace gwl::gui::components::ui {

class GwlSvgPluginUI : public GwlSvgProcessorUI {
public:
    static constexpr const char* BUTTON_CLASS = ".glint-button";

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlSvgPluginUI> create();

    GwlSvgPluginUI() = default;
    ~GwlSvgPluginUI() override = default;

    /// The node's listeners, then the button's: its mouse events fade the corona, and its clicks
    /// run the controller's `openCloseEditor` for the node (nothing while the node is in no view).
    void installListeners(std::shared_ptr<AComponent> component) override;
};

}  // namespace gwl::gui::components::ui
