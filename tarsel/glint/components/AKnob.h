// The knob component template: a component that is at the same time its own range model M (value,
// extent, minimum, maximum and the change event). It has no drawing or mouse logic of its own: the
// delegate that the look and feel registers for the concrete class (Knob) draws it and turns drags
// and the wheel into values. Instantiated only with DefaultBoundedRangeModel (in AKnob.cpp).
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"

namespace tarsel::glint::components {

template <class M>
class AKnob : public AComponent, public M {
public:
    using AComponent::toString;

    ~AKnob() override;

    /// The knob's own shared pointer; empty when the self link expired.
    std::shared_ptr<AKnob> getPtr() const { return std::dynamic_pointer_cast<AKnob>(AComponent::getPtr()); }
    /// The knob whose model sent an event (the model is the knob itself); null for a model of
    /// another kind.
    static AKnob* fromModel(void* model) { return dynamic_cast<AKnob*>(static_cast<M*>(model)); }

protected:
    AKnob();
};

extern template class AKnob<DefaultBoundedRangeModel>;

}  // namespace tarsel::glint::components
