// The knob that the program creates: a round control over a range, drawn and turned by the
// delegate the look and feel registers for exactly this class (the basic one draws a body with a
// handle dot travelling over 270 degrees).
#pragma once

#include <memory>

#include "tarsel/glint/components/AKnob.h"

namespace tarsel::glint::components {

class Knob : public AKnob<DefaultBoundedRangeModel> {
public:
    /// A knob over 0 to 100 at value 0.
    static std::shared_ptr<Knob> create();

    /// The delegate registered for exactly Knob; empty when none is.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~Knob() override;

protected:
    friend class AComponent;
    Knob();
};

}  // namespace tarsel::glint::components
