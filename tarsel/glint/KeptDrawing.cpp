#include "tarsel/glint/KeptDrawing.h"

#include <cairo.h>

#include <cmath>
#include <mutex>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ImageRuns.h"
#include "tarsel/glint/ImageTarget.h"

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

/// Whether the clip is made of rectangles of whole pixels of the device: a kept image composited
/// under it gives, in each pixel it lets through, the pixel of compositing it whole.
bool clippedToWholePixels(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (!list) return false;
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    const auto isWhole = [](double v) { return std::isfinite(v) && std::fabs(v - std::round(v)) < 1.0e-9; };
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        double x1 = r.x, y1 = r.y, x2 = r.x + r.width, y2 = r.y + r.height;
        cairo_user_to_device(cr, &x1, &y1);
        cairo_user_to_device(cr, &x2, &y2);
        whole = isWhole(x1) && isWhole(y1) && isWhole(x2) && isWhole(y2);
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

/// Where the area's origin lands on the target, in whole pixels and the fraction of one, and the
/// image's size; false where a kept image would not give the pixels of drawing directly. A clip
/// of whole pixels that cuts the area (a repaint of part of the component) sets `cut`: a kept
/// image may be composited under it, but none is made there.
bool place(cairo_t* cr, double width, double height, Placement& at, double& phaseX, double& phaseY, int& w, int& h,
           bool& cut) {
    cut = false;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_has_current_point(cr)) return false;
    double offsetX = 0, offsetY = 0, translateX = 0, translateY = 0;
    if (!translatedOntoImage(cr, offsetX, offsetY, translateX, translateY, true) || offsetX != std::floor(offsetX) ||
        offsetY != std::floor(offsetY))
        return false;
    if (!(width > 0.0 && height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) return false;
    const double x = translateX + offsetX, y = translateY + offsetY;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    at.left = std::floor(x);
    at.top = std::floor(y);
    const double right = std::ceil(x + width), bottom = std::ceil(y + height);
    if (!clippedToTheArea(cr, width, height, at.left - offsetX, at.top - offsetY, right - offsetX, bottom - offsetY)) {
        if (!clippedToWholePixels(cr)) return false;
        cut = true;
    }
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

/// Whole pixels onto whole pixels, copied without resampling: through the image's runs straight
/// onto the target's pixels where the context draws on them, else by cairo. The image holds the
/// area's clip already: under the target's clip as well, its edge pixels would be cut twice.
void copyImageOnto(cairo_t* cr, const std::shared_ptr<ISurface>& image, const std::shared_ptr<const ImageRuns>& runs,
                   const Placement& at) {
    auto* surface = dynamic_cast<CairoSurface*>(image.get());
    cairo_surface_t* pixels = surface ? surface->getCairoSurface() : nullptr;
    if (!pixels) return;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) == target) {
        // Listed, the image is composited as onto the image the list is replayed onto.
        if (DrawList* list = DrawList::listingOnto(target)) {
            list->composite(image, runs, static_cast<int>(at.deviceX), static_cast<int>(at.deviceY));
            return;
        }
        if (runs && runs->compositeOnto(pixels, target, static_cast<int>(at.left), static_cast<int>(at.top))) return;
    }
    // The image is not flushed: it is drawn once, and a flush would cut it from the snapshot
    // that a recording of its paint keeps, which cairo then copies.
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, pixels, at.deviceX, at.deviceY);
    cairo_paint(cr);
    cairo_restore(cr);
}

/// The image composited by cairo under the target's clip, which is of whole pixels: each pixel it
/// lets through gets what compositing the image whole gives it.
void compositeUnderClip(cairo_t* cr, const std::shared_ptr<ISurface>& image, const Placement& at) {
    auto* surface = dynamic_cast<CairoSurface*>(image.get());
    cairo_surface_t* pixels = surface ? surface->getCairoSurface() : nullptr;
    if (!pixels) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, pixels, at.deviceX, at.deviceY);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

/// The process's account of kept images: their bytes together and the list from the one painted
/// last to the one painted longest ago.
struct KeptImages {
    std::mutex mutex;
    KeptDrawing* newest = nullptr;
    KeptDrawing* oldest = nullptr;
    std::size_t total = 0;
    std::size_t limit = KeptDrawing::defaultBudget;
    std::chrono::steady_clock::duration inUse = KeptDrawing::defaultInUse;
    int holders = 0;                              // HeldImages alive
    std::vector<std::shared_ptr<ISurface>> held;  // let go of while they live

