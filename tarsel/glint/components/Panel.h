// The plain container of the toolkit: opaque, named "Panel", laying out its children in centred
// rows with gaps of 5.
#pragma once

#include <memory>

#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components {

class Panel : public AContainer {
public:
    static std::shared_ptr<Panel> create() { return AComponent::create<Panel>(); }

    /// The delegate that the look and feel registered for exactly `Panel`; empty when none.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;

protected:
    friend class AComponent;
    Panel();
};

}  // namespace tarsel::glint::components
