/*
 * Wraps raw cairo surfaces in owning objects. The static create functions make an image or a
 * recording surface and pass it straight to the constructor, which owns that one reference and
 * gives it up in the destructor or on failure. Sizes are asked of cairo at each call and not
 * stored, so getClipRect follows whatever the derived class reports in getSize.
 */
#include "tarsel/glint/CairoSurface.h"

namespace tarsel::glint {

CairoSurface::CairoSurface(cairo_surface_t* surface_) : surface(surface_) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        // Mostly cairo's static error surfaces, for which this does nothing; a real surface
        // that went into error is released.
        cairo_surface_destroy(surface);
        surface = nullptr;
        // The destructor does not run for an object whose constructor throws, so the release has
        // to happen in this branch.
        TARSEL_THROW(SurfaceCreationFailed, cairo_status_to_string(status));
    }
}

CairoSurface::~CairoSurface() {
    if (surface == nullptr) return;
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

Rectangle CairoSurface::getClipRect() { return getSize(); }

std::shared_ptr<CairoImageSurface> CairoImageSurface::create(const int& width, const int& height) {
    return std::make_shared<CairoImageSurface>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

Rectangle CairoImageSurface::getSize() {
    return {0.0, 0.0, static_cast<double>(cairo_image_surface_get_width(getCairoSurface())),
            static_cast<double>(cairo_image_surface_get_height(getCairoSurface()))};
}

int CairoImageSurface::writeToPng(const std::string& path) {
    // The cairo status as a plain int: 0 is success.
    return cairo_surface_write_to_png(getCairoSurface(), path.c_str());
}

std::shared_ptr<CairoRecordingSurface> CairoRecordingSurface::create() {
    return std::make_shared<CairoRecordingSurface>(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
}

std::shared_ptr<CairoRecordingSurface> CairoRecordingSurface::create(const int& width, const int& height) {
    const cairo_rectangle_t extents{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    return std::make_shared<CairoRecordingSurface>(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
}

Rectangle CairoRecordingSurface::getSize() {
    double x = 0, y = 0, w = 0, h = 0;
    // The origin is that of the ink too: a lone fill of 30 x 40 at (10, 20) gives {10, 20, 30,
    // 40}.
    cairo_recording_surface_ink_extents(getCairoSurface(), &x, &y, &w, &h);
    return {x, y, w, h};
}

}  // namespace tarsel::glint
