#include "tarsel/glint/components/IconAndText.h"

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/GenericFormatter.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::glint::components {

using RectangleFormatter =
    genFormatter::GenericFormatter<Rectangle, genFormatter::RectangleAccess, genFormatter::GenFlowLayout>;

void drawIconAndText(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const std::string& text, const Rectangle& rect, bool centreHorizontally, bool centreVertically) {
    if (!context) return;
    Rectangle textBox = context->textBounds(text);
    const double ascent = context->getFontAscent();
    Rectangle iconBox = icon ? Rectangle(0, 0, ascent, ascent) : Rectangle(0, 0, 0, 0);

    RectangleFormatter row;
    row.setAlignment(genFormatter::LEFT);
    row.x = rect.x;
    row.y = rect.y;
    row.addComponent(&iconBox);
    row.addComponent(&textBox);
    row.layout();
    double rowX = 0;
    double rowY = 0;
    double rowWidth = 0;
    double rowHeight = 0;
    row.computeBounds(rowX, rowY, rowWidth, rowHeight);
    if (centreHorizontally) {
        const double dx = (rect.width - rowWidth) * 0.5;
        iconBox.x += dx;
        textBox.x += dx;
    }
    if (centreVertically) {
        const double dy = (rect.height - rowHeight) * 0.5;
        iconBox.y += dy;
        textBox.y += dy;
    }
    drawImageInRect(context, icon, iconBox);
    // The baseline sits on the bottom edge of the text's ink box.
    context->moveTo(Point2D(textBox.x, textBox.y + textBox.height));
    // On cairo the text comes from a kept coverage mask: the same pixels as filling its outlines,
    // without rasterising every glyph on every paint.
    if (CairoDrawContext* cairo = CairoDrawContext::innermost(context.get())) {
        cairo->fillText(text);
        return;
    }
    context->textPath(text);
    context->fill();
}

void drawImageInRect(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const Rectangle& rect) {
    if (!context || !icon) return;
    const Rectangle size = icon->getSize();
    if (!(size.width > 0) || !(size.height > 0)) return;
    context->save();
    context->translate(Point2D(rect.x, rect.y));
    context->scale(Point2D(rect.width / size.width, rect.height / size.height));
    context->drawSurface(icon, 1.0);
    context->restore();
}

}  // namespace tarsel::glint::components
