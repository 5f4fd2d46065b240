/*
 * Adds an editor button to a skinned processor node. After the base class has wired core and
 * corona, installListeners finds the skin's single button, gives its parts the node's mouse
 * listener and connects the button model's action to the controller's openCloseEditor.
 */
#include "gui/components/ui/GwlSvgPluginUI.h"

#include <stdexcept>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/MouseDispatch.h"
#include "tarsel/glint/components/DefaultButtonModell.h"

namespace gwl::gui::components::ui {

std::shared_ptr<GwlSvgPluginUI> GwlSvgPluginUI::create() {
    auto made = std::make_shared<GwlSvgPluginUI>();
    made->setSelf(made);
    return made;
}

void GwlSvgPluginUI::installListeners(std::shared_ptr<AComponent> installed) {
    GwlSvgNodeUI::installListeners(installed);
    const std::shared_ptr<SvgComponent> image = getImageComponent();
    if (!image) throw std::runtime_error("GwlSvgPluginUI: missing image component");
    SvgComponent::DummyList buttons;
    image->getDummiesByClass(BUTTON_CLASS, buttons);
    // Zero buttons and two or more both end the installation with an exception, each with its own
    // message.
    if (buttons.size() != 1)
        throw std::runtime_error(buttons.empty() ? "GwlSvgPluginUI no glint-button defined"
                                                 : "GwlSvgPluginUI more than one glint-button defined");
    const std::shared_ptr<Dummy> button = buttons.front();
    std::vector<std::shared_ptr<Dummy>> parts{button};
    for (const char* part : {".glint-button-handle", ".glint-button-handle-idle", ".glint-button-handle-rollover",
                             ".glint-button-handle-pressed"})
        parts.push_back(lookupElement(part, button));

    const std::shared_ptr<GwlSvgComponentUI> me = self.lock();
    // With the node's listener on the button too, the corona fades back in when the pointer moves
    // from the core onto it.
    if (me)
        for (const auto& part : parts) connectMouseListener(*part, *this, std::weak_ptr<GwlSvgComponentUI>(me));

    const auto node = installed ? installed->getFirstContainer<GwlProcessorNode>() : nullptr;
    const auto view = node ? node->getFirstContainer<GwlCircuidView>() : nullptr;
    // Outside a processor node or a view the button keeps its hover behaviour but gets no action.
    if (!node || !view) return;
    const auto model = button->getModel<tarsel::glint::components::DefaultButtonModell>();
    if (!model) return;
    // Captures nothing: view and node arrive as arguments, so the lambda itself keeps neither
    // alive.
    const ViewAction openClose = [](std::shared_ptr<GwlCircuidView> target, std::shared_ptr<GwlComponent> plugin) {
        if (auto processor = std::dynamic_pointer_cast<GwlProcessorNode>(plugin))
            controlOf(target)->openCloseEditor(target, processor);
    };
    // The controller wraps the action for this view and node; an empty result is not connected.
    GuardedAction action = controlOf(view)->createGuardedAction(view, node, openClose);
    // Tracked by the node: a click after the node is gone does nothing.
    if (action) model->actionEvents().addTrackedEventListener(std::move(action), std::weak_ptr<AComponent>(installed));
}

}  // namespace gwl::gui::components::ui
