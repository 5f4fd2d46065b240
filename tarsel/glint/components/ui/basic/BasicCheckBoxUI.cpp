/*
 * Turns the push button's delegate into a check box by replacing its size, its painting and the
 * flag its mouse handler runs with; styles and redraws stay the base's. The base's installUI
 * reaches the overrides here through virtual calls, so the box has its size once installation is
 * done. Measuring and painting share that size and the same 10 units beside it, so they must
 * change together.
 */
#include "tarsel/glint/components/ui/basic/BasicCheckBoxUI.h"

#include <algorithm>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AButton.h"

namespace tarsel::glint::components::ui::basic {

template <class M>
BasicCheckBoxUI<M>::~BasicCheckBoxUI() = default;

template <class M>
void BasicCheckBoxUI<M>::installDefaults(std::shared_ptr<AComponent> component) {
    BasicButtonUI<M>::installDefaults(std::move(component));
    checkBoxBounds = Rectangle(0, 0, 15, 15);
}

template <class M>
void BasicCheckBoxUI<M>::installListeners(std::shared_ptr<AComponent> component) {
    BasicButtonUI<M>::connectListeners(
        component, [](void*, const events::MouseEvent& event) { BasicButtonUI<M>::handleMouse(event, true); });
}

template <class M>
Dimension BasicCheckBoxUI<M>::getPreferredSize(std::shared_ptr<AComponent> component) {
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button) return Dimension::unset();
    thread_local std::shared_ptr<IDrawContext> context = CairoGlintFactory::getInstance().createContext();
    context->setFont(component->getFont());
    const Rectangle t = context->textBounds(button->getText());
    // The 10 is 5 left of the box and 5 before the text. Text 40 by 12 gives 65 by 27; the box
    // decides the height only for text less than 5 high.
    return Dimension(t.width + checkBoxBounds.width + 10, std::max(checkBoxBounds.height + 5, t.height + 15));
}

template <class M>
void BasicCheckBoxUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button || !context) return;
    // A disabled box looks the same, though handleMouse still refuses its clicks.
    this->normalStyle.intoContext(context);
    const double h = component->getHeight();
    // At a height of 27 the box sits at y = 13.5 - 7.5 = 6.
    const Rectangle box(5, h * 0.5 - checkBoxBounds.height * 0.5, checkBoxBounds.width, checkBoxBounds.height);
    drawCheckMark(context, box, button->isSelected(), button->isRollover());
    // The text in the context's current font: the box does not set the component's font.
    const Rectangle t = context->textBounds(button->getText());
    // Only now, because the shading in drawCheckMark works from the style's own fill colour.
    context->setFillColor(context->getStrokeColor());
    context->moveTo(Point2D(checkBoxBounds.width + 10, h * 0.5 + t.height * 0.5));
    context->textPath(button->getText());
    context->fill();
}

template <class M>
void BasicCheckBoxUI<M>::drawCheckMark(std::shared_ptr<IDrawContext> context, const Rectangle& box, bool checked,
                                       bool highlighted) {
    if (highlighted) {
        ColorRGBA shade = context->getFillColor();
        // Set outright, so even the transparent default fill shows, as black at half strength.
        shade.alpha() = 0.5;
        context->setFillColor(shade);
        context->rect(box);
        context->fill();
    }
    context->rect(box);
    context->stroke();
    if (!checked) return;
    // A box of 15 at (5, 6) leaves an 8 by 8 cross at (8.5, 9.5).
    const Rectangle i(box.x + 3.5, box.y + 3.5, box.width - 7, box.height - 7);
    context->moveTo(Point2D(i.x, i.y));
    context->lineTo(Point2D(i.x + i.width, i.y + i.height));
    // Starting anew keeps the two diagonals unconnected within one path.
    context->moveTo(Point2D(i.x, i.y + i.height));
    context->lineTo(Point2D(i.x + i.width, i.y));
    context->stroke();
}

template class BasicCheckBoxUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
