#include "gui/components/GwlTooltipManager.h"

#include <loki/Singleton.h>

#include "gui/components/GwlCircuidView.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ITooltipManager.h"

namespace gwl::gui::components {

using tarsel::glint::components::AComponent;
using tarsel::glint::components::DefaultTooltipManager;

namespace {

/// The circuit view that holds the event's source, or none.
std::shared_ptr<GwlCircuidView> circuitViewAround(const GwlTooltipManager::MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    return source ? source->getFirstContainer<GwlCircuidView>() : nullptr;
}

}  // namespace

GwlTooltipManager& GwlTooltipManager::instance() { return Loki::SingletonHolder<GwlTooltipManager>::Instance(); }

void GwlTooltipManager::mouseEntered(const MouseEvent& event) {
    if (const std::shared_ptr<GwlCircuidView> view = circuitViewAround(event)) {
        view->showHint(event.getSource()->getTooltipText());
        return;
    }
    DefaultTooltipManager::mouseEntered(event);
}

void GwlTooltipManager::mouseExited(const MouseEvent& event) {
    if (circuitViewAround(event)) return;
    // A tooltip window opened outside a circuit view must not stay behind the pointer, nor open
    // later for a component the pointer has left.
    DefaultTooltipManager::mouseExited(event);
}

void GwlTooltipManager::installUnlessProvided() {
    using namespace tarsel::glint::components;
    if (getTooltipManagerProvider()) return;
    setTooltipManagerProvider([]() -> ITooltipManager& { return GwlTooltipManager::instance(); });
}

}  // namespace gwl::gui::components
