/*
 * Turns cairo drawing calls into a list of operations and draws that list, band by band, onto
 * ARGB32 pixels. A listing call checks the context in takes, works out the rows it can touch,
 * fills a slot got from start and shows it with publish; replay can run meanwhile on other threads
 * and follows the published count until finish. A failing context, an unsuitable matrix or a full
 * list refuses the whole list until reset. Slots neither move nor change once published, so bands
 * read them without a lock; reset must therefore not overlap a replay.
 */
#include "tarsel/glint/DrawList.h"

#include <cairo-tee.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/ImageRuns.h"
#include "tarsel/glint/ImageTarget.h"

namespace tarsel::glint {

namespace drawListing {

struct PathFree {
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
struct PatternFree {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using DevicePath = std::unique_ptr<cairo_path_t, PathFree>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternFree>;
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

/// A box of device space.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Written as a negation so that a NaN edge counts as empty too.
    bool empty() const { return !(x0 < x1 && y0 < y1); }
    // Boxes that do not overlap give crossed edges, which empty reports: x from 0 to 10 and from
    // 20 to 30 meet as 20 to 10.
    static Box meet(const Box& a, const Box& b) {
        return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    }
    Box grownBy(double g) const { return {x0 - g, y0 - g, x1 + g, y1 + g}; }
};

/// The current path of `cr` in device space, exactly as cairo holds it (null where cairo fails).
DevicePath devicePath(cairo_t* cr) {
    // cairo_copy_path returns user-space coordinates, so the identity matrix is set for the copy
    // and the points come out in device space. Restoring puts the caller's matrix back; the
    // current path is not part of the saved state and stays as it is.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    DevicePath path(cairo_copy_path(cr));
    cairo_restore(cr);
    if (!path || path->status != CAIRO_STATUS_SUCCESS) return nullptr;
    return path;
}

/// The box of a path's points (curves within their control points); false for no points.
bool boxOf(const cairo_path_t& path, Box& box) {
    bool any = false;
    // header.length counts the header itself: a move or line has length 2 and one point, a curve
    // length 4 and three points, a close length 1 and none. A lone move still counts as a point
    // and gives a box without area.
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const int length = path.data[i].header.length;
        for (int k = 1; k < length; ++k) {
            const double x = path.data[i + k].point.x, y = path.data[i + k].point.y;
            if (!any) {
                box = {x, y, x, y};
                any = true;
            } else {
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
            }
        }
        // A length of 0 or less would keep i from advancing, and the loop would not end.
        if (length <= 0) break;
    }
    return any;
}

bool onlyTranslates(const cairo_matrix_t& m) { return m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0; }

// The rows are half open and a pixel wider at each end: a box from y 10.3 to 20.2 gives row 9 up
// to but not including row 22. The clamp keeps the conversion to int defined for huge or infinite
// values.
int rowAtOrAbove(double y) { return static_cast<int>(std::clamp(std::floor(y) - 1.0, -1.0e9, 1.0e9)); }
int rowBelow(double y) { return static_cast<int>(std::clamp(std::ceil(y) + 1.0, -1.0e9, 1.0e9)); }

/// The extents of an image surface at (x, y); false for another surface.
bool imageBox(cairo_surface_t* s, double x, double y, Box& box) {
    // Width and height are taken as device pixels at the given position; no scale or rotation
    // enters the box.
    if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    box = {x, y, x + cairo_image_surface_get_width(s), y + cairo_image_surface_get_height(s)};
    return true;
}

const cairo_user_data_key_t* targetKey() {
    // Cairo tells keys apart by address, so this has to be one static object; its content does not
    // matter.
    static const cairo_user_data_key_t key{};
    return &key;
}

}  // namespace drawListing

using drawListing::Box;
using drawListing::boxOf;
using drawListing::devicePath;
using drawListing::DevicePath;
using drawListing::imageBox;
using drawListing::onlyTranslates;
using drawListing::rowAtOrAbove;
using drawListing::rowBelow;
using drawListing::targetKey;

// One link of a clip chain, from inner to outer. Operations share it, and it stays unchanged once
// clipped has returned it, so several bands can read it at once. Its box already lies within the
// box of the outer link.
struct DrawList::Clip {
    ClipRef outer;
    DevicePath path;  // device space
    cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    double tolerance = 0.1;
    Box box;  // holds the clip
};

// One listed call with the drawing state it had. Which members count depends on kind; the others
// keep their defaults, and reset brings all of them back by assigning a fresh object.
struct DrawList::Operation {
    enum Kind : unsigned char { Fill, Stroke, Paint, Mask, Composite };
    Kind kind = Fill;
    int top = 0, bottom = 0;  // the rows it may change
    ClipRef clip;
    cairo_matrix_t ctm{1, 0, 0, 1, 0, 0};
    drawListing::Pattern source;
    DevicePath path;
    drawListing::Surface surface;  // painted or masked through
    // Holds the owner and not just the cairo surface: a CairoSurface finishes its surface when it
    // is destroyed, and after that a cairo reference alone would no longer give usable pixels.
    std::shared_ptr<ISurface> keep;
    std::shared_ptr<const ImageRuns> runs;
    std::shared_ptr<const std::vector<double>> dashes;
    double x = 0, y = 0, opacity = 1, lineWidth = 2, miterLimit = 10, tolerance = 0.1, dashOffset = 0;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    cairo_fill_rule_t fillRule = CAIRO_FILL_RULE_WINDING;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
};

DrawList::Target::Target(cairo_surface_t* s, int w, int h, DrawList* l)
    : CairoSurface(s), list(l), width(w), height(h) {}

// reset raises drawing, so a number remembered from an earlier drawing finds no list and cannot
// add to the current one.
DrawList* DrawList::Target::listFor(unsigned made) const { return made == drawing ? list : nullptr; }

namespace drawListing {
/// Cairo draws onto the target itself: only the drawing would see it.
void drawnDirectly(cairo_surface_t*, cairo_surface_t*, void* data) {
    if (DrawList* list = static_cast<DrawList::Target*>(data)->list) list->refuse();
}
}  // namespace drawListing

DrawList::DrawList(int w, int h) : width(w), height(h) {
    // Without blocks, takes turns every context away and next gives no slot, so a list of no size
    // records nothing.
    if (w <= 0 || h <= 0) return;
    // The drawing reads the target's extents as those of the image (the clip's extents) and the
    // target's font options as those of an image (glyph metrics and outlines): an observer of a
    // tee onto an image of that size, which sees whatever cairo would still draw there (the tee
    // keeps the target from passing for an image). Nothing is drawn onto the image (its pages are
    // never touched) but what is refused.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Each wrapper takes its own reference to what it wraps, so the creator's reference is dropped
    // right after; in the end the observer holds the whole stack.
    cairo_surface_t* tee = cairo_tee_surface_create(image);
    cairo_surface_destroy(image);
    cairo_surface_t* observer = cairo_surface_create_observer(tee, CAIRO_SURFACE_OBSERVER_NORMAL);
    cairo_surface_destroy(tee);
    // Cairo hands errors on from surface to surface, so this one check covers the image and the
    // tee as well.
    if (cairo_surface_status(observer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(observer);
        return;
    }
    markReplayedOntoImages(observer);
    std::shared_ptr<Target> made;
    try {
        made = std::make_shared<Target>(observer, w, h, this);
    } catch (...) {
        return;  // the surface took the reference and let it go
    }
    // A plain pointer without a destroy function: the Target owns the surface, not the other way
    // round. listingOnto finds the Target again by this key.
    cairo_surface_set_user_data(observer, targetKey(), made.get(), nullptr);
    for (auto add : {cairo_surface_observer_add_paint_callback, cairo_surface_observer_add_mask_callback,
                     cairo_surface_observer_add_fill_callback, cairo_surface_observer_add_stroke_callback,
                     cairo_surface_observer_add_glyphs_callback})
        add(observer, drawListing::drawnDirectly, made.get());
    // Returning here leaves blocks null, so the list takes nothing, rather than listing with a
    // callback missing.
    if (cairo_surface_status(observer) != CAIRO_STATUS_SUCCESS) return;
    // The table has its full length from the start and only the blocks are made on demand, so a
    // band can look up an operation while the listing adds further ones.
    blocks = std::make_unique<std::unique_ptr<Operation[]>[]>(mostBlocks);
    target_ = made;
    surface = std::move(made);
}

DrawList::~DrawList() {
    finish();
    // Contexts may keep the target: they draw nothing more.
    if (target_) target_->list = nullptr;
}

DrawList* DrawList::listingOnto(cairo_surface_t* s) {
    auto* target = s ? static_cast<Target*>(cairo_surface_get_user_data(s, targetKey())) : nullptr;
    return target ? target->listFor(target->drawing) : nullptr;
}

DrawList::Pixels DrawList::pixelsOf(cairo_surface_t* image) {
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return {};
    // Cairo must complete its pending drawing before the pixels are accessed directly.
    cairo_surface_flush(image);
    return {cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
            cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image)};
}

// ---- listing ----

DrawList::Operation* DrawList::next() {
    if (!blocks || refused()) return nullptr;
    // A full list is refused as a whole; dropping just the surplus would give an incomplete
    // picture.
    if (listed >= mostOperations) {
        refuse();
        return nullptr;
    }
    // Operation n lies in block n / blockSize at place n % blockSize. The slot is not counted
    // until publish, so the bands do not look at it yet.
    std::unique_ptr<Operation[]>& block = blocks[listed / blockSize];
    if (!block) block = std::make_unique<Operation[]>(blockSize);
    return &block[listed % blockSize];  // as made, or as a reset left it
}

// The release pairs with the acquire loads in replay and waitBeyond: a band that reads a count of
// n also sees the completed fields of operations 0 to n - 1. This therefore has to be the last
// step of a listing call.
void DrawList::publish() { published.store(++listed, std::memory_order_release); }

const DrawList::Operation& DrawList::at(std::size_t i) const { return blocks[i / blockSize][i % blockSize]; }

void DrawList::finish() {
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (finished) return;
        finished = true;
    }
    more.notify_all();
}

