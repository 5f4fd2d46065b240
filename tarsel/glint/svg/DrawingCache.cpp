#include "tarsel/glint/svg/DrawingCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/DrawList.h"
#include "tarsel/glint/ImageRuns.h"
#include "tarsel/glint/ImageTarget.h"
#include "tarsel/glint/KeptLayer.h"

namespace tarsel::glint::svg {

// Named, not anonymous: the folder is compiled as one unit.
namespace drawingCache {

/// A whole number a pixel index can hold.
bool wholePixel(double v) { return std::isfinite(v) && std::abs(v) < 1.0e7 && v == std::floor(v); }

unsigned long fontOptionsHash(cairo_t* cr, cairo_surface_t* surface, bool ofSurface) {
    const std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
        cairo_font_options_create(), cairo_font_options_destroy);
    if (ofSurface)
        cairo_surface_get_font_options(surface, options.get());
    else
        cairo_get_font_options(cr, options.get());
    return cairo_font_options_hash(options.get());
}

struct ClipList {
    explicit ClipList(cairo_t* cr) : list(cairo_copy_clip_rectangle_list(cr)) {}
    ~ClipList() { cairo_rectangle_list_destroy(list); }
    ClipList(const ClipList&) = delete;
    ClipList& operator=(const ClipList&) = delete;
    cairo_rectangle_list_t* list;
};

/// Cairo's own save and restore around raw cairo calls: the context's paints stay as they are.
struct CairoSave {
    explicit CairoSave(cairo_t* c) : cr(c) { cairo_save(cr); }
    ~CairoSave() { cairo_restore(cr); }
    CairoSave(const CairoSave&) = delete;
    CairoSave& operator=(const CairoSave&) = delete;
    cairo_t* cr;
};

}  // namespace drawingCache

bool DrawingCache::Key::operator==(const Key& o) const {
    return stamp == o.stamp && x == o.x && y == o.y && phaseX == o.phaseX && phaseY == o.phaseY && width == o.width &&
           height == o.height && format == o.format && fill == o.fill && stroke == o.stroke && filled == o.filled &&
           stroked == o.stroked && lineWidth == o.lineWidth && miterLimit == o.miterLimit && tolerance == o.tolerance &&
           dashOffset == o.dashOffset && lineCap == o.lineCap && lineJoin == o.lineJoin && fillRule == o.fillRule &&
           antialias == o.antialias && op == o.op && dashes == o.dashes && font == o.font &&
           fontOptions == o.fontOptions && surfaceFontOptions == o.surfaceFontOptions;
}

DrawingCache::~DrawingCache() = default;

void DrawingCache::clear() {
    complete = false;
    stampSeen = false;
    changedBefore = false;
    underneath.clear();
    drawn.clear();
    layerValid = false;
    layer.reset();
    layerPixels = nullptr;
    inked.reset();
    ink = Box{0, 0, 0, 0};
    inkRuns.reset();
}

