#include "tarsel/glint/KeptPicture.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ImageTarget.h"

namespace tarsel::glint {

namespace {

/// Where the area's origin lies on the target's pixels, where it is a whole pixel and nothing
/// else keeps a copy from giving the pixels of drawing directly.
bool wholePixelOrigin(cairo_t* cr, double width, double height, int& originX, int& originY) {
    if (cairo_has_current_point(cr)) return false;
    double offsetX = 0, offsetY = 0, translateX = 0, translateY = 0;
    if (!translatedOntoImage(cr, offsetX, offsetY, translateX, translateY)) return false;
    const double x = translateX + offsetX, y = translateY + offsetY;
    if (!isWholePixel(x) || !isWholePixel(y) || !isWholePixel(width) || !isWholePixel(height) || !(width > 0) ||
        !(height > 0))
        return false;
    originX = static_cast<int>(x);
    originY = static_cast<int>(y);
    return true;
}

}  // namespace

KeptPicture::KeptPicture() = default;

KeptPicture::~KeptPicture() = default;

void KeptPicture::invalidate(const Rectangle& r) {
    // The whole pixels the rectangle touches; whatever lies beyond the area is cut at the paint.
    const Span s = Span::touchedBy(r);
    if (s.empty()) return;
    std::lock_guard<std::mutex> guard(mutex);
    changed = Span::join(changed, s);
    reported = Span::join(reported, s);
}

void KeptPicture::invalidateAll() {
    std::lock_guard<std::mutex> guard(mutex);
    changed = reported = Span::everything();
}

void KeptPicture::changeAll() {
    std::lock_guard<std::mutex> guard(mutex);
    changed = Span::everything();
}

void KeptPicture::clear() {
    changeAll();
    over.reset();
    under.reset();
    width = height = 0;
}

std::size_t KeptPicture::bytes() const {
    return over ? 2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
}

KeptPicture::Span KeptPicture::changedWithin(const Span& r, const unsigned char* target, int stride, int originX,
                                             int originY) {
    Span c;
    {
        std::lock_guard<std::mutex> guard(mutex);
        c = Span::meet(changed, r);
    }
    // Rows whose pixels underneath are not those the picture was drawn over.
    cairo_surface_t* below = cairoPixelsOf(under);
    const unsigned char* kept = cairo_image_surface_get_data(below);
    const int keptStride = cairo_image_surface_get_stride(below);
    const std::size_t rowBytes = static_cast<std::size_t>(r.x1 - r.x0) * 4;
    int first = -1, last = -1;
    underDiffers.assign(static_cast<std::size_t>(r.y1 - r.y0), 0);
    for (int y = r.y0; y < r.y1; ++y) {
        const unsigned char* now = target + static_cast<std::ptrdiff_t>(y + originY) * stride +
                                   static_cast<std::ptrdiff_t>(r.x0 + originX) * 4;
        const unsigned char* then =
            kept + static_cast<std::ptrdiff_t>(y) * keptStride + static_cast<std::ptrdiff_t>(r.x0) * 4;
        if (std::memcmp(now, then, rowBytes) != 0) {
            underDiffers[static_cast<std::size_t>(y - r.y0)] = 1;
            if (first < 0) first = y;
            last = y;
        }
    }
    if (first >= 0) c = Span::join(c, Span{r.x0, first, r.x1, last + 1});
    return c;
}

void KeptPicture::paintSpan(const std::shared_ptr<IDrawContext>& context, const Span& r, const Span& onTarget,
                            const Draw& draw, unsigned char* target, int stride, int originX, int originY, bool keep) {
    cairo_surface_flush(cairo_get_target(CairoDrawContext::innermost(context.get())->getCairoContext()));
    if (!keep) {
        // All of it is drawn again, and nothing kept: the pixels underneath need no comparison.
        std::lock_guard<std::mutex> guard(mutex);
        keep = !Span::meet(changed, r).holds(r);
    }
    const Span d = keep ? changedWithin(r, target, stride, originX, originY) : r;
    cairo_surface_t* above = cairoPixelsOf(over);
    cairo_surface_t* below = cairoPixelsOf(under);
    // Copies the rows of a span from the target into one of the images, only those that differ
    // there: a whole redraw that changed nothing writes nothing. `differs`, where given, tells per
    // row from the span's clip rectangle's top which rows differ; else each row is compared.
    const auto copyOut = [&](cairo_surface_t* into, const Span& s, const unsigned char* differs) {
        unsigned char* data = cairo_image_surface_get_data(into);
        const int intoStride = cairo_image_surface_get_stride(into);
        const std::size_t rowBytes = static_cast<std::size_t>(s.x1 - s.x0) * 4;
        for (int y = s.y0; y < s.y1; ++y) {
            unsigned char* kept =
                data + static_cast<std::ptrdiff_t>(y) * intoStride + static_cast<std::ptrdiff_t>(s.x0) * 4;
            const unsigned char* now = target + static_cast<std::ptrdiff_t>(y + originY) * stride +
                                       static_cast<std::ptrdiff_t>(s.x0 + originX) * 4;
            const bool copy = differs ? differs[y - r.y0] != 0 : std::memcmp(kept, now, rowBytes) != 0;
            if (copy) std::memcpy(kept, now, rowBytes);
        }
        cairo_surface_mark_dirty_rectangle(into, s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
    };
    if (!d.empty()) {
        // Drawn under a clip that holds whole everything drawn over the changed area, the area comes
        // out as in a whole paint and is kept; where the paint's clip cannot hold that much, it is
        // drawn as a partial repaint is and stays changed.
        Span e = d;
        if (around) {
            const Rectangle grown = around(Rectangle(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0));
            const Span g = Span::touchedBy(grown);
            e = Span::join(d, Span::meet(g, onTarget));
        }
        const bool kept = keep && r.x0 <= e.x0 && r.y0 <= e.y0 && e.x1 <= r.x1 && e.y1 <= r.y1;
        if (kept) {
            // The rows underneath that the comparison found the same hold those pixels already.
            copyOut(below, d, underDiffers.data());
            // Done before the drawing: whatever changes while it draws is drawn at the next paint.
            // Only what lies on the target can be drawn; beyond it nothing is kept.
            std::lock_guard<std::mutex> guard(mutex);
            const Span left = Span::meet(changed, onTarget);
            if (left.empty() || (d.x0 <= left.x0 && d.y0 <= left.y0 && left.x1 <= d.x1 && left.y1 <= d.y1))
                changed = Span{};
        } else {
            e = d;
        }
        context->save();
        try {
            context->clip(Rectangle(e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0));
            draw(context, Rectangle(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0));
        } catch (...) {
            context->restore();
            invalidate(Rectangle(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0));
            throw;
        }
        context->restore();
        drawn += static_cast<std::uint64_t>(d.x1 - d.x0) * static_cast<std::uint64_t>(d.y1 - d.y0);
        if (kept) {
            CairoDrawContext* cairo = CairoDrawContext::innermost(context.get());
            cairo_surface_flush(cairo_get_target(cairo->getCairoContext()));
            copyOut(above, d, nullptr);
        }
    }
    // The rest of the span from the picture: up to four bands around what was drawn.
    std::vector<Span> bands;
    if (d.empty()) {
        bands.push_back(r);
    } else {
        bands.push_back({r.x0, r.y0, r.x1, d.y0});
        bands.push_back({r.x0, d.y1, r.x1, r.y1});
        bands.push_back({r.x0, d.y0, d.x0, d.y1});
        bands.push_back({d.x1, d.y0, r.x1, d.y1});
    }
    cairo_t* cr = CairoDrawContext::innermost(context.get())->getCairoContext();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, above, 0, 0);
    bool any = false;
    for (const Span& band : bands) {
        if (band.empty()) continue;
        cairo_rectangle(cr, band.x0, band.y0, band.x1 - band.x0, band.y1 - band.y0);
        copied += static_cast<std::uint64_t>(band.x1 - band.x0) * static_cast<std::uint64_t>(band.y1 - band.y0);
        any = true;
    }
    if (any) cairo_fill(cr);
    cairo_new_path(cr);
    cairo_restore(cr);
}

bool KeptPicture::paint(const std::shared_ptr<IDrawContext>& context, double areaWidth, double areaHeight,
                        const Draw& draw) {
    if (!context) return false;
    CairoDrawContext* cairo = CairoDrawContext::innermost(context.get());
    cairo_t* cr = cairo ? cairo->getCairoContext() : nullptr;
    int originX = 0, originY = 0;
    if (!cr || !wholePixelOrigin(cr, areaWidth, areaHeight, originX, originY)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    const int targetWidth = cairo_image_surface_get_width(target),
              targetHeight = cairo_image_surface_get_height(target);
    const int w = static_cast<int>(areaWidth), h = static_cast<int>(areaHeight);

    // The clip as rectangles of whole pixels, within the area and the target.
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    if (!clips) return false;
    std::vector<Span> spans;
    bool whole = clips->status == CAIRO_STATUS_SUCCESS;
    const Span area =
        Span::meet(Span{0, 0, w, h}, Span{-originX, -originY, targetWidth - originX, targetHeight - originY});
    for (int i = 0; whole && i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& c = clips->rectangles[i];
        if (!isWholePixel(c.x) || !isWholePixel(c.y) || !isWholePixel(c.width) || !isWholePixel(c.height)) {
            whole = false;
            break;
        }
        const Span s = Span::meet(area, Span{static_cast<int>(c.x), static_cast<int>(c.y),
                                             static_cast<int>(c.x + c.width), static_cast<int>(c.y + c.height)});
        if (!s.empty()) spans.push_back(s);
    }
    cairo_rectangle_list_destroy(clips);
    if (!whole) return false;

    const KeptDrawing::Start now = KeptDrawing::Start::of(*context, cr);
    if (!over || width != w || height != h || !now.same(start)) {
        if (!over || width != w || height != h) {
            IGlintFactory& factory = CairoGlintFactory::getInstance();
            over.reset();
            under.reset();
            over = factory.createImageSurface(w, h);
            under = factory.createImageSurface(w, h);
            if (!cairoPixelsOf(over) || !cairoPixelsOf(under)) {
                over.reset();
                under.reset();
                return false;
            }
            width = w;
            height = h;
        }
        start = now;
        changeAll();
    }
    cairo_surface_flush(target);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (!pixels) return false;
    // A picture reported changed all over paint after paint (a scroll, a resize) would be thrown
    // away as soon as it is kept: from the second such paint on it is drawn without being kept,
    // and the first paint without such a report keeps it again.
    Span reportedNow;
    {
        std::lock_guard<std::mutex> guard(mutex);
        reportedNow = reported;
        reported = Span{};
    }
    const bool wholeReported = reportedNow.holds(area);
    const bool keep = !(wholeReported && wholeReportedBefore);
    wholeReportedBefore = wholeReported;
    for (const Span& s : spans) paintSpan(context, s, area, draw, pixels, stride, originX, originY, keep);
    return true;
}

}  // namespace tarsel::glint
