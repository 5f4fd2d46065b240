// The small push button with an arrow that the scroll-bar delegate puts at both ends of a scroll
// bar. It carries only the arrow's direction (0 up, 1 left, 2 down, 3 right; any value is kept);
// BasicArrowButtonUI draws it. Always 20 by 20 preferred.
#pragma once

#include <memory>

#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButtonUI.h"

namespace tarsel::glint::components::ui::basic {

class BasicArrowButton : public Button, public IArrowButton {
public:
    static std::shared_ptr<BasicArrowButton> create(int direction);

    /// The delegate registered for exactly BasicArrowButton.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~BasicArrowButton() override;
    /// 20 by 20, whatever the direction, delegate or set size.
    Dimension getPreferredSize() override;
    int getDirection() const override { return direction; }

protected:
    friend class tarsel::glint::components::AComponent;
    explicit BasicArrowButton(int direction);

private:
    int direction;
};

}  // namespace tarsel::glint::components::ui::basic
