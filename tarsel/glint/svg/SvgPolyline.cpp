/*
 * Turns the flat coordinate list of a polyline or polygon into path instructions and puts them
 * into the element's path in place of the former ones; only the polygon's path is closed.
 */
#include "tarsel/glint/svg/SvgPolyline.h"

namespace tarsel::glint::svg {

using namespace graphicElements::pathInstruction;

PathInstructions pointsToInstructions(const std::list<double>& points, bool closed) {
    PathInstructions instructions;
    if (points.empty()) return instructions;
    const double x = points.front();
    const double y = points.size() > 1 ? *std::next(points.begin()) : 0.0;
    instructions.emplace_back(std::list<double>{x, y}, MOVETO_ABS);
    // The list goes in whole, first point included: 1 2 3 4 gives a move to (1, 2) and a line
    // instruction with 1 2 3 4.
    instructions.emplace_back(points, LINETO_ABS);
    if (closed) instructions.emplace_back(std::list<double>{}, CLOSEPATH);
    return instructions;
}

SvgPolyline::SvgPolyline() : path(graphicElements::Path::create()) {}
SvgPolyline::~SvgPolyline() = default;

std::shared_ptr<SvgPolyline> SvgPolyline::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgPolyline>(root);
}

void SvgPolyline::set(const std::list<double>& points, const Points_tag&) {
    // An empty list leaves the path as it is.
    if (!points.empty()) path->instructions = pointsToInstructions(points, false);
}

SvgPolygon::SvgPolygon() : path(graphicElements::Path::create()) {}
SvgPolygon::~SvgPolygon() = default;

std::shared_ptr<SvgPolygon> SvgPolygon::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgPolygon>(root);
}

void SvgPolygon::set(const std::list<double>& points, const Points_tag&) {
    if (!points.empty()) path->instructions = pointsToInstructions(points, true);
}

}  // namespace tarsel::glint::svg
