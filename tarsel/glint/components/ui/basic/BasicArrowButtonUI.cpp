/*
 * Paints an arrow button in two layers, a filled box and a triangle on top, and leaves defaults
 * and mouse handling to the push button's delegate. The painting takes its area and style from
 * that base, shrinks the area and traces the triangle twice, once to fill it and once to outline
 * it.
 */
#include "tarsel/glint/components/ui/basic/BasicArrowButtonUI.h"

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AButton.h"

namespace tarsel::glint::components::ui::basic {

template <class M>
BasicArrowButtonUI<M>::~BasicArrowButtonUI() = default;

template <class M>
Dimension BasicArrowButtonUI<M>::getPreferredSize(std::shared_ptr<AComponent> component) {
    return BasicButtonUI<M>::getPreferredSize(std::move(component));
}

template <class M>
void BasicArrowButtonUI<M>::installDefaults(std::shared_ptr<AComponent> component) {
    BasicButtonUI<M>::installDefaults(std::move(component));
}

template <class M>
void BasicArrowButtonUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    auto* arrow = dynamic_cast<IArrowButton*>(component.get());
    // A null component fails the first cast too, so the steps below may dereference it.
    if (!arrow || !context || !dynamic_cast<AButton<M>*>(component.get())) return;
    Rectangle r = this->getContentRect(context, component);
    this->getStyle(component).intoContext(context);
    context->setStrokeWidth(1.0);
    context->rect(r);
    context->fill();
    // With no insets, a right and bottom margin of 5 and a stroke width of 1, a 20 by 20 button
    // has a box 14 wide at 3, which leaves the triangle 7 wide at 6.5.
    r = Rectangle(r.x + 3.5, r.y + 3.5, r.width - 7, r.height - 7);
    const int direction = arrow->getDirection();
    drawArrow(context, direction, r);
    ColorRGBA shade = context->getStrokeColor();
    // The alpha is set, not scaled, and only in this copy, so the outline keeps the full stroke
    // colour.
    shade.alpha() = 0.5;
    context->setFillColor(shade);
    context->fill();
    // As in cairo, filling uses up the path, so the outline needs the triangle traced again.
    drawArrow(context, direction, r);
    context->stroke();
}

template <class M>
void BasicArrowButtonUI<M>::drawArrow(std::shared_ptr<IDrawContext> context, int direction, const Rectangle& r) {
    const Point2D topLeft(r.x, r.y);
    const Point2D topRight(r.x + r.width, r.y);
    const Point2D bottomLeft(r.x, r.y + r.height);
    const Point2D bottomRight(r.x + r.width, r.y + r.height);
    // a and b end up as the base and apex as the tip. For a 7 by 7 area at (6.5, 6.5) and
    // direction 0 the base runs from (13.5, 13.5) to (6.5, 13.5) and the tip is (10, 6.5).
    Point2D a = topLeft, b = topLeft, apex = topLeft;
    switch (direction) {
        case 0: a = bottomRight, b = bottomLeft, apex = Point2D(r.x + r.width * 0.5, r.y); break;
        case 1: a = topRight, b = bottomRight, apex = Point2D(r.x, r.y + r.height * 0.5); break;
        case 2: a = topLeft, b = topRight, apex = Point2D(r.x + r.width * 0.5, r.y + r.height); break;
        case 3: a = topLeft, b = bottomLeft, apex = Point2D(r.x + r.width, r.y + r.height * 0.5); break;
        default: return;
    }
    context->moveTo(a);
    context->lineTo(b);
    context->lineTo(apex);
    context->lineTo(a);
}

template class BasicArrowButtonUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
