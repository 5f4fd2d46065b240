// The label delegate: an optional icon and one line of text, left-aligned and centred vertically,
// in the label's font and foreground colour (cut with an ellipsis when the label asks for it). Sizes
// come from the text and the font's ascent and descent.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui::basic {

class BasicLabelUI : public AComponentUI {
public:
    static std::shared_ptr<BasicLabelUI> create() { return std::make_shared<BasicLabelUI>(); }

    /// The preferred size, through the virtual slot.
    Dimension getMaximumSize(std::shared_ptr<AComponent> component) override;
    /// (text width, line height), or (ascent + text width + 25.5, line height) with an icon, the
    /// line height being the font's ascent plus its descent; (0, 0) for a component that is not
    /// a label.
    Dimension getMinimumSize(std::shared_ptr<AComponent> component) override;
    /// The minimum size plus 25.5 in each direction.
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
};

}  // namespace tarsel::glint::components::ui::basic
