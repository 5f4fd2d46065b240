#include "tarsel/glint/BandedRecording.h"

#include <cairo.h>
#include <cairo-tee.h>

#include <algorithm>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/ImageTarget.h"

namespace tarsel::glint {

namespace {

/// The surface the drawing goes to, of the image's size.
class RecordedImage : public CairoSurface {
public:
    RecordedImage(cairo_surface_t* surface, int w, int h) : CairoSurface(surface), width(w), height(h) {}
    Rectangle getSize() override { return Rectangle(0, 0, width, height); }

private:
    int width, height;
};

}  // namespace

BandedRecording::BandedRecording(int width, int height, const PixelSpan& area, int bands) {
    const PixelSpan wanted = PixelSpan::meet(area, PixelSpan{0, 0, width, height});
    if (wanted.empty()) return;
    const int count = std::clamp(bands, 1, wanted.height());
    for (int i = 0; i < count; ++i) {
        const int top = wanted.y0 + static_cast<int>(static_cast<long long>(wanted.height()) * i / count);
        const int bottom = wanted.y0 + static_cast<int>(static_cast<long long>(wanted.height()) * (i + 1) / count);
        rows.push_back(PixelSpan{wanted.x0, top, wanted.x1, bottom});
        // Bounded to the band's rows: a recording leaves out what lies outside its bounds.
        const cairo_rectangle_t extents{0, static_cast<double>(top), static_cast<double>(width),
                                        static_cast<double>(bottom - top)};
        recordings.push_back(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    }
    // The drawing reads the target's extents as those of the image (the clip's extents) and
    // the target's font options as those of an image (glyph metrics and outlines): the target
    // leads with a view of the image's size onto a pixel of an image that lies beyond the view,
    // which takes nothing, and records to the bands.
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_t* view = cairo_surface_create_for_rectangle(pixel, 2.0 * width + 2, 0, width, height);
    cairo_surface_destroy(pixel);
    cairo_surface_t* tee = cairo_tee_surface_create(view);
    cairo_surface_destroy(view);
    for (cairo_surface_t* r : recordings) cairo_tee_surface_add(tee, r);
    markReplayedOntoImages(tee);
    bool made = cairo_surface_status(tee) == CAIRO_STATUS_SUCCESS;
    for (cairo_surface_t* r : recordings) made = made && cairo_surface_status(r) == CAIRO_STATUS_SUCCESS;
    if (!made) {
        cairo_surface_destroy(tee);
        return;
    }
    // A replay starts on pixels that cairo has just cleared: each band's recording starts by
    // ending that, so that it draws as onto the pixels a drawing on one thread finds.
    for (const PixelSpan& band : rows) endClearState(tee, band.x0, band.y0);
    if (cairo_surface_status(tee) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tee);
        return;
    }
    surface = std::make_shared<RecordedImage>(tee, width, height);
}

BandedRecording::~BandedRecording() {
    surface.reset();
    for (cairo_surface_t* r : recordings) cairo_surface_destroy(r);
}

PixelSpan BandedRecording::rowsOf(int band) const { return rows.at(static_cast<std::size_t>(band)); }

BandedRecording::Pixels BandedRecording::pixelsOf(cairo_surface_t* image) {
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return {};
    cairo_surface_flush(image);
    return {cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
            cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image)};
}

bool BandedRecording::replay(int band, const Pixels& onto) const {
    if (!usable() || band < 0 || band >= bands() || !onto.data) return false;
    const PixelSpan clip =
        PixelSpan::meet(rows[static_cast<std::size_t>(band)], PixelSpan{0, 0, onto.width, onto.height});
    if (clip.empty()) return true;
    // A surface of its own over the image's pixels: the surfaces of the other bands write other
    // rows of the same pixels at the same time, and a cairo surface is for one thread at a time.
    cairo_surface_t* pixels =
        cairo_image_surface_create_for_data(onto.data, CAIRO_FORMAT_ARGB32, onto.width, onto.height, onto.stride);
    cairo_t* cr = cairo_create(pixels);
    cairo_rectangle(cr, clip.x0, clip.y0, clip.width(), clip.height());
    cairo_clip(cr);
    // The source operator onto a clip of whole pixels: cairo clears the clip and replays the
    // recording there, each command drawn as it was recorded.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, recordings[static_cast<std::size_t>(band)], 0, 0);
    cairo_paint(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(pixels);
    cairo_surface_destroy(pixels);
    return drawn;
}

}  // namespace tarsel::glint
