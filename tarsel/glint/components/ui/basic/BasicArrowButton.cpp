/*
 * Makes the arrow button around an unchecked direction and looks up its delegate, which is null
 * when there is no look and feel.
 */
#include "tarsel/glint/components/ui/basic/BasicArrowButton.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components::ui::basic {

std::shared_ptr<BasicArrowButton> BasicArrowButton::create(int direction) {
    return AComponent::create<BasicArrowButton>(direction);
}

BasicArrowButton::BasicArrowButton(int direction) : direction(direction) { setName("BasicArrowButton"); }

BasicArrowButton::~BasicArrowButton() = default;

std::shared_ptr<ui::AComponentUI> BasicArrowButton::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    // Looked up by this exact type, so a subclass without its own createUI gets this delegate.
    return lookAndFeel ? lookAndFeel->getUI<BasicArrowButton>() : nullptr;
}

Dimension BasicArrowButton::getPreferredSize() { return Dimension(20.0, 20.0); }

}  // namespace tarsel::glint::components::ui::basic
