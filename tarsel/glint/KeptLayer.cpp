#include "tarsel/glint/KeptLayer.h"

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tarsel/glint/BandPool.h"
#include "tarsel/glint/BandedRecording.h"
#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ImageTarget.h"

namespace tarsel::glint {

namespace {

/// Whether the clip of the context is made of rectangles of whole pixels of the target, whose
/// device space lies at (dx, dy) in user space: compositing under a clip of partial pixels would
/// weigh the layer's edge once more.
bool clipOfWholePixels(cairo_t* cr, double dx, double dy) {
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    if (!clips) return false;
    bool whole = clips->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& c = clips->rectangles[i];
        whole = isWholePixel(c.x + dx) && isWholePixel(c.y + dy) && isWholePixel(c.width) && isWholePixel(c.height);
    }
    cairo_rectangle_list_destroy(clips);
    return whole;
}

const cairo_user_data_key_t* layerPixelsKey() {
    static const cairo_user_data_key_t key{};
    return &key;
}

/// A new image for the layer's pixels, transparent, marked as the layer's; null where cairo fails.
std::shared_ptr<ISurface> layerImage(int width, int height) {
    std::shared_ptr<ISurface> made = CairoGlintFactory::getInstance().createImageSurface(width, height);
    cairo_surface_t* pixels = cairoPixelsOf(made);
    if (!pixels) return nullptr;
    static int mark = 1;
    cairo_surface_set_user_data(pixels, layerPixelsKey(), &mark, nullptr);
    // Drawn afresh, the layer gets the pixels it gets when drawn again over cleared ones.
    endClearState(pixels, 0, 0);
    return made;
}

}  // namespace

bool KeptLayer::holdsLayerPixels(cairo_surface_t* image) {
    return image && cairo_surface_get_user_data(image, layerPixelsKey()) != nullptr;
}

KeptLayer::KeptLayer() = default;

KeptLayer::~KeptLayer() = default;

void KeptLayer::invalidate(const Rectangle& r) {
    const PixelSpan s = PixelSpan::touchedBy(r);
    if (s.empty()) return;
    std::lock_guard<std::mutex> guard(mutex);
    changed = PixelSpan::join(changed, s);
}

void KeptLayer::invalidateAll() {
    std::lock_guard<std::mutex> guard(mutex);
    changed = PixelSpan::everything();
}

void KeptLayer::clear() {
    invalidateAll();
    kept.reset();
    pixels.reset();
    scratch.reset();
    width = height = 0;
}

std::size_t KeptLayer::bytes() const {
    const std::size_t one = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return (pixels ? one : 0) + (scratch ? one : 0);
}

PixelSpan KeptLayer::onLayer(const Rectangle& r) const {
    return PixelSpan::touchedBy(Rectangle(r.x - cornerX, r.y - cornerY, r.width, r.height));
}

Rectangle KeptLayer::inUserSpace(const PixelSpan& s) const {
    return Rectangle(s.x0 + cornerX, s.y0 + cornerY, s.width(), s.height());
}

namespace {

/// Sets the pixels of a span of an image to transparent.
void clearSpan(cairo_surface_t* image, const PixelSpan& s) {
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = s.y0; y < s.y1; ++y)
        std::memset(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(s.x0) * 4, 0,
                    static_cast<std::size_t>(s.width()) * 4);
    cairo_surface_mark_dirty_rectangle(image, s.x0, s.y0, s.width(), s.height());
}

/// Copies the pixels of a span between two images of one size.
void copySpan(cairo_surface_t* from, cairo_surface_t* into, const PixelSpan& s) {
    cairo_surface_flush(from);
    cairo_surface_flush(into);
    const unsigned char* source = cairo_image_surface_get_data(from);
    const int sourceStride = cairo_image_surface_get_stride(from);
    unsigned char* target = cairo_image_surface_get_data(into);
    const int targetStride = cairo_image_surface_get_stride(into);
    for (int y = s.y0; y < s.y1; ++y)
        std::memcpy(target + static_cast<std::ptrdiff_t>(y) * targetStride + static_cast<std::ptrdiff_t>(s.x0) * 4,
                    source + static_cast<std::ptrdiff_t>(y) * sourceStride + static_cast<std::ptrdiff_t>(s.x0) * 4,
                    static_cast<std::size_t>(s.width()) * 4);
    cairo_surface_mark_dirty_rectangle(into, s.x0, s.y0, s.width(), s.height());
}

}  // namespace

/// Where the layer goes at the end of a paint: the target's pixels, the clip's rectangles and the
/// layer's corner there, in the target's pixels. Bands that drew all the layer's rows composite
/// their rows themselves.
struct KeptLayer::Composite {
    DrawList::Pixels target;
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
    std::vector<PixelSpan> clip;
    int left = 0, top = 0;

