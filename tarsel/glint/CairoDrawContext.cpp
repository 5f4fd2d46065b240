#include "tarsel/glint/CairoDrawContext.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tarsel/glint/CairoMatrix.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/TextMaskCache.h"
#include "tarsel/glint/Utf8.h"

namespace tarsel::glint {

namespace {

Rectangle fromCorners(double x1, double y1, double x2, double y2) { return {x1, y1, x2 - x1, y2 - y1}; }

// Invalid UTF-8 would put the cairo context into a state in which it draws nothing more.
// The common case (valid text) is checked without a copy.
template <class F>
decltype(auto) withValidText(const std::string& text, F&& use) {
    if (isValidUtf8(text)) return use(text.c_str());
    const std::string repaired = repairUtf8(text);
    return use(repaired.c_str());
}

// cairo refuses negative lengths and all-zero dashes with a status that ruins the context;
// such a dash draws a solid line instead.
bool isUsableDash(const Dash& d) {
    bool anyPositive = false;
    for (double v : d.lengths) {
        if (!(v >= 0.0) || !std::isfinite(v)) return false;
        anyPositive = anyPositive || v > 0.0;
    }
    return anyPositive && std::isfinite(d.offset);
}

// FreeType refuses glyphs of 65536 pixels per em and more. cairo then puts the context into an
// error state for good (everything drawn after it is lost) and, in cairo 1.16, leaks the new
// scaled font's glyph table (648 bytes for each size refused). Text that large shows a part of
// one glyph on any image, so it is neither drawn nor measured. The limit is on the font matrix
// times the transformation (its Frobenius norm bounds both scale factors that FreeType is given).
constexpr double maxDeviceFontSize = 32768.0;

bool isDrawableFontSize(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_matrix_t ctm;
    cairo_get_font_matrix(cr, &m);
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_multiply(&m, &m, &ctm);
    const double size = std::sqrt(m.xx * m.xx + m.yx * m.yx + m.xy * m.xy + m.yy * m.yy);
    return size < maxDeviceFontSize;  // false for NaN as well
}

/// The font's extents; all 0 for a size that draws nothing.
cairo_font_extents_t fontExtentsOf(cairo_t* cr) {
    cairo_font_extents_t e{};
    if (isDrawableFontSize(cr)) cairo_font_extents(cr, &e);
    return e;
}

}  // namespace

CairoDrawContext::CairoDrawContext(std::shared_ptr<CairoSurface> surface_)
    : surface(std::move(surface_)), cairoSurface(surface ? surface->getCairoSurface() : nullptr), font(), cr(nullptr) {
    if (cairoSurface == nullptr) throw std::runtime_error("CairoDrawContext needs a cairo surface");
    listedOn = dynamic_cast<DrawList::Target*>(surface.get());
    if (listedOn) listedDrawing = listedOn->drawing;
    cr = cairo_create(cairoSurface);
    try {
        applyFont(font);  // cairo starts with a font of its own
    } catch (...) {
        cairo_destroy(cr);
        throw;
    }
}

CairoDrawContext::~CairoDrawContext() { cairo_destroy(cr); }

void CairoDrawContext::checkStatus() const {
    const cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS || status == CAIRO_STATUS_INVALID_STRING) return;
    throw std::runtime_error(cairo_status_to_string(status));
}

CairoDrawContext* CairoDrawContext::innermost(IDrawContext* context) {
    while (context != nullptr) {
        if (auto* cairo = dynamic_cast<CairoDrawContext*>(context)) return cairo;
        auto* decorator = dynamic_cast<components::Graphics*>(context);
        if (decorator == nullptr) return nullptr;
        context = decorator->getWrapped().get();
    }
    return nullptr;
}

// ---- paths ----

void CairoDrawContext::moveTo(const Point2D& p) { cairo_move_to(cr, p.x(), p.y()); }

void CairoDrawContext::lineTo(const Point2D& p) { cairo_line_to(cr, p.x(), p.y()); }

void CairoDrawContext::relMoveTo(const Point2D& d) {
    if (cairo_has_current_point(cr))
        cairo_rel_move_to(cr, d.x(), d.y());
    else
        cairo_move_to(cr, d.x(), d.y());
}

