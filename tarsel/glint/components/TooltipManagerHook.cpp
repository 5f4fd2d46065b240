#include "tarsel/glint/components/ITooltipManager.h"

#include "tarsel/glint/components/DefaultTooltipManager.h"

namespace tarsel::glint::components {

namespace {

// Function-local statics: made on first use, not by static initialisers.
TooltipManagerProvider& providerSlot() {
    static TooltipManagerProvider slot;
    return slot;
}

}  // namespace

const TooltipManagerProvider& getTooltipManagerProvider() { return providerSlot(); }

void setTooltipManagerProvider(const TooltipManagerProvider& provider) {
    TooltipManagerProvider copy = provider;  // the previous content dies after the copy is in place
    providerSlot().swap(copy);
}

ITooltipManager& getTooltipManager() {
    const TooltipManagerProvider& provider = providerSlot();
    if (provider) return provider();
    return DefaultTooltipManager::getInstance();
}

}  // namespace tarsel::glint::components
