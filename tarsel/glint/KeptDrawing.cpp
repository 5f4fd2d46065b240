#include "tarsel/glint/KeptDrawing.h"

#include <cairo.h>

#include <cmath>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint {

namespace {

bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

bool sameColourBits(const ColorRGBA& a, const ColorRGBA& b) {
    for (std::size_t i = 0; i < 4; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

/// Where the image lies on the target: its corner in the target's pixels and in cairo's device space.
struct Placement {
    double left = 0, top = 0;         // the image's corner, in the target's pixels
    double deviceX = 0, deviceY = 0;  // the same corner in cairo's device space
};

/// Whether the clip is the area itself, as a paint walk leaves it for a component that it redraws
/// whole: its extents are the area's pixels, the area's corners lie inside it and the middles of the
/// area's sides, moved out by a little, outside it. The image drawn under the area's clip then holds
/// every pixel the drawing changes, as it changes it.
bool clippedToTheArea(cairo_t* cr, double width, double height, double left, double top, double right, double bottom) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);  // in whole pixels of the device
    cairo_user_to_device(cr, &x1, &y1);
    cairo_user_to_device(cr, &x2, &y2);
    constexpr double slack = 1.0 / 256;  // cairo keeps clips in 1/256 of a pixel
    if (std::fabs(x1 - left) > slack || std::fabs(y1 - top) > slack || std::fabs(x2 - right) > slack ||
        std::fabs(y2 - bottom) > slack)
        return false;
    constexpr double by = 2 * slack;
    return cairo_in_clip(cr, by, by) && cairo_in_clip(cr, width - by, by) && cairo_in_clip(cr, by, height - by) &&
           cairo_in_clip(cr, width - by, height - by) && !cairo_in_clip(cr, -by, height / 2) &&
           !cairo_in_clip(cr, width + by, height / 2) && !cairo_in_clip(cr, width / 2, -by) &&
           !cairo_in_clip(cr, width / 2, height + by);
}

/// Where the area's origin lands on the target, in whole pixels and the fraction of one, and the
/// image's size; false where a kept image would not give the pixels of drawing directly.
bool place(cairo_t* cr, double width, double height, Placement& at, double& phaseX, double& phaseY, int& w, int& h) {
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_has_current_point(cr)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1.0 || scaleY != 1.0 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0) return false;
    if (!(width > 0.0 && height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) return false;
    const double x = m.x0 + offsetX, y = m.y0 + offsetY;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    at.left = std::floor(x);
    at.top = std::floor(y);
    const double right = std::ceil(x + width), bottom = std::ceil(y + height);
    if (!clippedToTheArea(cr, width, height, at.left - offsetX, at.top - offsetY, right - offsetX, bottom - offsetY))
        return false;
    if (!((right - at.left) * (bottom - at.top) <= KeptDrawing::maxPixels)) return false;
    w = static_cast<int>(right - at.left);
    h = static_cast<int>(bottom - at.top);
    if (w <= 0 || h <= 0) return false;
    phaseX = x - at.left;
    phaseY = y - at.top;
    at.deviceX = at.left - offsetX;
    at.deviceY = at.top - offsetY;
    return true;
}

}  // namespace

bool KeptDrawing::sameLook(const Look& a, const Look& b) {
    return sameNumbers(a.numbers, b.numbers) && a.text == b.text && a.objects == b.objects;
}

bool KeptDrawing::sameState(const State& a, const State& b) {
    return sameColourBits(a.stroke, b.stroke) && sameColourBits(a.fill, b.fill) && a.stroked == b.stroked &&
           a.filled == b.filled && a.strokeWidth == b.strokeWidth && a.lineCap == b.lineCap &&
           a.lineJoin == b.lineJoin && a.miterLimit == b.miterLimit && a.fillRule == b.fillRule && a.dash == b.dash &&
           sameNumbers(a.dashLengths, b.dashLengths) && a.dashOffset == b.dashOffset && a.font == b.font &&
           a.antialias == b.antialias && a.tolerance == b.tolerance && a.phaseX == b.phaseX && a.phaseY == b.phaseY &&
           a.areaWidth == b.areaWidth && a.areaHeight == b.areaHeight && a.width == b.width && a.height == b.height;
}

void KeptDrawing::clear() {
    image.reset();
    keptLook = Look();
}

void KeptDrawing::paint(const std::shared_ptr<IDrawContext>& context, double width, double height, Look look,
                        const Draw& draw) {
    if (!context) return;
    CairoDrawContext* cairo = CairoDrawContext::innermost(context.get());
    cairo_t* cr = cairo ? cairo->getCairoContext() : nullptr;
    State state;
    Placement at;
    if (!cr || !cairo->paintsAreSolidColours() ||
        !place(cr, width, height, at, state.phaseX, state.phaseY, state.width, state.height)) {
        draw(context);
        return;
    }
    state.areaWidth = width;
    state.areaHeight = height;
    state.stroke = context->getStrokeColor();
    state.fill = context->getFillColor();
    state.stroked = context->isStroked();
    state.filled = context->isFilled();
    state.strokeWidth = context->getStrokeWidth();
    state.lineCap = static_cast<int>(context->getLineCap());
    state.lineJoin = static_cast<int>(context->getLineJoin());
    state.miterLimit = context->getMiterLimit();
    state.fillRule = static_cast<int>(context->getFillRule());
    state.dash = context->getDash();
    if (state.dash) {
        state.dashLengths = state.dash->lengths;
        state.dashOffset = state.dash->offset;
    }
    state.font = context->getCurrentFont();
    state.antialias = static_cast<int>(cairo_get_antialias(cr));
    state.tolerance = cairo_get_tolerance(cr);

    if (!image || !sameLook(look, keptLook) || !sameState(state, keptState)) {
        // The drawing starts from the target's state, at the same fraction of a pixel.
        IGlintFactory& factory = CairoGlintFactory::getInstance();
        std::shared_ptr<ISurface> made = factory.createImageSurface(state.width, state.height);
        std::shared_ptr<IDrawContext> on = factory.createContext(made);
        CairoDrawContext* onCairo = CairoDrawContext::innermost(on.get());
        cairo->copyPaintsTo(*onCairo);
        on->setStrokeWidth(state.strokeWidth);
        on->setLineCap(static_cast<IDrawContext::LineCapStyle>(state.lineCap));
        on->setLineJoin(static_cast<IDrawContext::LineJoin>(state.lineJoin));
        on->setMiterLimit(state.miterLimit);
        on->setFillRule(static_cast<FillRule>(state.fillRule));
        on->setDash(state.dash);
        on->setFont(state.font);
        cairo_t* imageCr = onCairo->getCairoContext();
        cairo_set_antialias(imageCr, static_cast<cairo_antialias_t>(state.antialias));
        cairo_set_tolerance(imageCr, state.tolerance);
        on->translate(Point2D(state.phaseX, state.phaseY));
        on->clip(Rectangle(0, 0, width, height));
        image.reset();
        draw(on);
        on.reset();
        image = std::move(made);
        keptLook = std::move(look);
        keptState = std::move(state);
        ++renders;
    }
    auto* surface = dynamic_cast<CairoSurface*>(image.get());
    cairo_surface_t* pixels = surface ? surface->getCairoSurface() : nullptr;
    if (!pixels) return;
    cairo_surface_flush(pixels);
    // Whole pixels onto whole pixels, copied without resampling. The image holds the area's clip
    // already: under the target's clip as well, its edge pixels would be cut twice.
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, pixels, at.deviceX, at.deviceY);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace tarsel::glint
