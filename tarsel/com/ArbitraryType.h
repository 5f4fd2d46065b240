// A value of any type, boxed so that it can travel through properties and events.
#pragma once

#include <memory>

namespace tarsel::com {

struct ArbitraryType {
    virtual ~ArbitraryType() = default;
};

using ArbitraryPtr = std::shared_ptr<ArbitraryType>;

template <class T>
struct ConcreteType : ArbitraryType {
    T value{};
    T get() const { return value; }
};

/// Boxes a copy of `value`.
template <class T>
ArbitraryPtr createObject(const T& value) {
    auto box = std::make_shared<ConcreteType<T>>();
    box->value = value;
    return box;
}

/// Copies the boxed value into `out` when the box holds exactly a T; otherwise leaves `out` alone.
template <class T>
void getValue(const ArbitraryPtr& box, T& out) {
    if (auto* typed = dynamic_cast<ConcreteType<T>*>(box.get())) out = typed->value;
}

}  // namespace tarsel::com
