/*
 * Turns lines, rectangles and texts into path calls on a draw context, solving their coordinates
 * against that context on the way. Line and Text do this afresh on each call, while a rounded Rect
 * stores a path after its first build and replays it until its radii are set again. Clones start
 * from create() and take the fields over one by one.
 */
#include "tarsel/glint/svg/graphicElements/Shapes.h"

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/svg/graphicElements/Path.h"

namespace tarsel::glint::svg::graphicElements {

using namespace pathInstruction;

std::shared_ptr<Line> Line::create() { return make<Line>(); }

void Line::buildPath(std::shared_ptr<IDrawContext> context) {
    context->moveTo(units::solvePoint({x1, y1}, context));
    context->lineTo(units::solvePoint({x2, y2}, context));
}

std::shared_ptr<GraphicElement> Line::clone() const {
    auto copy = create();
    // Assigning through the base reference copies the GraphicElement part alone, so a field added
    // to Line needs its own line below.
    static_cast<GraphicElement&>(*copy) = *this;
    copy->x1 = x1;
    copy->y1 = y1;
    copy->x2 = x2;
    copy->y2 = y2;
    return copy;
}

void CachedPath::storePath(const std::shared_ptr<IDrawContext>& context) { outline = context->copyPath(); }

void CachedPath::appendTo(const std::shared_ptr<IDrawContext>& context) const {
    if (outline) context->appendPath(outline);
}

std::shared_ptr<Rect> Rect::create() { return make<Rect>(); }

void Rect::setCornerRadii(double rx_, double ry_) {
    // buildPath prefers a stored outline to the radii, so without this reset the old corners would
    // be drawn again.
    outline.reset();
    rx = rx_;
    ry = ry_;
}

void Rect::buildPath(std::shared_ptr<IDrawContext> context) {
    if (outline)
        appendTo(context);
    else
        buildOutline(context);
}

void Rect::buildOutline(const std::shared_ptr<IDrawContext>& context) {
    const Rectangle r = units::solveRectangle({{x, y}, {width, height}}, context);
    // One zero radius is enough for square corners. This branch stores nothing, so a plain
    // rectangle is solved again on every call.
    if (rx == 0 || ry == 0) {
        context->rect(r);
        return;
    }
    const double X = r.x, Y = r.y, W = r.width, H = r.height;
    auto path = Path::create();
    // Runs from the top edge round by the right side and ends where it began. With x 10, y 20,
    // size 100 by 50 and radii 5 it starts at (15, 20), goes along to x 105, and the first arc
    // ends at (110, 25).
    path->instructions = {
        {{X + rx, Y}, MOVETO_ABS},
        {{X + W - rx}, LINETO_HORIZONTAL_ABS},
        {{rx, ry, 0, 0, 1, X + W, Y + ry}, ARC_ABS},
        {{Y + H - ry}, LINETO_VERTICAL_ABS},
        {{rx, ry, 0, 0, 1, X + W - rx, Y + H}, ARC_ABS},
        {{X + rx}, LINETO_HORIZONTAL_ABS},
        {{rx, ry, 0, 0, 1, X, Y + H - ry}, ARC_ABS},
        {{Y + ry}, LINETO_VERTICAL_ABS},
        {{rx, ry, 0, 0, 1, X + rx, Y}, ARC_ABS},
    };
    path->addToPath(context);
    // Must follow addToPath, because the outline is taken from the context's path.
    storePath(context);
}

std::shared_ptr<GraphicElement> Rect::clone() const {
    auto copy = create();
    static_cast<GraphicElement&>(*copy) = *this;
    // The clone shares the outline object; new radii on either one drop only its own pointer.
    copy->outline = outline;
    copy->x = x;
    copy->y = y;
    copy->width = width;
    copy->height = height;
    copy->rx = rx;
    copy->ry = ry;
    return copy;
}

std::shared_ptr<Text> Text::create() { return make<Text>(); }

void Text::buildPath(std::shared_ptr<IDrawContext> context) {
    context->moveTo(units::solvePoint({x, y}, context));
    context->textPath(text);
}

std::shared_ptr<GraphicElement> Text::clone() const {
    auto copy = create();
    static_cast<GraphicElement&>(*copy) = *this;
    copy->x = x;
    copy->y = y;
    copy->text = text;
    return copy;
}

}  // namespace tarsel::glint::svg::graphicElements