bool DrawList::waitBeyond(std::size_t drawn) const {
    std::unique_lock<std::mutex> lock(mutex);
    // The drawing does not wake the bands as it lists (each wake would cost it a call into the
    // kernel): a band that caught up with it naps and looks again; the end wakes it at once.
    while (!finished && published.load(std::memory_order_acquire) <= drawn) more.wait_for(lock, nap);
    // Looks once more after the end, because operations published just before finish still have to
    // be drawn. False means that the list has ended and that drawn covers all of it.
    return published.load(std::memory_order_acquire) > drawn;
}

void DrawList::reset() {
    // A fresh object drops the references to patterns, surfaces and clips; the blocks themselves
    // stay for the next drawing.
    for (std::size_t i = 0; i < listed; ++i) blocks[i / blockSize][i % blockSize] = Operation();
    listed = 0;
    published.store(0, std::memory_order_release);
    refusal.store(false, std::memory_order_relaxed);
    lastDashes.reset();
    {
        const std::lock_guard<std::mutex> guard(mutex);
        finished = false;
    }
    if (target_) ++target_->drawing;
}

bool DrawList::takes(cairo_t* cr, bool needsTranslationOnly) {
    if (refused() || !blocks) return false;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        refuse();
        return false;
    }
    // Stroke reach and image size are computed in user units, which equal pixels only under a
    // translation: at scale 2 a line of width 3 covers 6 pixels, and the operation would be given
    // too few rows.
    if (needsTranslationOnly) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (!onlyTranslates(m)) {
            refuse();
            return false;
        }
    }
    return true;
}