    static KeptImages& instance() {
        static KeptImages* made = new KeptImages();  // never destroyed: drawings may outlive statics
        return *made;
    }
    /// Under the lock: takes the drawing out of the list and its image out of the account.
    void unlink(KeptDrawing& d) {
        if (d.newer) d.newer->older = d.older;
        if (d.older) d.older->newer = d.newer;
        if (newest == &d) newest = d.older;
        if (oldest == &d) oldest = d.newer;
        d.newer = d.older = nullptr;
        total -= d.imageBytes;
        d.imageBytes = 0;
    }
    /// Under the lock: the drawing, with its image, becomes the one painted last.
    void pushNewest(KeptDrawing& d, std::size_t bytes) {
        d.lastPainted = std::chrono::steady_clock::now();
        d.older = newest;
        d.newer = nullptr;
        if (newest) newest->newer = &d;
        newest = &d;
        if (!oldest) oldest = &d;
        d.imageBytes = bytes;
        total += bytes;
    }
    /// Under the lock: images let go of are held while a HeldImages lives.
    void hold(std::vector<std::shared_ptr<ISurface>>& dropped) {
        if (holders == 0) return;
        for (auto& image : dropped)
            if (image) held.push_back(std::move(image));
        dropped.clear();
    }
    /// Under the lock: drops images, longest unpainted first, until the account is within the
    /// limit; the images go to `dropped`, to be released outside the lock.
    void trim(std::vector<std::shared_ptr<ISurface>>& dropped) {
        while (total > limit && oldest) {
            KeptDrawing& d = *oldest;
            dropped.push_back(std::move(d.image));
            d.image.reset();
            unlink(d);
        }
    }
};

KeptDrawing::HeldImages::HeldImages() {
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    ++account.holders;
}

KeptDrawing::HeldImages::~HeldImages() {
    std::vector<std::shared_ptr<ISurface>> released;  // after the lock
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    if (--account.holders == 0) released.swap(account.held);
}

KeptDrawing::~KeptDrawing() {
    std::vector<std::shared_ptr<ISurface>> dropped;  // after the lock
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    if (imageBytes != 0 || newer || older || account.newest == this) account.unlink(*this);
    dropped.push_back(std::move(image));
    account.hold(dropped);
}

KeptDrawing& KeptDrawing::operator=(const KeptDrawing& other) {
    if (this != &other) clear();
    return *this;
}

bool KeptDrawing::isKept() const {
    std::lock_guard<std::mutex> guard(KeptImages::instance().mutex);
    return image != nullptr;
}

std::size_t KeptDrawing::bytes() const {
    std::lock_guard<std::mutex> guard(KeptImages::instance().mutex);
    return imageBytes;
}

std::size_t KeptDrawing::keptBytes() {
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    return account.total;
}

std::size_t KeptDrawing::budget() {
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    return account.limit;
}

void KeptDrawing::setBudget(std::size_t bytes, std::chrono::milliseconds inUse) {
    std::vector<std::shared_ptr<ISurface>> dropped;
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    account.limit = bytes;
    account.inUse = inUse;
    account.trim(dropped);
    account.hold(dropped);
}

bool KeptDrawing::roomFor(std::size_t size) {
    std::vector<std::shared_ptr<ISurface>> dropped;  // released after the lock
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    if (size > account.limit) return false;
    // Its own image makes room for the new one.
    const std::size_t own = imageBytes;
    const auto now = std::chrono::steady_clock::now();
    while (account.total - own + size > account.limit && account.oldest && account.oldest != this &&
           now - account.oldest->lastPainted >= account.inUse) {
        KeptDrawing& d = *account.oldest;
        dropped.push_back(std::move(d.image));
        d.image.reset();
        account.unlink(d);
    }
    account.hold(dropped);
    return account.total - own + size <= account.limit;
}

void KeptDrawing::keep(std::shared_ptr<ISurface> made, std::size_t size) {
    std::vector<std::shared_ptr<ISurface>> dropped;  // released after the lock
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    dropped.push_back(std::move(image));
    account.unlink(*this);
    if (size <= account.limit) {
        image = std::move(made);
        account.pushNewest(*this, size);
        account.trim(dropped);
    } else {
        dropped.push_back(std::move(made));  // never kept: drawn directly each time
    }
    account.hold(dropped);
}

void KeptDrawing::touch() {
    KeptImages& account = KeptImages::instance();
    std::lock_guard<std::mutex> guard(account.mutex);
    lastPainted = std::chrono::steady_clock::now();
    if (account.newest == this || !image) return;
    const std::size_t size = imageBytes;
    account.unlink(*this);
    account.pushNewest(*this, size);
}

KeptDrawing::Start KeptDrawing::Start::of(IDrawContext& context, _cairo* cr) {
    Start start;
    start.stroke = context.getStrokeColor();
    start.fill = context.getFillColor();
    start.stroked = context.isStroked();
    start.filled = context.isFilled();
    start.strokeWidth = context.getStrokeWidth();
    start.lineCap = static_cast<int>(context.getLineCap());
    start.lineJoin = static_cast<int>(context.getLineJoin());
    start.miterLimit = context.getMiterLimit();
    start.fillRule = static_cast<int>(context.getFillRule());
    start.dash = context.getDash();
    if (start.dash) {
        start.dashLengths = start.dash->lengths;
        start.dashOffset = start.dash->offset;
    }
    start.font = context.getCurrentFont();
    start.antialias = static_cast<int>(cairo_get_antialias(cr));
    start.tolerance = cairo_get_tolerance(cr);
    start.op = static_cast<int>(cairo_get_operator(cr));
    return start;
}

