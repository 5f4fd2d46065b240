#include "tarsel/glint/components/ITooltipManager.h"

namespace tarsel::glint::components {

namespace {

/// The default until the toolkit's own tooltip manager is installed: keeps nothing, shows nothing.
class InertTooltipManager final : public ITooltipManager {
public:
    int getDismissDelay() override { return 0; }
    int getInitialDelay() override { return initialDelay; }
    int getReshowDelay() override { return 0; }
    bool isEnabled() override { return enabled; }
    void registerComponent(std::shared_ptr<AComponent>) override {}
    void setDismissDelay(int) override {}
    void setEnabled(bool on) override { enabled = on; }
    void setInitialDelay(int milliseconds) override { initialDelay = milliseconds; }
    void setReshowDelay(int) override {}
    void unregisterComponent(std::shared_ptr<AComponent>) override {}

private:
    int initialDelay = 1000;
    bool enabled = true;
};

// Function-local statics: made on first use, not by static initialisers.
TooltipManagerProvider& providerSlot() {
    static TooltipManagerProvider slot;
    return slot;
}

ITooltipManager& inertManager() {
    static InertTooltipManager manager;
    return manager;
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
    return inertManager();
}

}  // namespace tarsel::glint::components
