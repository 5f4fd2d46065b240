// What the kept drawings ask of a cairo context before they copy pixels instead of drawing.
#pragma once

#include <cairo.h>

#include <climits>
#include <cmath>
#include <memory>

#include "tarsel/glint/CairoSurface.h"

namespace tarsel::glint {

/// The mark of a surface whose drawing is recorded to be replayed unscaled onto 32-bit images, in
/// their own pixel coordinates (a layer drawn in bands): what is composited there gives the pixels
/// it gives on such an image.
inline const cairo_user_data_key_t* replayedOntoImagesKey() {
    static const cairo_user_data_key_t key{};
    return &key;
}
inline void markReplayedOntoImages(cairo_surface_t* surface) {
    static int mark = 1;
    cairo_surface_set_user_data(surface, replayedOntoImagesKey(), &mark, nullptr);
}
inline bool replayedOntoImages(cairo_surface_t* surface) {
    return surface && cairo_surface_get_user_data(surface, replayedOntoImagesKey()) != nullptr;
}

/// Cairo keeps that a new image (or one it has just cleared) is clear, and draws the first paint
/// onto it by other arithmetic than onto any other pixels (a step apart where it is translucent).
/// Setting the pixel (x, y) and clearing it again ends that, for drawing or for a recording
/// replayed later: whatever is drawn then comes out as it would on pixels drawn before.
inline void endClearState(cairo_surface_t* surface, int x, int y) {
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_destroy(cr);
}

/// True when `cr` draws onto a 32-bit image surface (or, with `orReplayed`, a surface replayed
/// onto one) at device scale 1 with a transformation that only translates; then the surface's
/// device offset and the translation.
inline bool translatedOntoImage(cairo_t* cr, double& offsetX, double& offsetY, double& translateX, double& translateY,
                                bool orReplayed = false) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        if (!orReplayed || !replayedOntoImages(target)) return false;
    } else {
        const cairo_format_t format = cairo_image_surface_get_format(target);
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    }
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (scaleX != 1.0 || scaleY != 1.0) return false;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0) return false;
    translateX = m.x0;
    translateY = m.y0;
    return true;
}

/// The cairo surface of a surface of ours, or null for another kind.
inline cairo_surface_t* cairoPixelsOf(const std::shared_ptr<ISurface>& surface) {
    auto* cairo = dynamic_cast<CairoSurface*>(surface.get());
    return cairo ? cairo->getCairoSurface() : nullptr;
}

/// A whole number of pixels, far enough from the ends of int to be moved and summed.
inline bool isWholePixel(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < INT_MAX / 2; }

}  // namespace tarsel::glint