void CairoDrawContext::relLineTo(const Point2D& d) {
    if (cairo_has_current_point(cr))
        cairo_rel_line_to(cr, d.x(), d.y());
    else
        cairo_line_to(cr, d.x(), d.y());
}

void CairoDrawContext::closePath() { cairo_close_path(cr); }

void CairoDrawContext::curveTo(const Point2D& c1, const Point2D& c2, const Point2D& e) {
    cairo_curve_to(cr, c1.x(), c1.y(), c2.x(), c2.y(), e.x(), e.y());
}

void CairoDrawContext::relCurveTo(const Point2D& c1, const Point2D& c2, const Point2D& e) {
    if (!cairo_has_current_point(cr)) moveTo(Point2D(0.0, 0.0));
    cairo_rel_curve_to(cr, c1.x(), c1.y(), c2.x(), c2.y(), e.x(), e.y());
}

void CairoDrawContext::quadTo(const Point2D& c, const Point2D& e) {
    constexpr double third = 1.0 / 3.0, twoThirds = 2.0 / 3.0;
    // Without a current point cairo would start the curve at its first control point.
    if (!cairo_has_current_point(cr)) moveTo(Point2D(0.0, 0.0));
    const Point2D p = getCurrentPoint();
    const double cx = c.x(), cy = c.y(), ex = e.x(), ey = e.y();
    cairo_curve_to(cr, third * p.x() + twoThirds * cx, third * p.y() + twoThirds * cy, third * ex + twoThirds * cx,
                   third * ey + twoThirds * cy, ex, ey);
}

void CairoDrawContext::relQuadTo(const Point2D& c, const Point2D& e) {
    constexpr double third = 1.0 / 3.0, twoThirds = 2.0 / 3.0;
    if (!cairo_has_current_point(cr)) moveTo(Point2D(0.0, 0.0));
    const double cx = c.x(), cy = c.y(), ex = e.x(), ey = e.y();
    cairo_rel_curve_to(cr, twoThirds * cx, twoThirds * cy, third * ex + twoThirds * cx, third * ey + twoThirds * cy, ex,
                       ey);
}

void CairoDrawContext::arc(const Point2D& c, double radius, double a1, double a2) {
    cairo_arc(cr, c.x(), c.y(), radius, a1, a2);
}

void CairoDrawContext::arcNegative(const Point2D& c, double radius, double a1, double a2) {
    cairo_arc_negative(cr, c.x(), c.y(), radius, a1, a2);
}

void CairoDrawContext::roundedRect(const Rectangle& r, double radius) {
    constexpr double pi = M_PI;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x + r.width - radius, r.y + radius, radius, -pi / 2.0, 0.0);
    cairo_arc(cr, r.x + r.width - radius, r.y + r.height - radius, radius, 0.0, pi / 2.0);
    cairo_arc(cr, r.x + radius, r.y + r.height - radius, radius, pi / 2.0, pi);
    cairo_arc(cr, r.x + radius, r.y + radius, radius, pi, 3.0 * pi / 2.0);
    cairo_close_path(cr);
}

void CairoDrawContext::rect(const Rectangle& r) { cairo_rectangle(cr, r.x, r.y, r.width, r.height); }

void CairoDrawContext::newSubPath() { cairo_new_sub_path(cr); }

// ---- painting ----

void CairoDrawContext::applyPaint(AppliedSource which) {
    if (appliedSource == which) return;
    appliedSource = which;
    const auto& paint = which == APPLIED_FILL ? fillPattern : strokePattern;
    if (!paint) return;  // cairo keeps whatever source it has
    cairo_set_source(cr, paint->getCairoPatternRef().get());
    checkStatus();
}

void CairoDrawContext::fill() {
    applyPaint(APPLIED_FILL);
    if (DrawList* list = listing()) {
        list->fill(cr, listedClip);
        cairo_new_path(cr);
    } else {
        cairo_fill(cr);
    }
    checkStatus();
}

void CairoDrawContext::fillPreserve() {
    if (!isFilled()) return;
    applyPaint(APPLIED_FILL);
    if (DrawList* list = listing())
        list->fill(cr, listedClip);
    else
        cairo_fill_preserve(cr);
    checkStatus();
}

