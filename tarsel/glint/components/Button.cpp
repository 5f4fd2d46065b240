/*
 * Builds a button with its own colours and name, and asks the look and feel passed in for its
 * delegate.
 */
#include "tarsel/glint/components/Button.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

std::shared_ptr<Button> Button::create() { return AComponent::create<Button>(); }

Button::Button() {
    setBackground(ColorRGBA(1, 1, 1, 1));
    setForeground(ColorRGBA(0, 0, 0, 1));
    setName("Button");
}

Button::~Button() = default;

std::string Button::paramString() const { return getText() + ", " + AComponent::paramString(); }

std::shared_ptr<ui::AComponentUI> Button::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    // Without a look and feel there is no lookup, and the delegate stays empty.
    return lookAndFeel ? lookAndFeel->getUI<Button>() : nullptr;
}

}  // namespace tarsel::glint::components
