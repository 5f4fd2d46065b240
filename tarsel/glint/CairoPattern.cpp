/*
 * Wraps cairo's solid, gradient and surface patterns, leaving most state in the cairo pattern
 * itself: matrix, extend, stops and geometry are read back from cairo. Kept beside it are the
 * opacity, the stops as they were added and the surface object. Cairo can change neither the
 * colour of a solid pattern nor the stops already in a gradient, so an opacity change there builds
 * a new cairo pattern and swaps it in. A pointer fetched before the swap keeps the old pattern
 * alive with its old opacity.
 */
#include "tarsel/glint/CairoPattern.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tarsel/glint/CairoMatrix.h"
#include "tarsel/glint/CairoSurface.h"

namespace tarsel::glint {

namespace {

// The reverse of toCairo, adding the fixed bottom row of an affine matrix. Cairo computes x' =
// xx*x + xy*y + x0, so a shift by (5, 7) gives m(0, 2) = 5 and m(1, 2) = 7.
tarsel::math::Matrix3 fromCairo(const cairo_matrix_t& c) {
    tarsel::math::Matrix3 m(3, 3);
    m(0, 0) = c.xx;
    m(0, 1) = c.xy;
    m(0, 2) = c.x0;
    m(1, 0) = c.yx;
    m(1, 1) = c.yy;
    m(1, 2) = c.y0;
    m(2, 0) = 0.0;
    m(2, 1) = 0.0;
    m(2, 2) = 1.0;
    return m;
}

}  // namespace

// ---- CairoPatternBase ----

CairoPatternBase::CairoPatternBase(CairoPatternPtr pattern_) : pattern(std::move(pattern_)) {
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(pattern.get(), &identity);
}

// Takes over the caller's reference without adding one, so a borrowed pattern must not be passed:
// it would be released once too often.
CairoPatternBase::CairoPatternPtr CairoPatternBase::wrap(cairo_pattern_t* p) {
    return CairoPatternPtr(p, cairo_pattern_destroy);
}

void CairoPatternBase::setOpacity(const double& value) { opacity = value; }

double CairoPatternBase::getOpacity() const { return opacity; }

void CairoPatternBase::setMatrix(const tarsel::math::Matrix3& m) {
    // toCairo reads elements up to (1, 2), so a matrix of another size is ignored and the old one
    // stays. Cairo's pattern matrix leads from user space to pattern space: scaling by 2 here
    // shows the pattern at half its size.
    if (!is3x3(m)) return;
    const cairo_matrix_t c = toCairo(m);
    cairo_pattern_set_matrix(pattern.get(), &c);
}

tarsel::math::Matrix3 CairoPatternBase::getMatrix() const {
    cairo_matrix_t c;
    cairo_pattern_get_matrix(pattern.get(), &c);
    return fromCairo(c);
}

void CairoPatternBase::setExtend(Extend extend) {
    cairo_extend_t e = CAIRO_EXTEND_NONE;
    switch (extend) {
        case EXTEND_REPEAT: e = CAIRO_EXTEND_REPEAT; break;
        case EXTEND_REFLECT: e = CAIRO_EXTEND_REFLECT; break;
        case EXTEND_PAD: e = CAIRO_EXTEND_PAD; break;
        default: e = CAIRO_EXTEND_NONE; break;
    }
    cairo_pattern_set_extend(pattern.get(), e);
}

IPattern::Extend CairoPatternBase::getExtend() const {
    switch (cairo_pattern_get_extend(pattern.get())) {
        case CAIRO_EXTEND_REPEAT: return EXTEND_REPEAT;
        case CAIRO_EXTEND_REFLECT: return EXTEND_REFLECT;
        case CAIRO_EXTEND_PAD: return EXTEND_PAD;
        default: return EXTEND_NONE;
    }
}

// ---- solid ----

std::shared_ptr<CairoSolidPattern> CairoSolidPattern::create(const ColorRGBA& c) {
    return std::make_shared<CairoSolidPattern>(
        wrap(cairo_pattern_create_rgba(c.red(), c.green(), c.blue(), c.alpha())));
}

void CairoSolidPattern::setOpacity(const double& value) {
    opacity = value;
    // Only red, green and blue are used from here: a colour with alpha 0.5 given opacity 0.8 ends
    // with alpha 0.8, not 0.4.
    const ColorRGBA c = getSolidColor();
    replaceCairoPattern(wrap(cairo_pattern_create_rgba(c.red(), c.green(), c.blue(), opacity)));
}

ColorRGBA CairoSolidPattern::getSolidColor() const {
    double r = 0, g = 0, b = 0, a = 0;
    cairo_pattern_get_rgba(getCairoPatternRef().get(), &r, &g, &b, &a);
    return {r, g, b, a};
}

// ---- gradients ----

void CairoGradientPattern::setOpacity(const double& value) {
    if (value == opacity) return;
    opacity = value;
    applyOpacity();
}

void CairoGradientPattern::applyOpacity() {
    const CairoPatternPtr old = getCairoPatternRef();
    cairo_matrix_t matrix;
    cairo_pattern_get_matrix(old.get(), &matrix);
    const cairo_extend_t extend = cairo_pattern_get_extend(old.get());
    const cairo_filter_t filter = cairo_pattern_get_filter(old.get());

    // Reads the geometry from the pattern still in place, so the swap has to come last.
    CairoPatternPtr rebuilt = createSameGeometry();
    cairo_pattern_set_matrix(rebuilt.get(), &matrix);
    cairo_pattern_set_extend(rebuilt.get(), extend);
    cairo_pattern_set_filter(rebuilt.get(), filter);
    // Starts from the alphas as added, not from those in cairo, which are scaled already: a stop
    // of alpha 0.8 gets 0.4 at opacity 0.5 and then 0.2 at 0.25, not 0.1.
    for (const ColorStop& stop : addedStops) {
        const ColorRGBA& c = stop.get<0>();
        cairo_pattern_add_color_stop_rgba(rebuilt.get(), stop.get<1>(), c.red(), c.green(), c.blue(),
                                          c.alpha() * opacity);
    }
    replaceCairoPattern(std::move(rebuilt));
}

void CairoGradientPattern::getColorStops(ColorStops& out, int from, int to) const {
    const int count = getNumberOfColorStops();
    // The range is half open and clamped, and the stops are appended to what out holds. With 4
    // stops, from 1 to 3 gives stops 1 and 2, from -2 to 9 gives all four, and from 3 to 1 gives
    // none.
    const int end = std::clamp(to == INT_MAX ? count : to, 0, count);
    const int begin = std::clamp(from, 0, count);
    if (begin >= end) return;
    out.reserve(out.size() + static_cast<std::size_t>(end - begin));
    for (int i = begin; i < end; ++i) out.push_back(getColorStop(i));
}

void CairoGradientPattern::addColorStops(const ColorStops& stops) {
    for (const ColorStop& stop : stops) addColorStop(stop);
}

void CairoGradientPattern::addColorStop(const ColorRGBA& color, const double& offset) {
    // Kept unscaled for later rebuilds, while cairo gets the alpha at the present opacity; both
    // must be updated together or the next opacity change would lose the stop.
    addedStops.emplace_back(color, offset);
    cairo_pattern_add_color_stop_rgba(getCairoPatternRef().get(), offset, color.red(), color.green(), color.blue(),
                                      color.alpha() * opacity);
}

void CairoGradientPattern::addColorStop(const ColorStop& stop) { addColorStop(stop.get<0>(), stop.get<1>()); }

int CairoGradientPattern::getNumberOfColorStops() const {
    int count = 0;
    cairo_pattern_get_color_stop_count(getCairoPatternRef().get(), &count);
    return count;
}

// Cairo sorts stops by offset, so the index follows that order and not the order of adding. The
// alpha returned includes the opacity: 0.8 added at opacity 0.5 comes back as 0.4.
ColorStop CairoGradientPattern::getColorStop(int index) const {
    double offset = 0, r = 0, g = 0, b = 0, a = 0;
    if (cairo_pattern_get_color_stop_rgba(getCairoPatternRef().get(), index, &offset, &r, &g, &b, &a) !=
        CAIRO_STATUS_SUCCESS)
        throw std::out_of_range("colour stop index " + std::to_string(index) + " out of range (" +
                                std::to_string(getNumberOfColorStops()) + " stops)");
    return ColorStop(ColorRGBA(r, g, b, a), offset);
}

std::shared_ptr<CairoLinearPattern> CairoLinearPattern::create(const Point2D& start, const Point2D& end) {
    return std::make_shared<CairoLinearPattern>(
        wrap(cairo_pattern_create_linear(start.x(), start.y(), end.x(), end.y())));
}

ILinearPattern::Points CairoLinearPattern::getLinearPoints() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_pattern_get_linear_points(getCairoPatternRef().get(), &x0, &y0, &x1, &y1);
    return {Point2D(x0, y0), Point2D(x1, y1)};
}