// Fills in what all kinds have in common. The caller sets the rest and then has to publish, or the
// slot is handed out again by the next call.
DrawList::Operation* DrawList::start(int kind, const Box& box, const ClipRef& clip) {
    Operation* op = next();
    if (!op) return nullptr;
    op->kind = static_cast<Operation::Kind>(kind);
    op->top = rowAtOrAbove(box.y0);
    op->bottom = rowBelow(box.y1);
    op->clip = clip;
    return op;
}

drawListing::Box DrawList::within(const ClipRef& clip) const {
    return clip ? clip->box : Box{0, 0, static_cast<double>(width), static_cast<double>(height)};
}

DrawList::ClipRef DrawList::clipped(cairo_t* cr, const ClipRef& clip) {
    if (!takes(cr, false)) return clip;
    auto made = std::make_shared<Clip>();
    made->path = devicePath(cr);
    if (!made->path) {
        refuse();
        return clip;
    }
    made->outer = clip;
    made->fillRule = cairo_get_fill_rule(cr);
    made->antialias = cairo_get_antialias(cr);
    made->tolerance = cairo_get_tolerance(cr);
    Box box;
    // A path without points clips everything away: the default box is empty, so whatever is
    // filled, stroked, painted or masked under this clip is left out of the list.
    made->box = boxOf(*made->path, box) ? Box::meet(within(clip), box) : Box{};
    return made;
}

