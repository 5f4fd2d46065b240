// Typed client properties: values of one type boxed under a key of a component. A value of another
// type reads as absent, so the caller's default stands.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {

/// Copies the value under `key` into `out` when there is one of type T; otherwise leaves `out`.
template <class T>
void getClientProperty(const std::shared_ptr<AComponent>& component, const std::string& key, T& out) {
    if (component) tarsel::com::getValue(component->getClientProperty(key), out);
}

/// Stores a copy of `value` under `key`, replacing what was there (and announcing the change).
template <class T>
void putClientProperty(const std::shared_ptr<AComponent>& component, const std::string& key, const T& value) {
    if (component) component->putClientProperty(key, tarsel::com::createObject(value));
}

}  // namespace tarsel::glint::components
