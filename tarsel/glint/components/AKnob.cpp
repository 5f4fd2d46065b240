#include "tarsel/glint/components/AKnob.h"

namespace tarsel::glint::components {

template <class M>
AKnob<M>::AKnob() = default;

template <class M>
AKnob<M>::~AKnob() = default;

template class AKnob<DefaultBoundedRangeModel>;

}  // namespace tarsel::glint::components
