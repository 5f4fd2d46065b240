/*
 * Gives each SvgCompound its own graphic Compound at construction, and creates SvgGroup and
 * SvgDefs objects for a given root through make.
 */
#include "tarsel/glint/svg/SvgCompound.h"

namespace tarsel::glint::svg {

SvgCompound::SvgCompound() : compound(graphicElements::Compound::create()) {}
SvgCompound::~SvgCompound() = default;

std::shared_ptr<SvgGroup> SvgGroup::create(const std::shared_ptr<SvgObject>& root) { return make<SvgGroup>(root); }

std::shared_ptr<SvgDefs> SvgDefs::create(const std::shared_ptr<SvgObject>& root) { return make<SvgDefs>(root); }

}  // namespace tarsel::glint::svg
