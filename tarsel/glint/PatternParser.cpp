/*
 * Turns a one-line gradient text into a pattern from the factory, and stretches a pattern over the
 * rectangle to be filled. Parsing goes from the description's parts through the choice of a
 * factory call to the adding of colour stops. Fitting is a separate, later step that measures the
 * pattern and then sets its matrix. Nothing is remembered here between calls, so the result of a
 * fit lives only in the pattern.
 */
#include "tarsel/glint/PatternParser.h"

#include <algorithm>
#include <cmath>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/PatternDescription.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint {
namespace {

// The grammar takes two to six coordinates after either keyword, so count and kind are matched
// here: "lin" with three numbers or "rad" with four ends in null.
std::shared_ptr<IPattern> makeGradient(const PatternDescription& d) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto& c = d.coordinates;
    if (d.kind == PatternDescription::LINEAR && c.size() == 2)
        return factory.createLinearPattern(Point2D(0, 0), Point2D(c[0], c[1]));
    if (d.kind == PatternDescription::LINEAR && c.size() == 4)
        return factory.createLinearPattern(Point2D(c[0], c[1]), Point2D(c[2], c[3]));
    if (d.kind == PatternDescription::RADIAL && c.size() == 3)
        return factory.createRadialPattern(Point2D(0, 0), 0.0, Point2D(c[0], c[1]), c[2]);
    if (d.kind == PatternDescription::RADIAL && c.size() == 6)
        return factory.createRadialPattern(Point2D(c[0], c[1]), c[2], Point2D(c[3], c[4]), c[5]);
    return nullptr;
}

// A negative radius counts by its size: centre (5, 5) with radius -2 gives (3, 3, 4, 4).
Rectangle circleBox(const Point2D& centre, double radius) {
    const double r = std::abs(radius);
    return {centre.x() - r, centre.y() - r, 2 * r, 2 * r};
}

// A box without area still counts as a point: (0, 0, 0, 0) and (5, 5, 10, 10), from rad(10, 10,
// 5), give (0, 0, 15, 15).
Rectangle unite(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width);
    const double bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace

std::shared_ptr<IPattern> parsePattern(const std::string& text) {
    const auto description = readPatternDescription(text);
    if (!description) return nullptr;
    auto pattern = makeGradient(*description);
    // The cast of a null pattern is null, so this test also covers a coordinate count that fits no
    // form.
    auto gradient = std::dynamic_pointer_cast<IGradient>(pattern);
    if (!gradient) return nullptr;
    for (std::size_t i = 0; i < description->colors.size(); ++i)
        gradient->addColorStop(ColorStop(ColorRGBA(description->colors[i]), description->offsets[i]));
    return pattern;
}

bool isGradient(const std::shared_ptr<IPattern>& pattern) {
    return std::dynamic_pointer_cast<IGradient>(pattern) != nullptr;
}

Rectangle getPatternBounds(const std::shared_ptr<IPattern>& pattern) {
    if (const auto linear = std::dynamic_pointer_cast<ILinearPattern>(pattern)) {
        const auto p = linear->getLinearPoints();
        return {std::min<double>(p.start.x(), p.end.x()), std::min<double>(p.start.y(), p.end.y()),
                std::abs(p.end.x() - p.start.x()), std::abs(p.end.y() - p.start.y())};
    }
    if (const auto radial = std::dynamic_pointer_cast<IRadialPattern>(pattern)) {
        const auto c = radial->getRadialCircles();
        return unite(circleBox(c.centre0, c.radius0), circleBox(c.centre1, c.radius1));
    }
    if (const auto surfacePattern = std::dynamic_pointer_cast<ISurfacePattern>(pattern)) {
        const auto surface = surfacePattern->getSurface();
        return surface ? surface->getSize() : Rectangle(0, 0, 0, 0);
    }
    return {0, 0, 0, 0};
}

void fitPattern(const std::shared_ptr<IPattern>& pattern, const Rectangle& rect) {
    if (!pattern) return;
    if (!(rect.width != 0.0 && rect.height != 0.0)) return;  // no area (NaN fails too)
    const Rectangle b = getPatternBounds(pattern);
    const double bw = b.width == 0.0 ? 1.0 : b.width;
    const double bh = b.height == 0.0 ? 1.0 : b.height;
    using tarsel::math::Matrix3;
    // The matrix leads from user space to the pattern's coordinates, its factors applied right to
    // left. For lin(0, 1) over (10, 20, 100, 50), the point (10, 70) moves to (0, 50) and scales
    // by 1/50 to (0, 1), the gradient's end.
    const Matrix3 scaled = boost::numeric::ublas::prod(tarsel::math::translate2D(b.x, b.y),
                                                       tarsel::math::scale2D(bw / rect.width, bh / rect.height));
    const Matrix3 m = boost::numeric::ublas::prod(scaled, tarsel::math::translate2D(-rect.x, -rect.y));
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            if (!std::isfinite(m(r, c))) return;
    // An infinite width gives a scale of 0, which passes the finite test but makes this zero.
    const double determinant = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    // A determinant such as 1e-310 is not zero, yet its reciprocal overflows.
    if (determinant == 0.0 || !std::isfinite(1.0 / determinant)) return;
    pattern->setMatrix(m);
}

}  // namespace tarsel::glint