void CairoDrawContext::stroke() {
    applyPaint(APPLIED_STROKE);
    if (DrawList* list = listing()) {
        list->stroke(cr, listedClip);
        cairo_new_path(cr);
    } else {
        cairo_stroke(cr);
    }
    checkStatus();
}

void CairoDrawContext::strokePreserve() {
    applyPaint(APPLIED_STROKE);
    if (DrawList* list = listing())
        list->stroke(cr, listedClip);
    else
        cairo_stroke_preserve(cr);
    checkStatus();
}

void CairoDrawContext::drawSurface(std::shared_ptr<ISurface> s, double opacity) {
    if (!s) return;
    auto* cs = dynamic_cast<CairoSurface*>(s.get());
    if (cs == nullptr || cs->getCairoSurface() == nullptr) return;
    if (DrawList* list = listing()) {
        list->paint(cr, listedClip, s, opacity);
        return;
    }
    // Inside cairo's own save and restore: the source goes back to the applied paint, so the
    // paints stay as they are and a later fill never paints from this surface.
    cairo_save(cr);
    cairo_set_source_surface(cr, cs->getCairoSurface(), 0.0, 0.0);
    if (opacity == 1.0)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
    checkStatus();
}

// ---- fonts and text ----

void CairoDrawContext::selectFontFace() {
    withValidText(font.family, [&](const char* family) {
        cairo_select_font_face(cr, family, static_cast<cairo_font_slant_t>(font.slant),
                               static_cast<cairo_font_weight_t>(font.weight));
        return 0;
    });
}

void CairoDrawContext::setFont(const Font& f) {
    // Every component of a paint walk sets its font; most set the one in place already, which
    // cairo would look up again in its font tables.
    if (f == font && isValidUtf8(f.family)) return;
    applyFont(f);
}

void CairoDrawContext::applyFont(const Font& f) {
    font = f;
    font.family = repairUtf8(f.family);
    selectFontFace();
    cairo_set_font_size(cr, font.size);
    checkStatus();
}

void CairoDrawContext::setFontFace(const std::string& family) {
    font.family = repairUtf8(family);
    selectFontFace();
    checkStatus();
}

void CairoDrawContext::setFontWeight(Font::Weight weight) {
    font.weight = weight;
    selectFontFace();
    checkStatus();
}

void CairoDrawContext::setFontSlant(Font::Slant slant) {
    font.slant = slant;
    selectFontFace();
    checkStatus();
}

void CairoDrawContext::setFontSize(double size) {
    font.size = size;
    cairo_set_font_size(cr, size);
    checkStatus();
}

Font CairoDrawContext::getCurrentFont() const { return font; }

void CairoDrawContext::textPath(const std::string& text) {
    if (!isDrawableFontSize(cr)) return;
    withValidText(text, [&](const char* t) {
        cairo_text_path(cr, t);
        return 0;
    });
}

void CairoDrawContext::fillText(const std::string& text) {
    if (!isDrawableFontSize(cr)) {
        fill();  // the text adds no outline
        return;
    }
    applyPaint(APPLIED_FILL);
    withValidText(text, [&](const char* t) {
        if (DrawList* list = listing()) {
            TextMaskCache::Placed placed;
            if (TextMaskCache::getInstance().place(cr, t, placed)) {
                if (placed.mask != nullptr) {
                    list->mask(cr, listedClip, placed.mask, placed.x, placed.y);
                    cairo_surface_destroy(placed.mask);
                }
            } else {
                cairo_text_path(cr, t);
                list->fill(cr, listedClip);
            }
            cairo_new_path(cr);
            return 0;
        }
        if (!TextMaskCache::getInstance().fill(cr, t)) {
            cairo_text_path(cr, t);
            cairo_fill(cr);
        }
        return 0;
    });
    checkStatus();
}

double CairoDrawContext::getFontAscent() const {
    const cairo_font_extents_t e = fontExtentsOf(cr);
    checkStatus();
    return e.ascent;
}

double CairoDrawContext::getFontDescent() const {
    const cairo_font_extents_t e = fontExtentsOf(cr);
    checkStatus();
    return e.descent;
}

