// The attribute setters of the SVG element classes, registered in one fixed order: the root's,
// the common ones of every element, then each element class's own. Names are exact and case
// sensitive; a name shared by several classes reaches each class's own setter only.
#pragma once

#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/xml/TaggedAttributeSetterPolicy.h"

namespace tarsel::glint::svg {

using SvgAttributeSetters = tarsel::xml::TaggedAttributeSetterPolicy<SvgObject>;

/// Registers every setter of the element classes into the policy.
void registerSvgAttributes(SvgAttributeSetters& setters);

}  // namespace tarsel::glint::svg
