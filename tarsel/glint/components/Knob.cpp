/*
 * Builds knobs through the AComponent factory and fetches their delegate from the look and feel,
 * with an empty result when none is given.
 */
#include "tarsel/glint/components/Knob.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

std::shared_ptr<Knob> Knob::create() { return AComponent::create<Knob>(); }

Knob::Knob() = default;

Knob::~Knob() = default;

std::shared_ptr<ui::AComponentUI> Knob::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<Knob>() : nullptr;
}

}  // namespace tarsel::glint::components
