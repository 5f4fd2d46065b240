// A label that also carries a bounded value: its delegate draws the text and, for a value other
// than 0, a bar of the value's share of the range. The browser's cells are built on it.
#pragma once

#include <memory>

#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/Label.h"

namespace gwl::gui::components {

class GwlParameterLabel : public tarsel::glint::components::Label,
                          public tarsel::glint::components::DefaultBoundedRangeModel {
public:
    static std::shared_ptr<GwlParameterLabel> create();
    ~GwlParameterLabel() override;

    /// The delegate registered for exactly this class; empty when there is none.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// Nothing to complete after construction.
    void postConstructor() override;

protected:
    friend class tarsel::glint::components::AComponent;
    /// Range 0 to 100, value and extent 0, opaque.
    GwlParameterLabel();
};

}  // namespace gwl::gui::components