TextExtents CairoDrawContext::textExtents(const std::string& text) const {
    cairo_text_extents_t e{};
    if (!isDrawableFontSize(cr)) return {};
    withValidText(text, [&](const char* t) {
        if (!TextMaskCache::getInstance().extents(cr, t, e)) cairo_text_extents(cr, t, &e);
        return 0;
    });
    return {e.x_bearing, e.y_bearing, e.width, e.height, e.x_advance, e.y_advance};
}

Rectangle CairoDrawContext::textBounds(const std::string& text) const {
    const TextExtents e = textExtents(text);
    const Point2D c = getCurrentPoint();
    return {e.xBearing + c.x(), e.yBearing + c.y(), e.width, e.height};
}

// ---- paints and line properties ----

void CairoDrawContext::setStrokeWidth(double width) { cairo_set_line_width(cr, width); }

double CairoDrawContext::getStrokeWidth() const { return cairo_get_line_width(cr); }

namespace {
// The same colour bit for bit (a NaN never matches, so it is set again as before).
bool sameColour(const ColorRGBA& a, const ColorRGBA& b) {
    for (std::size_t i = 0; i < 4; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}
}  // namespace

void CairoDrawContext::setFillColor(const ColorRGBA& color) {
    // A colour set before paints as a new pattern of it would: the pattern is the context's own
    // and never changes, so it stays (a paint walk sets the colours of every component).
    if (fillIsOwnColour && fillPattern && sameColour(fillColour, color)) return;
    fillPattern = CairoSolidPattern::create(color);
    fillColour = color;
    fillIsOwnColour = true;
    appliedSource = APPLIED_NONE;
}

void CairoDrawContext::setStrokeColor(const ColorRGBA& color) {
    if (strokeIsOwnColour && strokePattern && sameColour(strokeColour, color)) return;
    strokePattern = CairoSolidPattern::create(color);
    strokeColour = color;
    strokeIsOwnColour = true;
    appliedSource = APPLIED_NONE;
}

namespace {
ColorRGBA solidColorOf(const std::shared_ptr<CairoPatternBase>& paint) {
    if (auto* solid = dynamic_cast<const CairoSolidPattern*>(paint.get())) return solid->getSolidColor();
    return {0.0, 0.0, 0.0, 1.0};
}
}  // namespace

ColorRGBA CairoDrawContext::getFillColor() const { return solidColorOf(fillPattern); }

void CairoDrawContext::copyPaintsTo(CairoDrawContext& destination) const {
    destination.fillPattern = fillPattern;
    destination.strokePattern = strokePattern;
    destination.fillColour = fillColour;
    destination.strokeColour = strokeColour;
    destination.fillIsOwnColour = fillIsOwnColour;
    destination.strokeIsOwnColour = strokeIsOwnColour;
    destination.appliedSource = APPLIED_NONE;
}

bool CairoDrawContext::paintsAreSolidColours() const {
    return dynamic_cast<const CairoSolidPattern*>(fillPattern.get()) != nullptr &&
           dynamic_cast<const CairoSolidPattern*>(strokePattern.get()) != nullptr;
}

ColorRGBA CairoDrawContext::getStrokeColor() const { return solidColorOf(strokePattern); }

bool CairoDrawContext::isStroked() const { return strokePattern && strokePattern->getOpacity() > 0.0; }

bool CairoDrawContext::isFilled() const { return fillPattern && fillPattern->getOpacity() > 0.0; }

void CairoDrawContext::setFillPattern(std::shared_ptr<IPattern> pattern) {
    // A pattern of the caller's may change after this: a colour set later makes one anew.
    fillPattern = std::dynamic_pointer_cast<CairoPatternBase>(pattern);
    fillIsOwnColour = false;
    appliedSource = APPLIED_NONE;
}

void CairoDrawContext::setStrokePattern(std::shared_ptr<IPattern> pattern) {
    strokePattern = std::dynamic_pointer_cast<CairoPatternBase>(pattern);
    strokeIsOwnColour = false;
    appliedSource = APPLIED_NONE;
}

void CairoDrawContext::setDash(std::shared_ptr<Dash> d) {
    dash = d;
    if (!d || !isUsableDash(*d)) {
        disableDash();
        return;
    }
    const std::vector<double> lengths = d->lengths;
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), d->offset);
    checkStatus();
}

