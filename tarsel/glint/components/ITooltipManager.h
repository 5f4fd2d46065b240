// The tooltip manager as components see it, and the process-wide hook that answers the current
// manager. Components register themselves when they get a tooltip text and unregister when it
// becomes empty; the manager then listens to their mouse events.
#pragma once

#include <functional>
#include <memory>

namespace tarsel::glint::components {

class AComponent;

class ITooltipManager {
public:
    virtual ~ITooltipManager() = default;
    virtual int getDismissDelay() = 0;
    /// Milliseconds between the pointer entering a component and the tooltip showing.
    virtual int getInitialDelay() = 0;
    virtual int getReshowDelay() = 0;
    virtual bool isEnabled() = 0;
    /// Registering a component twice connects once.
    virtual void registerComponent(std::shared_ptr<AComponent> component) = 0;
    virtual void setDismissDelay(int milliseconds) = 0;
    virtual void setEnabled(bool on) = 0;
    virtual void setInitialDelay(int milliseconds) = 0;
    virtual void setReshowDelay(int milliseconds) = 0;
    /// Unregistering a component that is not registered does nothing.
    virtual void unregisterComponent(std::shared_ptr<AComponent> component) = 0;
};

/// What answers the current manager; the manager must outlive every call.
using TooltipManagerProvider = std::function<ITooltipManager&()>;

/// The provider slot (empty when no provider is installed). GUI thread only.
const TooltipManagerProvider& getTooltipManagerProvider();
/// Installs a copy of `provider`; an empty one returns the hook to the default manager.
void setTooltipManagerProvider(const TooltipManagerProvider& provider);
/// The installed provider's manager, else the default manager. What the provider throws passes.
ITooltipManager& getTooltipManager();

}  // namespace tarsel::glint::components