void DrawList::fill(cairo_t* cr, const ClipRef& clip, const std::shared_ptr<ISurface>& keep) {
    cairo_pattern_t* source = cairo_get_source(cr);
    if (!takes(cr, cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID)) return;
    DevicePath path = devicePath(cr);
    if (!path) {
        refuse();
        return;
    }
    Box box;
    if (!boxOf(*path, box)) return;  // nothing to fill
    box = Box::meet(box, within(clip));
    if (box.empty()) return;
    Operation* op = start(Operation::Fill, box, clip);
    if (!op) return;
    cairo_get_matrix(cr, &op->ctm);
    // A reference of its own keeps the source alive after the context has moved on to another one.
    // The path is in device space already, so the stored matrix serves only to place the source.
    op->source.reset(cairo_pattern_reference(source));
    op->path = std::move(path);
    op->keep = keep;
    op->fillRule = cairo_get_fill_rule(cr);
    op->antialias = cairo_get_antialias(cr);
    op->tolerance = cairo_get_tolerance(cr);
    op->op = cairo_get_operator(cr);
    publish();
}

void DrawList::stroke(cairo_t* cr, const ClipRef& clip) {
    if (!takes(cr, true)) return;
    DevicePath path = devicePath(cr);
    if (!path) {
        refuse();
        return;
    }
    Box box;
    if (!boxOf(*path, box)) return;  // nothing to stroke
    const double lineWidth = cairo_get_line_width(cr), miterLimit = cairo_get_miter_limit(cr);
    // Joins reach out half the width times the miter limit at most, square caps half the width
    // times the square root of 2; a pixel more for the antialiased edge.
    const double reach = 0.5 * std::fabs(lineWidth) * std::max(miterLimit, 2.0) + 1.0;
    if (!std::isfinite(reach)) {
        refuse();
        return;
    }
    // The box has to grow before the test for empty: a horizontal or vertical line has a box
    // without area and would otherwise be dropped.
    box = Box::meet(box.grownBy(reach), within(clip));
    if (box.empty()) return;
    const int dashCount = cairo_get_dash_count(cr);
    double dashOffset = 0;
    // Successive strokes with equal lengths share one vector. Other lengths make a new vector and
    // leave the old one alone, since published operations may still be reading it; the offset is
    // stored for each stroke.
    if (dashCount > 0) {
        std::vector<double> dashes(static_cast<std::size_t>(dashCount));
        cairo_get_dash(cr, dashes.data(), &dashOffset);
        if (!lastDashes || *lastDashes != dashes)
            lastDashes = std::make_shared<const std::vector<double>>(std::move(dashes));
    }
    Operation* op = start(Operation::Stroke, box, clip);
    if (!op) return;
    cairo_get_matrix(cr, &op->ctm);
    op->source.reset(cairo_pattern_reference(cairo_get_source(cr)));
    op->path = std::move(path);
    op->lineWidth = lineWidth;
    op->miterLimit = miterLimit;
    op->cap = cairo_get_line_cap(cr);
    op->join = cairo_get_line_join(cr);
    if (dashCount > 0) {
        op->dashes = lastDashes;
        op->dashOffset = dashOffset;
    }
    op->antialias = cairo_get_antialias(cr);
    op->tolerance = cairo_get_tolerance(cr);
    op->op = cairo_get_operator(cr);
    publish();
}

void DrawList::paint(cairo_t* cr, const ClipRef& clip, const std::shared_ptr<ISurface>& keep, double opacity) {
    cairo_surface_t* painted = cairoPixelsOf(keep);
    if (!painted || !takes(cr, true)) return;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    Box box = within(clip);
    Box image;
    // An image 10 wide and 20 high painted at (5, 7) covers (5, 7) to (15, 27). For another kind
    // of surface the clip's box stands in, which may list more rows than are touched.
    if (imageBox(painted, ctm.x0, ctm.y0, image)) box = Box::meet(box, image);
    if (box.empty()) return;
    Operation* op = start(Operation::Paint, box, clip);
    if (!op) return;
    op->ctm = ctm;
    op->surface.reset(cairo_surface_reference(painted));
    op->keep = keep;
    op->opacity = opacity;
    op->antialias = cairo_get_antialias(cr);
    op->op = cairo_get_operator(cr);
    publish();
}

