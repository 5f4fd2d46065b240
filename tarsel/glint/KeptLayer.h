// A layer kept apart from what lies under it: the drawing of a group of components (a circuit's
// nodes and connections) over transparent pixels, composited onto whatever the target holds at each
// paint. When only what lies under the layer changed (a background drawn again), a paint costs the
// composite of the kept pixels instead of every stroke, fill and text of the group.
//
// Compositing the layer gives the pixels of drawing directly where one shape of the group covers a
// pixel (its coverage lands on transparent pixels exactly as it would on any other); where shapes
// overlap, each channel may be a step apart, as a kept drawing's image is. A layer drawn afresh and
// a layer kept give the same pixels exactly.
//
// Cairo strokes a line under another clip a few steps apart, so a changed part of the layer is
// drawn under a clip of everything drawn around it (`setExtent`, as for KeptPicture), on pixels of
// its own where that clip reaches beyond the changed part; only the changed part is kept.
//
// A large changed part is drawn on several threads: the drawing is listed once on the painting
// thread (nothing of what it draws is touched elsewhere) while the other threads replay the list
// in bands of rows side by side, following it (BandedRecording, BandPool), which gives the pixels
// of drawing it on one thread exactly. A drawing that cannot be listed exactly is drawn directly.
//
// The owner reports every change of what the group shows (`invalidate`, from any thread); what it
// does not report stays as it was kept. The layer is used only where a composite gives those
// pixels: a cairo image target of 32 bits per pixel, a transformation that only translates (no
// device scale), the OVER operator, solid paints, no path begun and a clip made of rectangles of
// whole pixels of the target; anywhere else `paint` answers false and the owner draws directly. The
// layer holds the target's whole pixels that the area touches, at the fraction of a pixel the
// area lies at, which is part of what it was kept for.
//
// Where this sits among the kept pixels, and which redraw each of them serves: KeptPicture.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/PixelSpan.h"

struct _cairo_surface;

namespace tarsel::glint {

class BandedRecording;
class CairoDrawContext;
class IDrawContext;
class ISurface;

class KeptLayer {
public:
    /// Draws the group on the context (in the user space of the paint); only the pixels of `kept`
    /// are taken, so it may leave out what does not meet that rectangle.
    using Draw = std::function<void(const std::shared_ptr<IDrawContext>&, const Rectangle& kept)>;
    /// The area (user space) that holds whole everything drawn over `r`.
    using Extent = std::function<Rectangle(const Rectangle&)>;

    KeptLayer();
    ~KeptLayer();
    KeptLayer(const KeptLayer&) = delete;
    KeptLayer& operator=(const KeptLayer&) = delete;

    /// Composites what `draw` draws over `area` (the context's user space) onto the context, under
    /// its clip: the kept pixels where nothing was reported changed, drawn again and kept elsewhere.
    /// False, with nothing painted, where a composite would not give the pixels of drawing
    /// directly. An exception of `draw` passes on; what it was drawing stays changed.
    bool paint(const std::shared_ptr<IDrawContext>& context, const Rectangle& area, const Draw& draw);
    /// What the group shows under `r` (user space) changed: drawn again at the next paint. Any
    /// thread.
    void invalidate(const Rectangle& r);
    /// Everything changed.
    void invalidateAll();
    /// Forgets the layer and frees its pixels.
    void clear();
    /// What is drawn around a changed part (GUI thread); without one, just the part.
    void setExtent(Extent extent) { around = std::move(extent); }
    /// The most threads a large changed part is drawn on at once (GUI thread), -1 for as many as
    /// the process's pool holds: the painting thread lists the drawing while each of the others
    /// replays a band of it. By default 1, every part on the painting thread alone.
    void setMostBands(int bands) { mostBands = bands; }

    /// The fewest pixels of a changed part drawn in bands, and the fewest rows of a band: below
    /// them the threads would cost more than they give.
    static constexpr int fewestBandedPixels = 160 * 1024;
    static constexpr int bandRows = 48;

    /// The most pixels of a layer (a 4K screen); over a larger area the group is drawn directly.
    static constexpr double maxPixels = 3840.0 * 2160.0;

    /// The bytes of the layer's pixels and of those where its parts are drawn (0 while nothing is
    /// kept).
    std::size_t bytes() const;
    /// Pixels of the layer drawn again, over every paint so far.
    std::uint64_t drawnPixels() const { return drawn; }
    /// Parts drawn in bands, over every paint so far.
    std::uint64_t partsInBands() const { return bandedParts; }
    /// After a drawing refused to be listed, the large parts drawn directly before it is listed again.
    static constexpr int partsDrawnAfterRefusal = 30;

    /// Whether the image holds a layer's pixels, or those a part of one is drawn on. A part is
    /// drawn there or in bands alike: what keeps pixels of its own (a skin's cache) keeps there as
    /// on the bands' list, where pixels cannot be read back, so that both give the same bytes.
    static bool holdsLayerPixels(_cairo_surface* image);

private:
    /// The layer's pixels that a rectangle of user space touches, and a span of them in user space.
    PixelSpan onLayer(const Rectangle& r) const;
    Rectangle inUserSpace(const PixelSpan& s) const;
    struct Composite;
    /// Draws the changed part `d` (layer pixels) of the group again and keeps it; true where it
    /// composited the layer onto the target as well (`then`, where the bands draw all of it).
    bool redrawPart(const CairoDrawContext& from, const PixelSpan& d, const Draw& draw, const Composite* then);
    /// Draws the part `d`, under the clip `e`, onto `onto`: in bands where it is large enough,
    /// which composite their rows by `then` (if any) as well; true where they did.
    bool drawPart(const CairoDrawContext& from, const std::shared_ptr<ISurface>& onto, const PixelSpan& d,
                  const PixelSpan& e, const Draw& draw, const Composite* then);
    /// Draws the group on a new context onto the surface, from the state of `from`, under the clip `e`.
    void drawOn(const CairoDrawContext& from, const std::shared_ptr<ISurface>& onto, const PixelSpan& d,
                const PixelSpan& e, const Draw& draw);

    mutable std::mutex mutex;  // guards `changed` (user space), which any thread may grow
    PixelSpan changed;

    // GUI thread (the painting thread) only.
    std::shared_ptr<ISurface> pixels;
    std::shared_ptr<ISurface> scratch;  // where parts are drawn under a wider clip, made when first needed
    int width = 0, height = 0;
    double cornerX = 0, cornerY = 0;  // the layer's corner in user space, on a whole pixel of the target
    KeptDrawing::Start start;
    std::uint64_t drawn = 0;
    std::uint64_t bandedParts = 0;
    Extent around;
    int mostBands = 1;                      // -1: the pool's bands
    int unlistedParts = 0;                  // large parts still to be drawn directly after a refusal
    std::unique_ptr<BandedRecording> kept;  // the list of the last part drawn in bands
};

}  // namespace tarsel::glint
