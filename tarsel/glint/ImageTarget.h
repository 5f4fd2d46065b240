// What the kept drawings ask of a cairo context before they copy pixels instead of drawing.
#pragma once

#include <cairo.h>

namespace tarsel::glint {

/// True when `cr` draws onto a 32-bit image surface at device scale 1 with a transformation that
/// only translates; then the surface's device offset and the translation.
inline bool translatedOntoImage(cairo_t* cr, double& offsetX, double& offsetY, double& translateX, double& translateY) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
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

}  // namespace tarsel::glint