void DrawList::mask(cairo_t* cr, const ClipRef& clip, cairo_surface_t* through, double x, double y) {
    if (!through || !takes(cr, false)) return;
    Box box = within(clip);
    Box image;
    // x and y count as device coordinates: the context's matrix is not stored, and the replay
    // masks under the identity.
    if (imageBox(through, x, y, image)) box = Box::meet(box, image);
    if (box.empty()) return;
    Operation* op = start(Operation::Mask, box, clip);
    if (!op) return;
    op->source.reset(cairo_pattern_reference(cairo_get_source(cr)));
    // Only a cairo reference is held here and no owner, so the surface must not be finished before
    // the replay is over.
    op->surface.reset(cairo_surface_reference(through));
    op->x = x;
    op->y = y;
    op->antialias = cairo_get_antialias(cr);
    op->op = cairo_get_operator(cr);
    publish();
}

void DrawList::composite(const std::shared_ptr<ISurface>& image, const std::shared_ptr<const ImageRuns>& runs, int left,
                         int top) {
    cairo_surface_t* pixels = cairoPixelsOf(image);
    Box box;
    if (!pixels || !runs || !imageBox(pixels, left, top, box)) {
        refuse();
        return;
    }
    Operation* op = start(Operation::Composite, box, nullptr);
    if (!op) return;
    op->keep = image;
    op->runs = runs;
    op->x = left;
    op->y = top;
    publish();
}

// ---- replay ----

/// A band's replay: its context over the pixels and the clip it holds.
struct DrawList::Replay {
    cairo_t* cr = nullptr;
    cairo_surface_t* pixels = nullptr;
    PixelSpan box;
    const Clip* applied = nullptr;
    bool clipValid = false;
    std::vector<const Clip*> chain;

    void clipTo(const ClipRef& clip) {
        // The same clip as last time needs no rebuilding. Comparing addresses works because the
        // listed operations keep their clips alive.
        if (clipValid && applied == clip.get()) return;
        // The reset also drops the band's own limit, so its rectangle goes in again before any
        // other clip; without it this band would write into rows of its neighbours.
        cairo_reset_clip(cr);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, box.x0, box.y0, box.width(), box.height());
        cairo_clip(cr);
        chain.clear();
        for (const Clip* c = clip.get(); c; c = c->outer.get()) chain.push_back(c);
        // Outermost first, in the order in which the clips were made; each cairo_clip narrows what
        // is there.
        for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
            cairo_new_path(cr);
            cairo_append_path(cr, (*c)->path.get());
            cairo_set_fill_rule(cr, (*c)->fillRule);
            cairo_set_antialias(cr, (*c)->antialias);
            cairo_set_tolerance(cr, (*c)->tolerance);
            cairo_clip(cr);
        }
        applied = clip.get();
        clipValid = true;
    }

    void draw(const Operation& op) {
        // The context carries its state from one operation to the next, so a case sets what it
        // needs and cannot count on cairo's defaults.
        switch (op.kind) {
            case Operation::Fill:
                clipTo(op.clip);
                cairo_identity_matrix(cr);
                cairo_new_path(cr);
                cairo_append_path(cr, op.path.get());
                // A solid paint reads no transformation (which may not be invertible).
                if (cairo_pattern_get_type(op.source.get()) != CAIRO_PATTERN_TYPE_SOLID) cairo_set_matrix(cr, &op.ctm);
                cairo_set_source(cr, op.source.get());
                cairo_set_fill_rule(cr, op.fillRule);
                cairo_set_antialias(cr, op.antialias);
                cairo_set_tolerance(cr, op.tolerance);
                cairo_set_operator(cr, op.op);
                cairo_fill(cr);
                break;
            case Operation::Stroke:
                clipTo(op.clip);
                cairo_identity_matrix(cr);
                cairo_new_path(cr);
                cairo_append_path(cr, op.path.get());
                // The path went in under the identity and stays where it is. The matrix set now
                // shapes the pen and places the source, which cairo ties to the matrix in force at
                // cairo_set_source, so it has to come before that call.
                cairo_set_matrix(cr, &op.ctm);
                cairo_set_source(cr, op.source.get());
                cairo_set_line_width(cr, op.lineWidth);
                cairo_set_miter_limit(cr, op.miterLimit);
                cairo_set_line_cap(cr, op.cap);
                cairo_set_line_join(cr, op.join);
                // A stroke without dashes has to clear those that an earlier stroke left in the
                // context.
                if (op.dashes)
                    cairo_set_dash(cr, op.dashes->data(), static_cast<int>(op.dashes->size()), op.dashOffset);
                else
                    cairo_set_dash(cr, nullptr, 0, 0.0);
                cairo_set_antialias(cr, op.antialias);
                cairo_set_tolerance(cr, op.tolerance);
                cairo_set_operator(cr, op.op);
                cairo_stroke(cr);
                break;
            case Operation::Paint:
                clipTo(op.clip);
                cairo_set_matrix(cr, &op.ctm);
                cairo_set_source_surface(cr, op.surface.get(), 0.0, 0.0);
                cairo_set_antialias(cr, op.antialias);
                cairo_set_operator(cr, op.op);
                if (op.opacity == 1.0)
                    cairo_paint(cr);
                else
                    cairo_paint_with_alpha(cr, op.opacity);
                break;
            case Operation::Mask:
                clipTo(op.clip);
                cairo_identity_matrix(cr);
                cairo_set_source(cr, op.source.get());
                cairo_set_antialias(cr, op.antialias);
                cairo_set_operator(cr, op.op);
                cairo_mask_surface(cr, op.surface.get(), op.x, op.y);
                break;
            case Operation::Composite: {
                cairo_surface_t* image = cairoPixelsOf(op.keep);
                const int left = static_cast<int>(op.x), top = static_cast<int>(op.y);
                // True means that the runs have done the whole job; otherwise cairo paints the
                // image below.
                if (op.runs->compositeOnto(image, pixels, left, top, box)) break;
                // Under the band's rows alone: the image holds its clip already.
                clipValid = false;
                // This replaces the clip that clipTo set up, hence the cleared flag: the next
                // operation rebuilds its clip even if it is the one applied last.
                cairo_reset_clip(cr);
                cairo_identity_matrix(cr);
                cairo_new_path(cr);
                cairo_rectangle(cr, box.x0, box.y0, box.width(), box.height());
                cairo_clip(cr);
                cairo_set_source_surface(cr, image, left, top);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_paint(cr);
                break;
            }
        }
    }
};