std::shared_ptr<Dash> CairoDrawContext::getDash() const { return dash; }

void CairoDrawContext::disableDash() { cairo_set_dash(cr, nullptr, 0, 0.0); }

void CairoDrawContext::setLineCap(LineCapStyle cap) { cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(cap)); }

IDrawContext::LineCapStyle CairoDrawContext::getLineCap() const {
    return static_cast<LineCapStyle>(cairo_get_line_cap(cr));
}

void CairoDrawContext::setFillRule(FillRule rule) { cairo_set_fill_rule(cr, static_cast<cairo_fill_rule_t>(rule)); }

FillRule CairoDrawContext::getFillRule() const { return static_cast<FillRule>(cairo_get_fill_rule(cr)); }

void CairoDrawContext::setLineJoin(LineJoin join) { cairo_set_line_join(cr, static_cast<cairo_line_join_t>(join)); }

IDrawContext::LineJoin CairoDrawContext::getLineJoin() const { return static_cast<LineJoin>(cairo_get_line_join(cr)); }

void CairoDrawContext::setMiterLimit(double limit) { cairo_set_miter_limit(cr, limit); }

double CairoDrawContext::getMiterLimit() const { return cairo_get_miter_limit(cr); }

// ---- state ----

void CairoDrawContext::save() {
    stateStack.push_back({strokePattern, fillPattern, font, dash, strokeColour, fillColour, strokeIsOwnColour,
                          fillIsOwnColour, listedClip});
    cairo_save(cr);
    checkStatus();
}

void CairoDrawContext::restore() {
    if (!stateStack.empty()) {
        ContextState& state = stateStack.back();
        strokePattern = std::move(state.strokePattern);
        fillPattern = std::move(state.fillPattern);
        font = std::move(state.font);  // cairo_restore brings cairo's font back
        dash = std::move(state.dash);
        strokeColour = state.strokeColour;
        fillColour = state.fillColour;
        strokeIsOwnColour = state.strokeIsOwnColour;
        fillIsOwnColour = state.fillIsOwnColour;
        listedClip = std::move(state.listedClip);
        stateStack.pop_back();
        appliedSource = APPLIED_NONE;
    }
    cairo_restore(cr);
    checkStatus();
}

Point2D CairoDrawContext::getCurrentPoint() const {
    if (!cairo_has_current_point(cr)) return {0.0, 0.0};
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    return {x, y};
}

bool CairoDrawContext::hasCurrentPoint() const { return cairo_has_current_point(cr); }

void CairoDrawContext::clip() {
    if (DrawList* list = listing()) listedClip = list->clipped(cr, listedClip);
    cairo_clip(cr);
    checkStatus();
}

void CairoDrawContext::resetClip() {
    // A band's replay keeps the columns of the drawing's clip.
    if (DrawList* list = listing()) list->refuse();
    listedClip.reset();
    cairo_reset_clip(cr);
}

Rectangle CairoDrawContext::clipExtents() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return fromCorners(x1, y1, x2, y2);
}

void CairoDrawContext::clip(const Rectangle& r) {
    rect(r);
    clip();
}

std::shared_ptr<Path> CairoDrawContext::copyPath() {
    auto path = std::make_shared<CairoPath>(cairo_copy_path(cr));
    checkStatus();
    return path;
}

std::shared_ptr<Path> CairoDrawContext::copyPathFlat() {
    auto path = std::make_shared<CairoPath>(cairo_copy_path_flat(cr));
    checkStatus();
    return path;
}

void CairoDrawContext::appendPath(std::shared_ptr<Path> path) {
    auto* cairoPath = dynamic_cast<CairoPath*>(path.get());
    if (cairoPath == nullptr) return;
    cairo_append_path(cr, cairoPath->getCairoPath());
    checkStatus();
}

std::shared_ptr<ISurface> CairoDrawContext::getSurface() const { return surface; }

Rectangle CairoDrawContext::pathExtents() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    return fromCorners(x1, y1, x2, y2);
}

