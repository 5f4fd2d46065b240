/*
 * Strokes a rectangle's outline with a stored style. The constructor takes that style from the
 * static default, and each paint puts the current one into the context before the path is built.
 */
#include "tarsel/glint/components/SolidBorder.h"

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint::components {

std::shared_ptr<SolidBorder> SolidBorder::create() { return std::make_shared<SolidBorder>(); }

SolidBorder::Style SolidBorder::defaultStyle(double fontSize) {
    Style style;
    style.setFillColor(NULL_COLOR);  // "none": no fill
    style.setStrokeColor(ColorRGBA(0, 0, 0, 1));
    style.setStrokeWidth(2);
    style.setFontFamily("arial");
    style.setFontSize(fontSize);
    style.setFontSlant(Font::SLANT_NORMAL);
    style.setFontWeight(Font::WEIGHT_NORMAL);
    return style;
}

SolidBorder::SolidBorder() : style(defaultStyle(11)) {}

Rectangle SolidBorder::getBorderInsets(std::shared_ptr<AComponent>) { return {Point2D(15, 15), Point2D(15, 15)}; }

bool SolidBorder::isBorderOpaque() { return true; }

void SolidBorder::paintBorder(std::shared_ptr<AComponent>, std::shared_ptr<IDrawContext> context, const Rectangle& r) {
    if (!context) return;
    style.intoContext(context);
    // The width is read back after the style is applied, because a stroke is centred on its path.
    // With width 2, a 100 by 50 rectangle at (0, 0) becomes 98 by 48 at (1, 1).
    const double w = context->getStrokeWidth();
    context->roundedRect(Rectangle(r.x + w / 2, r.y + w / 2, r.width - w, r.height - w), cornerRadius);
    context->stroke();
}

}  // namespace tarsel::glint::components
