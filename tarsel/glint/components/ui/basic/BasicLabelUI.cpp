/*
 * Measures and draws labels. The three size methods build on one another: the minimum is measured
 * from the text, the preferred size adds padding, and the maximum equals the preferred size.
 * Measuring uses a context of its own, so sizes can be asked for outside painting.
 */
#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/components/Label.h"

namespace tarsel::glint::components::ui::basic {

namespace {
constexpr double padding = 25.5;

/// A context for measuring, made once per thread.
const std::shared_ptr<IDrawContext>& labelMeasuringContext() {
    // One context per thread keeps a font set on one thread from changing a measurement on
    // another.
    thread_local std::shared_ptr<IDrawContext> context = CairoGlintFactory::getInstance().createContext();
    return context;
}
}  // namespace

Dimension BasicLabelUI::getMaximumSize(std::shared_ptr<AComponent> component) {
    return getPreferredSize(std::move(component));
}

Dimension BasicLabelUI::getMinimumSize(std::shared_ptr<AComponent> component) {
    auto label = std::dynamic_pointer_cast<Label>(component);
    if (!label) return {0, 0};
    const std::shared_ptr<IDrawContext>& context = labelMeasuringContext();
    // The context is shared by the labels of a thread and still holds the last font, so the font
    // must be set before measuring.
    context->setFont(label->getFont());
    const Rectangle t = context->textBounds(label->getText());
    const double a = context->getFontAscent();
    // As high as a line of the font: descenders and underscores stay inside the label.
    const double h = lineHeight(*context);
    if (!label->getIcon()) return {t.width, h};
    // An ascent of 10 and a text width of 40 give 75.5; the preferred width is then 101.
    return {a + t.width + padding, h};
}

Dimension BasicLabelUI::getPreferredSize(std::shared_ptr<AComponent> component) {
    const Dimension minimum = getMinimumSize(std::move(component));
    return {minimum.width + padding, minimum.height + padding};
}

void BasicLabelUI::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    auto label = std::dynamic_pointer_cast<Label>(component);
    if (!label || !context) return;
    context->setFont(label->getFont());
    context->setFillColor(label->getForegroundColor());
    drawIconAndText(context, label->getIcon(), label->getText(), Rectangle(0, 0, label->getWidth(), label->getHeight()),
                    false, true, label->isShortenedToFit());
}

}  // namespace tarsel::glint::components::ui::basic