void DrawingCache::inkLayer() {
    inked.reset();
    ink = Box{0, 0, 0, 0};
    inkRuns.reset();
    cairo_surface_t* pixels = layerPixels;
    const unsigned char* data = pixels != nullptr ? cairo_image_surface_get_data(pixels) : nullptr;
    if (data == nullptr) {
        ink = Box{0, 0, layerWidth, layerHeight};  // nothing known: all of it
        return;
    }
    const int stride = cairo_image_surface_get_stride(pixels);
    long left = layerWidth, right = -1, top = -1, bottom = -1;
    for (long y = 0; y < layerHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        long first = 0;
        while (first < layerWidth && row[first] == 0) ++first;
        if (first == layerWidth) continue;
        long last = layerWidth - 1;
        while (row[last] == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return;  // nothing drawn: nothing to composite
    ink = Box{left, top, right - left + 1, bottom - top + 1};
    // A new object: a list for bands may still composite through the old runs.
    inkRuns = std::make_shared<const ImageRuns>(ImageRuns::of(pixels));
    if (ink.width == layerWidth && ink.height == layerHeight) return;
    inked = std::shared_ptr<void>(
        cairo_surface_create_for_rectangle(pixels, static_cast<double>(ink.x), static_cast<double>(ink.y),
                                           static_cast<double>(ink.width), static_cast<double>(ink.height)),
        [](void* made) { cairo_surface_destroy(static_cast<cairo_surface_t*>(made)); });
    if (cairo_surface_status(static_cast<cairo_surface_t*>(inked.get())) != CAIRO_STATUS_SUCCESS) {
        inked.reset();
        ink = Box{0, 0, layerWidth, layerHeight};
    }
}

void DrawingCache::copyBox(const Box& box, unsigned char* surface, int stride, std::vector<std::uint32_t>& buffer,
                           bool intoSurface) const {
    const std::size_t bytes = static_cast<std::size_t>(box.width) * sizeof(std::uint32_t);
    for (long row = box.y; row < box.y + box.height; ++row) {
        unsigned char* pixels = surface + row * stride + box.x * static_cast<long>(sizeof(std::uint32_t));
        std::uint32_t* kept = buffer.data() + (row - key.y) * key.width + (box.x - key.x);
        if (intoSurface)
            std::memcpy(pixels, kept, bytes);
        else
            std::memcpy(kept, pixels, bytes);
    }
}

bool DrawingCache::sameUnderneath(const std::vector<Box>& boxes, const unsigned char* surface, int stride) const {
    for (const Box& box : boxes) {
        const std::size_t bytes = static_cast<std::size_t>(box.width) * sizeof(std::uint32_t);
        for (long row = box.y; row < box.y + box.height; ++row) {
            const unsigned char* pixels = surface + row * stride + box.x * static_cast<long>(sizeof(std::uint32_t));
            const std::uint32_t* kept = underneath.data() + (row - key.y) * key.width + (box.x - key.x);
            if (std::memcmp(pixels, kept, bytes) != 0) return false;
        }
    }
    return true;
}

void DrawingCache::paint(const std::shared_ptr<IDrawContext>& context, const Dimension& size,
                         const std::function<Stamp()>& stamp, const Draw& draw) {
    CairoDrawContext* inner = CairoDrawContext::innermost(context.get());
    cairo_t* cr = inner != nullptr ? inner->getCairoContext() : nullptr;
    cairo_surface_t* target = cr != nullptr ? cairo_get_group_target(cr) : nullptr;
    const bool usable = target != nullptr && cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
    const bool imageTarget = usable && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
    // A drawing recorded to be replayed onto 32-bit images (a layer drawn in bands) composites
    // there as on such an image; its pixels cannot be read back, so only the layer way keeps.
    const bool replayed = usable && !imageTarget && replayedOntoImages(target);
    const cairo_format_t format = imageTarget ? cairo_image_surface_get_format(target)
                                  : replayed  ? CAIRO_FORMAT_ARGB32
                                              : CAIRO_FORMAT_INVALID;
    double scaleX = 0.0, scaleY = 0.0, offsetX = 0.0, offsetY = 0.0;
    cairo_matrix_t m{};
    if (imageTarget || replayed) {
        cairo_surface_get_device_scale(target, &scaleX, &scaleY);
        cairo_surface_get_device_offset(target, &offsetX, &offsetY);
        cairo_get_matrix(cr, &m);
    }
    const double width = std::ceil(size.width), height = std::ceil(size.height);
    const double deviceX = m.x0 + offsetX, deviceY = m.y0 + offsetY;
    if (!(imageTarget || replayed) || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) ||
        scaleX != 1.0 || scaleY != 1.0 || m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 ||
        !std::isfinite(deviceX) || !std::isfinite(deviceY) || std::abs(deviceX) > 1.0e7 || std::abs(deviceY) > 1.0e7 ||
        !(width > 0.0) || !(height > 0.0) || width * height > static_cast<double>(MAX_PIXELS)) {
        ++drawCount;
        draw(context);
        return;
    }

    Key now;
    now.width = static_cast<int>(width);
    now.height = static_cast<int>(height);
    now.format = static_cast<int>(format);
    now.fill = context->getFillColor();
    now.stroke = context->getStrokeColor();
    now.filled = context->isFilled();
    now.stroked = context->isStroked();
    now.font = context->getCurrentFont();
    now.lineWidth = cairo_get_line_width(cr);
    now.miterLimit = cairo_get_miter_limit(cr);
    now.tolerance = cairo_get_tolerance(cr);
    now.lineCap = static_cast<int>(cairo_get_line_cap(cr));
    now.lineJoin = static_cast<int>(cairo_get_line_join(cr));
    now.fillRule = static_cast<int>(cairo_get_fill_rule(cr));
    now.antialias = static_cast<int>(cairo_get_antialias(cr));
    now.op = static_cast<int>(cairo_get_operator(cr));
    now.dashes.resize(static_cast<std::size_t>(cairo_get_dash_count(cr)));
    cairo_get_dash(cr, now.dashes.data(), &now.dashOffset);
    now.fontOptions = drawingCache::fontOptionsHash(cr, target, false);
    now.surfaceFontOptions = drawingCache::fontOptionsHash(cr, target, true);
    now.stamp = stamp();

    // A kept layer's part may be drawn in bands or on one thread: there the cache keeps as on the
    // bands' list, where pixels cannot be read back, so that both give the same bytes.
    if (imageTarget && !KeptLayer::holdsLayerPixels(target) && drawingCache::wholePixel(deviceX) &&
        drawingCache::wholePixel(deviceY) && paintKept(context, now, offsetX, offsetY, stamp, draw))
        return;
    if (paintLayer(context, std::move(now), deviceX, deviceY, stamp, draw)) return;
    ++drawCount;
    draw(context);
}

bool DrawingCache::paintKept(const std::shared_ptr<IDrawContext>& context, Key now, double offsetX, double offsetY,
                             const std::function<Stamp()>& stamp, const Draw& draw) {
    cairo_t* cr = CairoDrawContext::innermost(context.get())->getCairoContext();
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    now.x = static_cast<long>(m.x0 + offsetX);
    now.y = static_cast<long>(m.y0 + offsetY);

    // The clip as whole pixels of the surface, each inside the area of the drawing.
    std::vector<Box> boxes;
    long clipped = 0;
    {
        const drawingCache::ClipList clip(cr);
        if (clip.list == nullptr || clip.list->status != CAIRO_STATUS_SUCCESS) return false;
        for (int i = 0; i < clip.list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip.list->rectangles[i];
            if (!drawingCache::wholePixel(r.x) || !drawingCache::wholePixel(r.y) ||
                !drawingCache::wholePixel(r.width) || !drawingCache::wholePixel(r.height))
                return false;
            if (r.x < 0.0 || r.y < 0.0 || r.x + r.width > now.width || r.y + r.height > now.height) return false;
            if (r.width <= 0.0 || r.height <= 0.0) continue;
            boxes.push_back(Box{now.x + static_cast<long>(r.x), now.y + static_cast<long>(r.y),
                                static_cast<long>(r.width), static_cast<long>(r.height)});
            clipped += static_cast<long>(r.width) * static_cast<long>(r.height);
        }
    }
    const long surfaceWidth = cairo_image_surface_get_width(target);
    const long surfaceHeight = cairo_image_surface_get_height(target);
    for (const Box& box : boxes) {
        // The list is the clip within the surface already; a box beyond it is nothing we know.
        if (box.x < 0 || box.y < 0 || box.x + box.width > surfaceWidth || box.y + box.height > surfaceHeight)
            return false;
    }
    // The part of the area on the surface: what a draw must let through to be kept.
    const long shownWidth = std::min<long>(now.x + now.width, surfaceWidth) - std::max<long>(now.x, 0);
    const long shownHeight = std::min<long>(now.y + now.height, surfaceHeight) - std::max<long>(now.y, 0);
    const bool whole = shownWidth > 0 && shownHeight > 0 && clipped == shownWidth * shownHeight;
    // A drawing that changes paint after paint (a knob turned by a drag, a meter) would be kept
    // only to be thrown away at the next paint, two copies of all its pixels each time: from the
    // second change in a row on it is drawn without being kept, and the first paint that finds it
    // unchanged keeps it again.
    const bool changedNow = stampSeen && now.stamp != lastStamp;
    const bool keep = !(changedNow && changedBefore);
    stampSeen = true;
    lastStamp = now.stamp;
    changedBefore = changedNow;

    if (complete && now == key) {
        cairo_surface_flush(target);
        unsigned char* pixels = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        if (pixels != nullptr && sameUnderneath(boxes, pixels, stride)) {
            for (const Box& box : boxes) {
                copyBox(box, pixels, stride, drawn, true);
                cairo_surface_mark_dirty_rectangle(target, static_cast<int>(box.x - static_cast<long>(offsetX)),
                                                   static_cast<int>(box.y - static_cast<long>(offsetY)),
                                                   static_cast<int>(box.width), static_cast<int>(box.height));
            }
            ++copyCount;
            return true;
        }
    }

    ++drawCount;
    if (!whole) {
        // Kept pixels stay right while the key is unchanged: only the part drawn now differed.
        if (!(now == key)) complete = false;
        draw(context);
        return true;
    }
    complete = false;
    key = now;
    if (!keep) {
        draw(context);
        return true;
    }
    const std::size_t area = static_cast<std::size_t>(now.width) * static_cast<std::size_t>(now.height);
    underneath.assign(area, 0);
    drawn.assign(area, 0);
    cairo_surface_flush(target);
    unsigned char* before = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (before == nullptr) {
        draw(context);
        return true;
    }
    for (const Box& box : boxes) copyBox(box, before, stride, underneath, false);
    draw(context);
    if (stamp() != now.stamp) return true;  // changed while drawing: what was drawn may be part old, part new
    cairo_surface_flush(target);
    unsigned char* after = cairo_image_surface_get_data(target);
    if (after != before || cairo_image_surface_get_stride(target) != stride) return true;
    for (const Box& box : boxes) copyBox(box, after, stride, drawn, false);
    complete = true;
    return true;
}

bool DrawingCache::paintLayer(const std::shared_ptr<IDrawContext>& context, Key now, double deviceX, double deviceY,
                              const std::function<Stamp()>& stamp, const Draw& draw) {
    cairo_t* cr = CairoDrawContext::innermost(context.get())->getCairoContext();
    // Compositing one layer is the operator's own only for OVER.
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    const double pixelX = std::floor(deviceX), pixelY = std::floor(deviceY);
    now.phaseX = deviceX - pixelX;
    now.phaseY = deviceY - pixelY;
    const int layerW = static_cast<int>(std::ceil(now.phaseX + now.width));
    const int layerH = static_cast<int>(std::ceil(now.phaseY + now.height));
    // The clip must lie inside the layer: nothing is drawn where the layer has no pixels.
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (x1 + deviceX < pixelX || y1 + deviceY < pixelY || x2 + deviceX > pixelX + layerW ||
        y2 + deviceY > pixelY + layerH)
        return false;
    if (x2 <= x1 || y2 <= y1) {
        ++drawCount;
        draw(context);
        return true;
    }

    if (!(layer && layerValid && now == layerKey)) {
        ++drawCount;
        layerValid = false;
        inked.reset();
        inkRuns.reset();
        // A new image surface is transparent already. A list for bands may hold the layer still
        // (its bands read it as they replay it): then it is drawn on a surface of its own.
        bool cleared = false;
        if (!layer || layerWidth != layerW || layerHeight != layerH || layer.use_count() > 1) {
            layer = CairoGlintFactory::getInstance().createImageSurface(layerW, layerH);
            layerWidth = layerW;
            layerHeight = layerH;
            cleared = true;
        }
        auto* surface = dynamic_cast<CairoSurface*>(layer.get());
        if (surface == nullptr || surface->getCairoSurface() == nullptr) {
            layer.reset();
            layerPixels = nullptr;
            draw(context);
            return true;
        }
        layerPixels = surface->getCairoSurface();
        const std::shared_ptr<IDrawContext> onLayer = CairoGlintFactory::getInstance().createContext(layer);
        cairo_t* lcr = CairoDrawContext::innermost(onLayer.get())->getCairoContext();
        if (!cleared) {
            const drawingCache::CairoSave saved(lcr);
            cairo_set_operator(lcr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(lcr);
        }
        // The context's state, as the drawing would find it on the context itself.
        context->clone(onLayer);
        onLayer->resetClip();
        cairo_set_antialias(lcr, cairo_get_antialias(cr));
        cairo_set_tolerance(lcr, cairo_get_tolerance(cr));
        {
            const std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
                cairo_font_options_create(), cairo_font_options_destroy);
            cairo_get_font_options(cr, options.get());
            cairo_set_font_options(lcr, options.get());
        }
        onLayer->translate(Point2D(now.phaseX, now.phaseY));
        draw(onLayer);
        cairo_surface_flush(surface->getCairoSurface());
        inkLayer();
        layerKey = now;
        layerValid = stamp() == now.stamp;
    } else {
        ++copyCount;
    }
    if (ink.width <= 0 || ink.height <= 0) return true;
    const drawingCache::CairoSave saved(cr);
    CairoDrawContext& on = *CairoDrawContext::innermost(context.get());
    if (DrawList* list = on.listing()) {
        listComposite(on, *list, static_cast<long>(pixelX), static_cast<long>(pixelY), deviceX, deviceY);
        return true;
    }
    if (compositeRuns(cr, static_cast<long>(pixelX), static_cast<long>(pixelY), deviceX, deviceY)) return true;
    cairo_surface_t* source = inked ? static_cast<cairo_surface_t*>(inked.get()) : layerPixels;
    const double sourceX = inked ? static_cast<double>(ink.x) : 0.0, sourceY = inked ? static_cast<double>(ink.y) : 0.0;
    cairo_set_source_surface(cr, source, pixelX - deviceX + sourceX, pixelY - deviceY + sourceY);
    cairo_paint(cr);
    return true;
}

bool DrawingCache::inkLetThrough(cairo_t* cr, long pixelX, long pixelY, double deviceX, double deviceY) const {
    // Outside the ink the layer is transparent and leaves every pixel as it was, so narrowing the
    // clip to the ink's whole pixels changes nothing the layer paints. Where that leaves exactly
    // the ink's box, the clip lets all of it through: no pixel of it is covered in part.
    const long left = pixelX + ink.x, top = pixelY + ink.y;
    cairo_new_path(cr);
    cairo_rectangle(cr, static_cast<double>(left) - deviceX, static_cast<double>(top) - deviceY,
                    static_cast<double>(ink.width), static_cast<double>(ink.height));
    cairo_clip(cr);
    const drawingCache::ClipList clip(cr);
    if (clip.list == nullptr || clip.list->status != CAIRO_STATUS_SUCCESS || clip.list->num_rectangles != 1)
        return false;
    const cairo_rectangle_t& r = clip.list->rectangles[0];
    const auto at = [](double v, long pixel) { return std::abs(v - static_cast<double>(pixel)) < 1.0e-6; };
    return at(r.x + deviceX, left) && at(r.y + deviceY, top) && at(r.width, ink.width) && at(r.height, ink.height);
}

bool DrawingCache::compositeRuns(cairo_t* cr, long pixelX, long pixelY, double deviceX, double deviceY) {
    // The path is no part of the saved state: a caller's path in progress stays untouched.
    if (!inkRuns || inkRuns->empty() || cairo_has_current_point(cr)) return false;
    // The layers of a whole redraw's hundreds of skins are far apart in memory: the ink's rows are
    // asked for first, so that they come in while the clip is looked at.
    if (const unsigned char* data = layerPixels ? cairo_image_surface_get_data(layerPixels) : nullptr) {
        const long stride = cairo_image_surface_get_stride(layerPixels);
        for (long y = ink.y; y < ink.y + ink.height; ++y) {
            const unsigned char* row = data + y * stride + ink.x * 4;
            for (long x = 0; x < ink.width * 4; x += 64) __builtin_prefetch(row + x);
            __builtin_prefetch(row + ink.width * 4 - 1);
        }
    }
    if (!inkLetThrough(cr, pixelX, pixelY, deviceX, deviceY)) return false;
    // The runs' arithmetic is the image compositor's own for OVER: the same bytes as cairo_paint.
    if (!inkRuns->compositeOnto(layerPixels, cairo_get_group_target(cr), static_cast<int>(pixelX),
                                static_cast<int>(pixelY)))
        return false;
    ++runCount;
    return true;
}

void DrawingCache::listComposite(CairoDrawContext& on, DrawList& list, long pixelX, long pixelY, double deviceX,
                                 double deviceY) {
    cairo_t* cr = on.getCairoContext();
    // The clip is narrowed through the context below, which takes the current path.
    if (cairo_has_current_point(cr)) {
        list.refuse();
        return;
    }
    bool through = false;
    {
        const drawingCache::CairoSave check(cr);
        through = inkRuns && !inkRuns->empty() && inkLetThrough(cr, pixelX, pixelY, deviceX, deviceY);
    }
    // Each band composites the runs on its rows as the image compositor would.
    if (through) {
        list.composite(layer, inkRuns, static_cast<int>(pixelX), static_cast<int>(pixelY));
        ++runCount;
        return;
    }
    // Else the layer is painted under the clip narrowed to the ink, as on an image: the list keeps
    // the clip and the paint, at the layer's whole pixel.
    on.save();
    try {
        cairo_new_path(cr);
        cairo_rectangle(cr, static_cast<double>(pixelX + ink.x) - deviceX,
                        static_cast<double>(pixelY + ink.y) - deviceY, static_cast<double>(ink.width),
                        static_cast<double>(ink.height));
        on.clip();
        cairo_identity_matrix(cr);
        cairo_translate(cr, static_cast<double>(pixelX), static_cast<double>(pixelY));
        on.drawSurface(layer, 1.0);
    } catch (...) {
        on.restore();
        throw;
    }
    on.restore();
}

}  // namespace tarsel::glint::svg