    /// Composites the rows of the layer's pixels onto the target as the paint does, under the
    /// clip; on any thread, each with rows of its own.
    bool rows(const DrawList::Pixels& layer, const PixelSpan& band) const {
        const PixelSpan on{left, top + band.y0, left + layer.width, top + band.y1};
        cairo_surface_t* pixels =
            cairo_image_surface_create_for_data(target.data, format, target.width, target.height, target.stride);
        cairo_surface_t* source =
            cairo_image_surface_create_for_data(layer.data + static_cast<std::ptrdiff_t>(band.y0) * layer.stride,
                                                CAIRO_FORMAT_ARGB32, layer.width, band.height(), layer.stride);
        cairo_t* cr = cairo_create(pixels);
        bool any = false;
        for (const PixelSpan& c : clip) {
            const PixelSpan m = PixelSpan::meet(c, on);
            if (m.empty()) continue;
            cairo_rectangle(cr, m.x0, m.y0, m.width(), m.height());
            any = true;
        }
        if (any) {
            cairo_clip(cr);
            cairo_set_source_surface(cr, source, on.x0, on.y0);
            cairo_rectangle(cr, on.x0, on.y0, on.width(), on.height());
            cairo_fill(cr);
        }
        const bool done = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_finish(source);
        cairo_surface_destroy(source);
        cairo_surface_finish(pixels);
        cairo_surface_destroy(pixels);
        return done;
    }
};

bool KeptLayer::redrawPart(const CairoDrawContext& from, const PixelSpan& d, const Draw& draw, const Composite* then) {
    const PixelSpan bounds{0, 0, width, height};
    PixelSpan e = d;
    if (around) e = PixelSpan::join(d, PixelSpan::meet(onLayer(around(inUserSpace(d))), bounds));
    // Where the clip reaches beyond the changed part, the drawing goes to pixels of its own: drawn
    // on the layer, what lies around the part would be drawn twice. Drawing over a pixel depends on
    // that pixel alone, so only the part needs to start transparent there.
    const bool inPlace = e.holds(d) && d.holds(e);
    if (!inPlace && !scratch) {
        scratch = layerImage(width, height);
        if (!scratch) {
            invalidate(inUserSpace(d));
            throw std::runtime_error("no pixels for a part of a kept layer");
        }
    }
    const std::shared_ptr<ISurface>& onto = inPlace ? pixels : scratch;
    // The bands composite the layer too where they draw the whole of it in place.
    const bool whole = inPlace && d.holds(PixelSpan{0, 0, width, height});
    bool composited = false;
    try {
        composited = drawPart(from, onto, d, e, draw, whole ? then : nullptr);
    } catch (...) {
        invalidate(inUserSpace(d));
        throw;
    }
    if (!inPlace) copySpan(cairoPixelsOf(scratch), cairoPixelsOf(pixels), d);
    drawn += static_cast<std::uint64_t>(d.width()) * static_cast<std::uint64_t>(d.height());
    return composited;
}

void KeptLayer::drawOn(const CairoDrawContext& from, const std::shared_ptr<ISurface>& onto, const PixelSpan& d,
                       const PixelSpan& e, const Draw& draw) {
    std::shared_ptr<IDrawContext> on = CairoGlintFactory::getInstance().createContext(onto);
    if (!on) throw std::runtime_error("no context for a part of a kept layer");
    start.startOn(from, *on);
    // The same fraction of a pixel as on the target.
    on->translate(Point2D(-cornerX, -cornerY));
    on->clip(inUserSpace(e));
    draw(on, inUserSpace(d));
}

bool KeptLayer::drawPart(const CairoDrawContext& from, const std::shared_ptr<ISurface>& onto, const PixelSpan& d,
                         const PixelSpan& e, const Draw& draw, const Composite* then) {
    // The pool's threads are made only for a layer that is drawn in bands.
    const int threads = mostBands == 1 ? 1 : BandPool::shared().bands();
    const int most = mostBands < 0 ? threads : std::min(mostBands, threads);
    // The painting thread lists the drawing while the other threads replay a band each.
    const int bands = std::min(most - 1, d.height() / bandRows);
    cairo_surface_t* image = cairoPixelsOf(onto);
    const bool large = static_cast<long long>(d.width()) * d.height() >= fewestBandedPixels;
    if (unlistedParts > 0 && large && bands >= 1) --unlistedParts;
    if (bands >= 1 && large && unlistedParts == 0) {
        // Images that the drawing or another thread lets go of stay until the bands are replayed.
        KeptDrawing::HeldImages held;
        // Only the rows of the part are kept: the bands cover them, each replayed under the clip's
        // columns, which a band's clip must not narrow (the scan converter would cut its edges there).
        const PixelSpan rows{e.x0, d.y0, e.x1, d.y1};
        // The list is kept from part to part: its target and room for its operations are made once.
        if (kept && kept->imageWidth() == width && kept->imageHeight() == height)
            kept->restart(rows, bands);
        else
            kept = std::make_unique<BandedRecording>(width, height, rows, bands);
        BandedRecording& recording = *kept;
        const BandedRecording::Pixels pixelsOfImage = BandedRecording::pixelsOf(image);
        if (recording.usable() && pixelsOfImage.data) {
            recording.followDrawing();
            std::atomic<bool> failed{false};
            try {
                BandPool::shared().runBeside(
                    [&] {
                        try {
                            drawOn(from, recording.target(), d, e, draw);
                        } catch (...) {
                            recording.drawn();
                            throw;
                        }
                        recording.drawn();
                    },
                    recording.bands(),
                    [&](int band) {
                        // A band replayed (the drawing was not refused) composites its rows at once.
                        if (!recording.replay(band, pixelsOfImage) ||
                            (then && !then->rows(pixelsOfImage, recording.rowsOf(band))))
                            failed = true;
                    });
            } catch (...) {
                cairo_surface_mark_dirty(image);
                recording.restart(PixelSpan{}, 0);
                throw;
            }
            cairo_surface_mark_dirty(image);
            const bool refused = recording.refused();
            // What the list holds (kept images among it) is let go of with the held images.
            recording.restart(PixelSpan{}, 0);
            if (!refused) {
                if (failed) throw std::runtime_error("a band of a kept layer was not drawn");
                ++bandedParts;
                return then != nullptr;
            }
            // Drawn directly this time, and for the next few large parts: what refused to be
            // listed is likely drawn again.
            unlistedParts = partsDrawnAfterRefusal;
        }
    }
    clearSpan(image, d);
    drawOn(from, onto, d, e, draw);
    return false;
}