// The points are in pattern space, without the matrix, which applyOpacity carries over separately.
CairoPatternBase::CairoPatternPtr CairoLinearPattern::createSameGeometry() const {
    const Points p = getLinearPoints();
    return wrap(cairo_pattern_create_linear(p.start.x(), p.start.y(), p.end.x(), p.end.y()));
}

std::shared_ptr<CairoRadialPattern> CairoRadialPattern::create(const Point2D& c0, double r0, const Point2D& c1,
                                                               double r1) {
    return std::make_shared<CairoRadialPattern>(
        wrap(cairo_pattern_create_radial(c0.x(), c0.y(), r0, c1.x(), c1.y(), r1)));
}

IRadialPattern::Circles CairoRadialPattern::getRadialCircles() const {
    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    cairo_pattern_get_radial_circles(getCairoPatternRef().get(), &x0, &y0, &r0, &x1, &y1, &r1);
    return {Point2D(x0, y0), r0, Point2D(x1, y1), r1};
}

CairoPatternBase::CairoPatternPtr CairoRadialPattern::createSameGeometry() const {
    const Circles c = getRadialCircles();
    return wrap(
        cairo_pattern_create_radial(c.centre0.x(), c.centre0.y(), c.radius0, c.centre1.x(), c.centre1.y(), c.radius1));
}

