/*
 * Connects the content pane of a circuit view to the listener this delegate owns, and sets the
 * pane's tooltip.
 */
#include "gui/components/ui/GwlCircuidViewUI.h"

#include <typeinfo>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/HelpTexts.h"
#include "gui/components/ui/MouseDispatch.h"
#include "tarsel/glint/components/AContainer.h"

namespace gwl::gui::components::ui {

std::shared_ptr<GwlCircuidViewUI> GwlCircuidViewUI::create() {
    auto made = std::make_shared<GwlCircuidViewUI>();
    made->self = made;
    return made;
}

// Disconnected before the members go, so no mouse event reaches a listener being destroyed.
GwlCircuidViewUI::~GwlCircuidViewUI() { paneConnection.disconnect(); }

void GwlCircuidViewUI::installUI(std::shared_ptr<AComponent> component) {
    const auto view = std::dynamic_pointer_cast<GwlCircuidView>(component);
    if (!view) return;
    const std::shared_ptr<tarsel::glint::components::AContainer> pane = view->getContentPane();
    if (!pane) return;
    paneConnection = connectMouseListener(*pane, listener, self);
    // Through a reference, typeid yields the view's dynamic class, not the static one.
    const GwlCircuidView& shown = *view;
    pane->setTooltipText(getComponentHelpText(typeid(shown)));
}

}  // namespace gwl::gui::components::ui
