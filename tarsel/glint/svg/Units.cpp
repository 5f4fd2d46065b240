/*
 * Turns written lengths into user units. Absolute units are multiplied by fixed factors;
 * percentages need a reference length, which comes from the caller, from the innermost
 * PercentFrame of the thread, or from the context's clip. The solve functions for points,
 * dimensions and rectangles choose that reference for each axis and leave the arithmetic to
 * Unit::solve.
 */
#include "tarsel/glint/svg/Units.h"

#include <algorithm>
#include <cmath>

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint::svg::units {

namespace {
// The head of a chain of living frames, linked through outer; one per thread, so threads drawing
// at once do not see each other's frames.
thread_local const PercentFrame* innermostFrame = nullptr;
}  // namespace

PercentFrame::PercentFrame(const std::shared_ptr<IDrawContext>& context, const tarsel::glint::Rectangle& area)
    : deviceCorners{{area.x, area.y}, {area.x + area.width, area.y + area.height}}, outer(innermostFrame) {
    context->userToDevice(deviceCorners[0]);
    context->userToDevice(deviceCorners[1]);
    innermostFrame = this;
}

// Frames must end in the reverse order of their making, as scoped locals do, because this simply
// puts back the outer one.
PercentFrame::~PercentFrame() { innermostFrame = outer; }

tarsel::glint::Rectangle PercentFrame::referenceOf(const std::shared_ptr<IDrawContext>& context) {
    const PercentFrame* frame = innermostFrame;
    if (!frame) return context->clipExtents();
    tarsel::glint::Point2D a = frame->deviceCorners[0];
    tarsel::glint::Point2D b = frame->deviceCorners[1];
    // Device space is the fixed ground between transformations. A frame 200 wide, made at scale 1,
    // reads as 100 wide once the context is scaled by 2, so 50% is 50 user units and still covers
    // 100 device units.
    context->deviceToUser(a);
    context->deviceToUser(b);
    // A mirroring or turning transformation can swap the corners, so the smaller coordinate
    // becomes the origin and the sizes are made positive.
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y())};
}

double Unit::solve(std::shared_ptr<IDrawContext> context, double reference) const {
    // This holds for absolute units too: 5 pixels with neither context nor reference are unset.
    // Past this line a missing context implies a given reference, so the percentage branch never
    // uses an empty context.
    if (!context && reference == UNSET_VALUE) return UNSET_VALUE;
    switch (type) {
        case PIXEL: return value;
        // The factors follow from 90 units per inch: 90 / 2.54 for a centimetre, 90 / 72 for a
        // point, 90 / 6 for a pica.
        case INCH: return value * 90.0;
        case CENTIMETER: return value * 35.43307;
        case MILLIMETER: return value * 3.543307;
        case POINT: return value * 1.25;
        case PICA: return value * 15.0;
        case PERCENT: {
            if (reference == UNSET_VALUE) {
                const tarsel::glint::Rectangle clip = PercentFrame::referenceOf(context);
                // For a clip of 300 by 400 the diagonal is 500 and the reference about 353.55, so
                // 10% is about 35.36. For a square it is simply the side.
                reference = std::sqrt(clip.width * clip.width + clip.height * clip.height) / 1.4142135623730951;
            }
            return (value * reference) / 100.0;
        }
        case NONE:
        case EM:
        case EX:
        default: return 0.0;
    }
}

tarsel::glint::Point2D solvePoint(const Point2D& point, const std::shared_ptr<IDrawContext>& context) {
    const tarsel::glint::Rectangle clip = PercentFrame::referenceOf(context);
    const double y = point.y.solve(context, clip.height);
    const double x = point.x.solve(context, clip.width);
    return {x, y};
}

tarsel::glint::Dimension solveDimension(const Dimension& size, const std::shared_ptr<IDrawContext>& context) {
    const tarsel::glint::Rectangle clip = PercentFrame::referenceOf(context);
    return {size.width.solve(context, clip.width), size.height.solve(context, clip.height)};
}

tarsel::glint::Rectangle solveRectangle(const Rectangle& rect, const std::shared_ptr<IDrawContext>& context) {
    const tarsel::glint::Dimension size = solveDimension(rect.size, context);
    const tarsel::glint::Point2D origin = solvePoint(rect.origin, context);
    return {origin.x(), origin.y(), size.width, size.height};
}

}  // namespace tarsel::glint::svg::units