bool KeptDrawing::Start::same(const Start& b) const {
    const Start& a = *this;
    return sameColourBits(a.stroke, b.stroke) && sameColourBits(a.fill, b.fill) && a.stroked == b.stroked &&
           a.filled == b.filled && a.strokeWidth == b.strokeWidth && a.lineCap == b.lineCap &&
           a.lineJoin == b.lineJoin && a.miterLimit == b.miterLimit && a.fillRule == b.fillRule && a.dash == b.dash &&
           sameNumbers(a.dashLengths, b.dashLengths) && a.dashOffset == b.dashOffset && a.font == b.font &&
           a.antialias == b.antialias && a.tolerance == b.tolerance && a.op == b.op;
}

void KeptDrawing::Start::startOn(const CairoDrawContext& from, IDrawContext& on) const {
    CairoDrawContext* onCairo = CairoDrawContext::innermost(&on);
    if (!onCairo) return;
    from.copyPaintsTo(*onCairo);
    on.setStrokeWidth(strokeWidth);
    on.setLineCap(static_cast<IDrawContext::LineCapStyle>(lineCap));
    on.setLineJoin(static_cast<IDrawContext::LineJoin>(lineJoin));
    on.setMiterLimit(miterLimit);
    on.setFillRule(static_cast<FillRule>(fillRule));
    on.setDash(dash);
    on.setFont(font);
    cairo_t* onCr = onCairo->getCairoContext();
    cairo_set_antialias(onCr, static_cast<cairo_antialias_t>(antialias));
    cairo_set_tolerance(onCr, tolerance);
}

bool KeptDrawing::sameLook(const Look& a, const Look& b) {
    return sameNumbers(a.numbers, b.numbers) && a.text == b.text && a.objects == b.objects;
}

bool KeptDrawing::sameState(const State& a, const State& b) {
    return a.start.same(b.start) && a.phaseX == b.phaseX && a.phaseY == b.phaseY && a.areaWidth == b.areaWidth &&
           a.areaHeight == b.areaHeight && a.width == b.width && a.height == b.height;
}

void KeptDrawing::clear() {
    keep(nullptr, 0);
    keptLook = Look();
}

void KeptDrawing::paint(const std::shared_ptr<IDrawContext>& context, double width, double height, Look look,
                        const Draw& draw) {
    if (!context) return;
    CairoDrawContext* cairo = CairoDrawContext::innermost(context.get());
    cairo_t* cr = cairo ? cairo->getCairoContext() : nullptr;
    State state;
    Placement at;
    bool cut = false;
    if (!cr || !cairo->paintsAreSolidColours() ||
        !place(cr, width, height, at, state.phaseX, state.phaseY, state.width, state.height, cut)) {
        draw(context);
        return;
    }
    state.areaWidth = width;
    state.areaHeight = height;
    state.start = Start::of(*context, cr);
    if (cut) {
        // Part of the area repainted (a knob's refresh over a long connection): the kept image,
        // drawn under the area's own clip, gives there the pixels of the whole component's paint.
        // Without one, or listed for bands, it is drawn directly.
        if (!image || !sameLook(look, keptLook) || !sameState(state, keptState) ||
            DrawList::listingOnto(cairo_get_target(cr)) != nullptr) {
            draw(context);
            return;
        }
        touch();
        compositeUnderClip(cr, image, at);
        return;
    }

    if (!image || !sameLook(look, keptLook) || !sameState(state, keptState)) {
        const std::size_t size = static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.height) * 4;
        if (!roomFor(size)) {
            // Every kept image is in use: this one is drawn directly until room is made.
            keep(nullptr, 0);
            draw(context);
            return;
        }
        // The drawing starts from the target's state, at the same fraction of a pixel.
        IGlintFactory& factory = CairoGlintFactory::getInstance();
        std::shared_ptr<ISurface> made = factory.createImageSurface(state.width, state.height);
        std::shared_ptr<IDrawContext> on = factory.createContext(made);
        state.start.startOn(*cairo, *on);
        on->translate(Point2D(state.phaseX, state.phaseY));
        on->clip(Rectangle(0, 0, width, height));
        keep(nullptr, 0);
        draw(on);
        on.reset();
        keep(made, size);
        runs = std::make_shared<const ImageRuns>(ImageRuns::of(cairoPixelsOf(made)));
        keptLook = std::move(look);
        keptState = std::move(state);
        ++renders;
        if (!image) {
            // Beyond the whole budget: this once from the image just made.
            copyImageOnto(cr, made, runs, at);
            return;
        }
    } else {
        touch();
    }
    copyImageOnto(cr, image, runs, at);
}

}  // namespace tarsel::glint
