/*
 * Builds a label that is its own range model, so the text and the value live in one object.
 */
#include "gui/components/GwlParameterLabel.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

std::shared_ptr<GwlParameterLabel> GwlParameterLabel::create() {
    return tarsel::glint::components::AComponent::create<GwlParameterLabel>();
}

// The value starts at 0, so a new label shows its text without a bar until a value is set.
GwlParameterLabel::GwlParameterLabel() : DefaultBoundedRangeModel(0, 0, 0, 100) {
    setName("GwlParameterLabel");
    setOpaque(true);
}

GwlParameterLabel::~GwlParameterLabel() = default;

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlParameterLabel::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlParameterLabel>() : nullptr;
}

void GwlParameterLabel::postConstructor() {}

}  // namespace gwl::gui::components