bool CairoDrawContext::isInStroke(const Point2D& p) const { return cairo_in_stroke(cr, p.x(), p.y()); }

bool CairoDrawContext::isInFill(const Point2D& p) const { return cairo_in_fill(cr, p.x(), p.y()); }

// ---- copies ----

void CairoDrawContext::paintArea(CairoDrawContext& dst, const Rectangle* src, const Point2D& pos) {
    // A list's target holds no pixels to copy from; a copy onto one is listed, keeping the
    // source's pixels drawable.
    if (DrawList* list = listing()) list->refuse();
    DrawList* onto = dst.listing();
    cairo_t* d = dst.cr;
    const double px = pos.x(), py = pos.y();
    if (src == nullptr) {
        if (onto) {
            cairo_save(d);
            cairo_translate(d, px, py);
            onto->paint(d, dst.listedClip, surface, 1.0);
            cairo_restore(d);
            return;
        }
        cairo_save(d);
        cairo_set_source_surface(d, cairoSurface, px, py);
        cairo_paint(d);
        cairo_restore(d);
        return;
    }
    // Nothing sensible can be copied with numbers that are not finite, and cairo would take
    // them as a matrix it cannot invert, which ruins the destination for good.
    if (!std::isfinite(src->x) || !std::isfinite(src->y) || !std::isfinite(src->width) || !std::isfinite(src->height) ||
        !std::isfinite(px) || !std::isfinite(py))
        return;

    // The area is filled as a rectangle of its own: the destination's path is put aside and
    // given back, and its source goes back to its paint with cairo_restore.
    cairo_path_t* kept = cairo_copy_path(d);
    const bool hadPath = kept->status == CAIRO_STATUS_SUCCESS && kept->num_data > 0;
    if (hadPath) cairo_new_path(d);

    cairo_save(d);
    cairo_surface_t* source = cairoSurface;
    cairo_surface_t* snapshot = nullptr;
    double sx = px - src->x, sy = py - src->y;
    bool empty = false;
    if (cairoSurface == dst.cairoSurface) {
        // Copying within one surface: take the area out first, so that overlapping areas
        // (scrolling) read the pixels as they were. The snapshot holds the source pixels from
        // (ox, oy) to (ex, ey): the area with a margin of one pixel for filtering, within the
        // image when the surface is one.
        double ox = std::floor(src->x) - 1.0, oy = std::floor(src->y) - 1.0;
        double ex = std::ceil(src->x + src->width) + 1.0, ey = std::ceil(src->y + src->height) + 1.0;
        if (cairo_surface_get_type(cairoSurface) == CAIRO_SURFACE_TYPE_IMAGE) {
            ox = std::max(ox, 0.0);
            oy = std::max(oy, 0.0);
            ex = std::min(ex, static_cast<double>(cairo_image_surface_get_width(cairoSurface)));
            ey = std::min(ey, static_cast<double>(cairo_image_surface_get_height(cairoSurface)));
        }
        empty = ex <= ox || ey <= oy;
        if (!empty) {
            snapshot = cairo_surface_create_similar(cairoSurface, cairo_surface_get_content(cairoSurface),
                                                    static_cast<int>(ex - ox), static_cast<int>(ey - oy));
            cairo_t* s = cairo_create(snapshot);
            cairo_set_operator(s, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(s, cairoSurface, -ox, -oy);
            cairo_paint(s);
            cairo_destroy(s);
            source = snapshot;
            sx += ox;
            sy += oy;
        }
    }
    if (!empty) {
        cairo_set_source_surface(d, source, sx, sy);
        cairo_rectangle(d, px, py, src->width, src->height);
        if (onto && snapshot == nullptr) {
            onto->fill(d, dst.listedClip, surface);
            cairo_new_path(d);
        } else {
            if (onto) onto->refuse();
            cairo_fill(d);
        }
    }
    cairo_restore(d);
    if (snapshot != nullptr) cairo_surface_destroy(snapshot);

    if (hadPath) cairo_append_path(d, kept);
    cairo_path_destroy(kept);
}

void CairoDrawContext::copyTo(std::shared_ptr<IDrawContext> destination) {
    CairoDrawContext* dst = innermost(destination.get());
    if (dst == nullptr) throw std::runtime_error("CairoDrawContext::copyTo wrong DST type");
    paintArea(*dst, nullptr, Point2D(0.0, 0.0));
    checkStatus();
    dst->checkStatus();
}

void CairoDrawContext::copyAreaTo(std::shared_ptr<IDrawContext> destination, const Rectangle& src, const Point2D& pos) {
    CairoDrawContext* dst = innermost(destination.get());
    if (dst == nullptr) throw std::runtime_error("CairoDrawContext::copyAreaTo wrong DST type");
    paintArea(*dst, &src, pos);
    checkStatus();
    dst->checkStatus();
}

void CairoDrawContext::clone(std::shared_ptr<IDrawContext> destination) {
    CairoDrawContext* dst = innermost(destination.get());
    if (dst == nullptr) throw std::runtime_error("CairoDrawContext::clone wrong DST type");
    const Rectangle extents = clipExtents();
    // An unbounded clip (a recording surface without one) has nothing to narrow the
    // destination to.
    if (std::isfinite(extents.x) && std::isfinite(extents.y) && std::isfinite(extents.width) &&
        std::isfinite(extents.height))
        dst->clip(extents);
    dst->fillPattern = fillPattern;
    dst->strokePattern = strokePattern;
    // Shared patterns of the source's own colours never change either.
    dst->fillColour = fillColour;
    dst->strokeColour = strokeColour;
    dst->fillIsOwnColour = fillIsOwnColour;
    dst->strokeIsOwnColour = strokeIsOwnColour;
    dst->appliedSource = APPLIED_NONE;
    dst->setStrokeWidth(getStrokeWidth());
    dst->setDash(getDash());
    dst->setLineCap(getLineCap());
    dst->setLineJoin(getLineJoin());
    dst->setFillRule(getFillRule());
    dst->setMiterLimit(getMiterLimit());
    dst->setFont(getCurrentFont());
}

// ---- transformation ----

void CairoDrawContext::translate(const Point2D& d) { cairo_translate(cr, d.x(), d.y()); }

void CairoDrawContext::scale(const Point2D& f) { cairo_scale(cr, f.x(), f.y()); }

void CairoDrawContext::rotate(double radians) { cairo_rotate(cr, radians); }

void CairoDrawContext::identityMatrix() { cairo_identity_matrix(cr); }

void CairoDrawContext::transform(const tarsel::math::Matrix3& m) {
    if (!is3x3(m)) return;
    const cairo_matrix_t c = toCairo(m);
    cairo_transform(cr, &c);
}

void CairoDrawContext::getMatrix(tarsel::math::Matrix3& m) const {
    if (!is3x3(m)) return;
    cairo_matrix_t c;
    cairo_get_matrix(cr, &c);
    m(0, 0) = c.xx;
    m(0, 1) = c.xy;
    m(0, 2) = c.x0;
    m(1, 0) = c.yx;
    m(1, 1) = c.yy;
    m(1, 2) = c.y0;
    m(2, 0) = 0.0;
    m(2, 1) = 0.0;
    m(2, 2) = 1.0;
}

void CairoDrawContext::setMatrix(const tarsel::math::Matrix3& m) {
    if (!is3x3(m)) return;
    const cairo_matrix_t c = toCairo(m);
    cairo_set_matrix(cr, &c);
}

void CairoDrawContext::deviceToUser(Point2D& p) const {
    double x = p.x(), y = p.y();
    cairo_device_to_user(cr, &x, &y);
    p = Point2D(x, y);
}

void CairoDrawContext::userToDevice(Point2D& p) const {
    double x = p.x(), y = p.y();
    cairo_user_to_device(cr, &x, &y);
    p = Point2D(x, y);
}

void CairoDrawContext::deviceToUserDistance(Point2D& d) const {
    double x = d.x(), y = d.y();
    cairo_device_to_user_distance(cr, &x, &y);
    d = Point2D(x, y);
}

void CairoDrawContext::userToDeviceDistance(Point2D& d) const {
    double x = d.x(), y = d.y();
    cairo_user_to_device_distance(cr, &x, &y);
    d = Point2D(x, y);
}

}  // namespace tarsel::glint
