// A drawing listed once and replayed onto bands of an image's rows by several threads at once,
// while it is still being listed.
//
// A context made on the list's target (`target`) draws nothing: it keeps its path, state and clip
// on a cairo context of its own over a surface that never rasterises, which answers every query
// of the drawing (current point, clip and text extents, font metrics) as an image of the list's
// size would, and lists each fill, stroke, paint, text mask and kept image as an operation: its
// path in device space, the state the operation reads, the source it paints, the clip it is drawn
// under and the rows it may change. An operation is never changed once listed, and the list only
// grows: `replay` of a band draws the operations that meet its rows, in order, onto its own rows
// of the pixels, following the drawing as it lists them, and returns once the drawing is done
// (`finish`) and every operation is drawn.
//
// Each operation is drawn as cairo draws it on the image under the same clip: the same path in
// device space, the same transformation, source and line state, and the clip's own paths after
// the band's rows. Cairo gives a pixel the same coverage whether a clip ends at the rows above or
// below it or further away, as long as the columns of the clip are the same: a band's columns are
// those of the drawing's own clip.
//
// What cannot be listed exactly is refused (`refused`): cairo drawing directly onto the target
// (which only the drawing would see), a clip reset, a copy from the target, and a stroke or a
// paint under a transformation that does not only translate (cairo would replay it with an
// inverse worked out apart). Then the drawing is drawn directly instead.
//
// Listed on one thread; `replay` of different rows runs on any threads at once.
//
// Where this sits among the kept pixels, and which redraw each of them serves: KeptPicture.h.
#pragma once

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/PixelSpan.h"

namespace tarsel::glint {

class ISurface;
class ImageRuns;

namespace drawListing {
struct Box;
}

class DrawList {
public:
    /// A clip of the drawing: the paths it was narrowed by, in device space, from the first one.
    struct Clip;
    using ClipRef = std::shared_ptr<const Clip>;

    /// The pixels of a 32-bit ARGB image, read on the thread that owns it (which flushes it
    /// first) before bands are replayed onto them on other threads.
    struct Pixels {
        unsigned char* data = nullptr;
        int width = 0, height = 0, stride = 0;
    };
    /// The image's pixels, flushed; none (null data) for another surface.
    static Pixels pixelsOf(cairo_surface_t* image);

    /// A list of drawing onto an image of `width` × `height` pixels.
    DrawList(int width, int height);
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    /// False where cairo could not make the target: then nothing is listed.
    bool usable() const { return surface != nullptr; }
    /// Where the drawing goes, in the image's pixel coordinates (null where unusable).
    const std::shared_ptr<ISurface>& target() const { return surface; }
    /// The list that a cairo surface is the target of, if any (drawing thread).
    static DrawList* listingOnto(cairo_surface_t* surface);

    /// The target: of the image's size, onto the list while it lives (drawing thread).
    class Target : public CairoSurface {
    public:
        Target(cairo_surface_t* surface, int width, int height, DrawList* list);
        Rectangle getSize() override { return Rectangle(0, 0, width, height); }
        /// The list for a context made during drawing `made`: none for one made before a reset.
        DrawList* listFor(unsigned made) const;
        DrawList* list;        // null once the list is gone
        unsigned drawing = 0;  // counts the resets

    private:
        int width, height;
    };

    // Listing, on the drawing's thread. Each takes the state of `cr` (a context on the target)
    // at the call; `clip` is the clip the context keeps.
    /// Fills the current path with the current source (the path stays); `keep` keeps a surface
    /// the source paints from drawable.
    void fill(cairo_t* cr, const ClipRef& clip, const std::shared_ptr<ISurface>& keep = {});
    /// Strokes the current path (the path stays).
    void stroke(cairo_t* cr, const ClipRef& clip);
    /// Paints the surface at the user-space origin with the opacity. `keep` keeps it drawable.
    void paint(cairo_t* cr, const ClipRef& clip, const std::shared_ptr<ISurface>& keep, double opacity);
    /// Paints the current source through a mask (referenced) with its corner at (x, y) of the
    /// device.
    void mask(cairo_t* cr, const ClipRef& clip, cairo_surface_t* mask, double x, double y);
    /// Composites a kept image through its runs with its corner on the pixel (left, top), over
    /// whatever clip: the image holds its clip already.
    void composite(const std::shared_ptr<ISurface>& image, const std::shared_ptr<const ImageRuns>& runs, int left,
                   int top);
    /// The clip narrowed by the current path, as cairo_clip will narrow it.
    ClipRef clipped(cairo_t* cr, const ClipRef& clip);
    /// Something that cannot be listed was drawn: the drawing must be drawn directly.
    void refuse() { refusal.store(true, std::memory_order_relaxed); }
    bool refused() const { return refusal.load(std::memory_order_relaxed); }
    /// The drawing is done (or given up): replays draw what is listed and return. Any thread.
    void finish();
    /// The operations listed so far.
    std::size_t size() const { return published.load(std::memory_order_acquire); }
    /// Forgets what was listed, for another drawing onto the same target (the drawing's thread,
    /// with no replay running). Contexts made on the target before list nothing more.
    void reset();

    /// Replays the operations that meet the rows of `band` onto them: its pixels are set to
    /// transparent, then drawn as the drawing drew them, until the drawing is done. False where
    /// cairo failed or the drawing was refused. The owner of the pixels marks them dirty once
    /// every band is done.
    bool replay(const PixelSpan& band, const Pixels& onto) const;

    /// The most operations a list holds; beyond them the drawing is refused.
    static constexpr std::size_t mostOperations = std::size_t{1} << 18;

private:
    struct Operation;
    struct Replay;
    static constexpr std::size_t blockSize = 256;
    /// How long a band that caught up with the drawing sleeps before it looks again.
    static constexpr std::chrono::microseconds nap{100};
    static constexpr std::size_t mostBlocks = mostOperations / blockSize;

    /// The next free operation, reset; null (and refused) when the list is full.
    Operation* next();
    /// The next operation, of the kind, changing the rows of `box` (device space) under the clip.
    Operation* start(int kind, const drawListing::Box& box, const ClipRef& clip);
    /// The box of device space that holds the clip.
    drawListing::Box within(const ClipRef& clip) const;
    /// Publishes the operation that `next` gave.
    void publish();
    const Operation& at(std::size_t i) const;
    /// Waits until more than `done` operations are published or the drawing is done; false when
    /// nothing more will come.
    bool waitBeyond(std::size_t done) const;
    /// Whether the list takes a drawing under the transformation of `cr`; refuses it otherwise.
    bool takes(cairo_t* cr, bool needsTranslationOnly);

    std::shared_ptr<ISurface> surface;
    std::shared_ptr<Target> target_;
    int width = 0, height = 0;
    std::unique_ptr<std::unique_ptr<Operation[]>[]> blocks;  // written before the operations in them are published
    std::size_t listed = 0;                                  // the drawing's thread only
    std::atomic<std::size_t> published{0};
    std::atomic<bool> refusal{false};
    std::shared_ptr<const std::vector<double>> lastDashes;  // shared by strokes of one dash

    mutable std::mutex mutex;  // guards `finished`; bands sleep on `more`
    mutable std::condition_variable more;
    bool finished = false;
};

}  // namespace tarsel::glint
