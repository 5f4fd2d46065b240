/*
 * Builds the menu title label, taking its look from the UI defaults during postConstructor and its
 * height from the minimum size.
 */
#include "gui/components/GwlMenuLabel.h"

#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components {

using tarsel::glint::Dimension;
using tarsel::glint::svg::graphicElements::Style;

std::shared_ptr<GwlMenuLabel> GwlMenuLabel::create() {
    return tarsel::glint::components::AComponent::create<GwlMenuLabel>();
}

GwlMenuLabel::GwlMenuLabel() { setName("GwlMenuLabel"); }

GwlMenuLabel::~GwlMenuLabel() = default;

void GwlMenuLabel::postConstructor() {
    // The base completes first, so the settings below have the last word.
    Label::postConstructor();
    setOpaque(false);
    Style style = Style::DEFAULT_STYLE();
    // The style goes in holding the default, which remains when the property is not found.
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("GwlComponent.menu.label.style", style);
    setForeground(style.getStrokePattern());
    setBackground(style.getFillPattern());
    setFont(style.getFont());
}

Dimension GwlMenuLabel::getPreferredSize() {
    const Dimension minimum = AComponent::getMinimumSize();
    // A minimum of 80 by 16 gives 80 by 26.
    return Dimension(minimum.width, minimum.height + 10);
}

}  // namespace gwl::gui::components
