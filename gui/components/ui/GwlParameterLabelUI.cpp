/*
 * Draws a label the way the basic label delegate does and lays a value bar over it, using the
 * style that installUI stored for later paints.
 */
#include "gui/components/ui/GwlParameterLabelUI.h"

#include "gui/components/GwlParameterLabel.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components::ui {

std::shared_ptr<GwlParameterLabelUI> GwlParameterLabelUI::create() { return std::make_shared<GwlParameterLabelUI>(); }

GwlParameterLabelUI::~GwlParameterLabelUI() = default;

void GwlParameterLabelUI::installUI(std::shared_ptr<tarsel::glint::components::AComponent> component) {
    (void)component;
    tarsel::glint::components::ui::UIManager::getInstance().getProperty(STYLE_KEY, barStyle);
}

void GwlParameterLabelUI::paint(std::shared_ptr<tarsel::glint::IDrawContext> context,
                                std::shared_ptr<tarsel::glint::components::AComponent> component) {
    if (!context || !component) return;
    auto label = std::dynamic_pointer_cast<GwlParameterLabel>(component);
    // The text is drawn before the cast is checked, so a component of another type still appears
    // as a plain label.
    BasicLabelUI::paint(context, component);
    if (!label) return;
    const double value = label->getValue();
    if (value == 0) return;
    // A label 80 wide with the value 0.25 gets a bar from x = 0 to x = 20.
    const tarsel::glint::Rectangle bar(0, 0, label->getWidth() * value, label->getHeight());
    barStyle.intoContext(context);
    context->rect(bar);
    context->fill();
    context->rect(bar);
    context->stroke();
}

}  // namespace gwl::gui::components::ui