Rectangle ILinearPattern::getBounds() const {
    const Points p = getLinearPoints();
    // The differences are signed: from (10, 0) to (4, 8) the width passed is -6 and the height 8.
    return {p.start.x(), p.start.y(), p.end.x() - p.start.x(), p.end.y() - p.start.y()};
}

Rectangle IRadialPattern::getBounds() const {
    const double r1 = getRadialCircles().radius1;
    return {0.0, 0.0, 2.0 * r1, 2.0 * r1};
}

// ---- surface ----

std::shared_ptr<CairoSurfacePattern> CairoSurfacePattern::create(std::shared_ptr<ISurface> surface) {
    auto cairoSurface = std::dynamic_pointer_cast<CairoSurface>(surface);
    if (!cairoSurface) return nullptr;
    auto pattern =
        std::make_shared<CairoSurfacePattern>(wrap(cairo_pattern_create_for_surface(cairoSurface->getCairoSurface())));
    // The cairo pattern's own reference keeps only the cairo surface's memory, not its usability
    // once CairoSurface has finished it.
    pattern->surface = std::move(cairoSurface);
    return pattern;
}

CairoSurfacePattern::~CairoSurfacePattern() { surface.reset(); }

std::shared_ptr<ISurface> CairoSurfacePattern::getSurface() const { return surface; }

}  // namespace tarsel::glint
