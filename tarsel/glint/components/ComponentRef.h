// A container's handle on one child: it owns the child (strong) or only refers to it (weak), as the
// code that added the child chose.
#pragma once

#include <memory>

namespace tarsel::glint::components {

class AComponent;

class ComponentRef {
public:
    ComponentRef() = default;
    /// Owns the component.
    template <class T>
    ComponentRef(const std::shared_ptr<T>& component) : strong(component) {}  // NOLINT: implicit by design
    /// Refers to the component without owning it.
    template <class T>
    ComponentRef(const std::weak_ptr<T>& component) : weak(component) {}  // NOLINT: implicit by design

    /// The component; empty when a weakly held one is gone.
    std::shared_ptr<AComponent> lock() const { return strong ? strong : weak.lock(); }
    /// The component when the handle owns it, without taking a reference (it lives as long as the
    /// handle holds it); nothing for a weakly held one, which only lock() may reach.
    AComponent* owned() const { return strong.get(); }
    bool expired() const { return !lock(); }
    bool isStrong() const { return static_cast<bool>(strong); }

    /// The same component on both sides (two empty handles are equal).
    friend bool operator==(const ComponentRef& a, const ComponentRef& b) { return a.lock() == b.lock(); }

private:
    std::shared_ptr<AComponent> strong;
    std::weak_ptr<AComponent> weak;
};

}  // namespace tarsel::glint::components