bool DrawList::replay(const PixelSpan& band, const Pixels& onto) const {
    if (!usable() || !onto.data) return false;
    const PixelSpan box =
        PixelSpan::meet(band, PixelSpan{0, 0, std::min(onto.width, width), std::min(onto.height, height)});
    // No pixel of this band lies on the image, so it is done at once, without waiting for the
    // listing to end.
    if (box.empty()) return true;
    // The band starts out transparent. At four bytes a pixel, a box from x 10 with width 5 clears
    // bytes 40 to 59 of each of its rows.
    for (int y = box.y0; y < box.y1; ++y)
        std::memset(onto.data + static_cast<std::ptrdiff_t>(y) * onto.stride + static_cast<std::ptrdiff_t>(box.x0) * 4,
                    0, static_cast<std::size_t>(box.width()) * 4);
    // A surface of its own over the image's pixels: the surfaces of the other bands write other
    // rows of the same pixels at the same time, and a cairo surface is for one thread at a time.
    Replay replay;
    replay.pixels =
        cairo_image_surface_create_for_data(onto.data, CAIRO_FORMAT_ARGB32, onto.width, onto.height, onto.stride);
    replay.cr = cairo_create(replay.pixels);
    replay.box = box;
    std::size_t drawn = 0;
    while (!refused()) {
        const std::size_t count = published.load(std::memory_order_acquire);
        for (; drawn < count && !refused(); ++drawn) {
            const Operation& op = at(drawn);
            // Both ranges leave out their end: for a band of rows 100 to 200, an operation with
            // rows 50 to 100 is skipped and one with rows 99 to 101 is drawn.
            if (op.bottom > box.y0 && op.top < box.y1) replay.draw(op);
        }
        if (drawn == count && !waitBeyond(drawn)) break;
    }
    // A refusal can come after part of the band is drawn, so with false the pixels are not a
    // complete result.
    const bool made = cairo_status(replay.cr) == CAIRO_STATUS_SUCCESS && !refused();
    cairo_destroy(replay.cr);
    // Finishing cuts the surface off from the caller's memory, which may go away once this
    // function has returned.
    cairo_surface_finish(replay.pixels);
    cairo_surface_destroy(replay.pixels);
    return made;
}

}  // namespace tarsel::glint
