/*
 * Names the box and fetches its delegate by the exact class, with an empty result when no look and
 * feel is given.
 */
#include "tarsel/glint/components/CheckBox.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

std::shared_ptr<CheckBox> CheckBox::create() { return AComponent::create<CheckBox>(); }

CheckBox::CheckBox() { setName("CheckBox"); }

CheckBox::~CheckBox() = default;

std::shared_ptr<ui::AComponentUI> CheckBox::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<CheckBox>() : nullptr;
}

}  // namespace tarsel::glint::components
