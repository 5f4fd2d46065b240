// The delegate of the scroll bars' arrow buttons: a plain filled rectangle in the button's current
// style with a triangle pointing in the button's direction (0 up, 1 left, 2 down, 3 right), filled
// at half the stroke colour's alpha and outlined. Sizes and clicks are the push button's.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/basic/BasicButtonUI.h"

namespace tarsel::glint::components::ui::basic {

/// What the arrow delegate reads of its button: the direction the arrow points to.
class IArrowButton {
public:
    virtual ~IArrowButton() = default;
    /// 0 up, 1 left, 2 down, 3 right; any other value draws no arrow.
    virtual int getDirection() const = 0;
};

template <class M>
class BasicArrowButtonUI : public BasicButtonUI<M> {
public:
    static std::shared_ptr<BasicArrowButtonUI> create() { return std::make_shared<BasicArrowButtonUI>(); }

    ~BasicArrowButtonUI() override;
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    /// Nothing for a component that is not an arrow button.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    void installDefaults(std::shared_ptr<AComponent> component) override;
    /// Adds the closed triangle with its base on one side of `r` and its apex in the middle of the
    /// opposite side; nothing for a direction outside 0 to 3.
    virtual void drawArrow(std::shared_ptr<IDrawContext> context, int direction, const Rectangle& r);
};

extern template class BasicArrowButtonUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
