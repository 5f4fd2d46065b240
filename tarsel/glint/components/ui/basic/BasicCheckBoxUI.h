// The delegate of check boxes: a square box (15 × 15) 5 units from the left edge, crossed when
// selected and shaded while the pointer is over it, with the text to its right, always in the
// normal button style. A click on a selected box only deselects it; on an unselected box it
// selects it, calls the action with 0 and sends one ActionEvent.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/basic/BasicButtonUI.h"

namespace tarsel::glint::components::ui::basic {

template <class M>
class BasicCheckBoxUI : public BasicButtonUI<M> {
public:
    static std::shared_ptr<BasicCheckBoxUI> create() { return std::make_shared<BasicCheckBoxUI>(); }

    ~BasicCheckBoxUI() override;
    /// (text width + box width + 10, max(box height + 5, text height + 15)).
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    void installListeners(std::shared_ptr<AComponent> component) override;
    /// The button's defaults, then the box of 15 × 15.
    void installDefaults(std::shared_ptr<AComponent> component) override;
    /// Shades `box` (fill colour at half alpha) when highlighted, strokes it, and crosses it
    /// inside a 3.5 margin when checked.
    virtual void drawCheckMark(std::shared_ptr<IDrawContext> context, const Rectangle& box, bool checked,
                               bool highlighted);

    const Rectangle& getCheckBoxBounds() const { return checkBoxBounds; }

private:
    Rectangle checkBoxBounds{0, 0, 0, 0};
};

extern template class BasicCheckBoxUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