bool KeptLayer::paint(const std::shared_ptr<IDrawContext>& context, const Rectangle& area, const Draw& draw) {
    if (!context) return false;
    CairoDrawContext* cairo = CairoDrawContext::innermost(context.get());
    cairo_t* cr = cairo ? cairo->getCairoContext() : nullptr;
    if (!cr || !cairo->paintsAreSolidColours() || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
        cairo_has_current_point(cr))
        return false;
    double offsetX = 0, offsetY = 0, translateX = 0, translateY = 0;
    if (!translatedOntoImage(cr, offsetX, offsetY, translateX, translateY)) return false;
    // The layer's pixels are the target's whole pixels that the area touches.
    const double dx = translateX + offsetX, dy = translateY + offsetY;
    const double left = std::floor(area.x + dx), top = std::floor(area.y + dy);
    const double right = std::ceil(area.x + area.width + dx), bottom = std::ceil(area.y + area.height + dy);
    if (!isWholePixel(left) || !isWholePixel(top) || !isWholePixel(right) || !isWholePixel(bottom) || !(right > left) ||
        !(bottom > top) || (right - left) * (bottom - top) > maxPixels || !clipOfWholePixels(cr, dx, dy))
        return false;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    const double x = left - dx, y = top - dy;
    const KeptDrawing::Start now = KeptDrawing::Start::of(*context, cr);
    if (!pixels || width != w || height != h || !(cornerX == x) || !(cornerY == y) || !now.same(start)) {
        if (!pixels || width != w || height != h) {
            pixels.reset();
            scratch.reset();
            pixels = layerImage(w, h);
            if (!pixels) return false;
            width = w;
            height = h;
        }
        cornerX = x;
        cornerY = y;
        start = now;
        invalidateAll();
    }

    PixelSpan d;
    {
        // Taken before the drawing: whatever changes while it draws is drawn at the next paint.
        // Changes beyond the area are not kept: the area cannot move without everything drawn again.
        std::lock_guard<std::mutex> guard(mutex);
        d = PixelSpan::meet(onLayer(changed.rectangle()), PixelSpan{0, 0, width, height});
        changed = PixelSpan{};
    }
    // Where the target's pixels can be written, the bands that draw the whole layer composite it.
    Composite onTarget;
    const Composite* then = nullptr;
    cairo_surface_t* target = cairo_get_target(cr);
    if (!d.empty() && cairo_get_group_target(cr) == target &&
        cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
        if (clips && clips->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < clips->num_rectangles; ++i) {
                const cairo_rectangle_t& c = clips->rectangles[i];
                onTarget.clip.push_back(PixelSpan{static_cast<int>(c.x + dx), static_cast<int>(c.y + dy),
                                                  static_cast<int>(c.x + dx + c.width),
                                                  static_cast<int>(c.y + dy + c.height)});
            }
            cairo_surface_flush(target);
            onTarget.target = {cairo_image_surface_get_data(target), cairo_image_surface_get_width(target),
                               cairo_image_surface_get_height(target), cairo_image_surface_get_stride(target)};
            onTarget.format = cairo_image_surface_get_format(target);
            onTarget.left = static_cast<int>(left);
            onTarget.top = static_cast<int>(top);
            if (onTarget.target.data) then = &onTarget;
        }
        if (clips) cairo_rectangle_list_destroy(clips);
    }
    if (!d.empty() && redrawPart(*cairo, d, draw, then)) {
        cairo_surface_mark_dirty(target);
        return true;
    }

    cairo_save(cr);
    cairo_set_source_surface(cr, cairoPixelsOf(pixels), cornerX, cornerY);
    cairo_new_path(cr);
    cairo_rectangle(cr, cornerX, cornerY, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

}  // namespace tarsel::glint
