// The kept pixels, from the outermost in. Six helpers keep what a drawing gave, so that a redraw
// copies or composites pixels instead of drawing again; each serves the redraw that the one around
// it has to draw after all:
//   KeptPicture (this file): the whole circuit view, background and circuit. Serves a repaint in
//     which little changed (a knob turned, a hover moved, the host asking again): the kept pixels
//     are copied and only what was reported changed is drawn.
//   KeptLayer: the circuit on its pane (nodes, connections, pins) over transparent pixels. Serves
//     a redraw in which only what lies under the circuit changed (the background scrolled): the
//     layer is composited instead of every component drawn.
//   svg::DrawingCache: one SVG drawing (a node's skin, any SvgComponent). Serves a redraw of a
//     component whose drawing did not change: its pixels copied at whole pixels, else its own
//     layer composited.
//   KeptDrawing: what a delegate draws for one small component (a pin, a knob, a flag, a
//     connection), kept as an image under one budget for the process. Serves a redraw of many of
//     them: one composite each.
//   TextMaskCache: the coverage masks of text filled as a path. Serves every text drawn before,
//     under all the others.
//   DrawList keeps nothing past one paint: it lists a drawing once so that several threads replay
//     it in bands of rows (BandedRecording, BandPool). A large changed part of the kept layer is
//     drawn through it, and the kept drawings, SVG caches and text masks drawn inside that part
//     list their composites on it, so that each band composites its rows as the image would.
// How they stack: a paint of the view asks its picture first; what the picture draws again the
// view's children draw, among them the circuit's pane, which asks its layer; what the layer draws
// again the components draw, whose delegates ask their kept drawing or their SVG drawing's cache;
// and their texts come from the masks. Each of them draws directly wherever it cannot give the
// pixels of drawing directly (its header says where), so any one can fall through to the next and
// the pixels stay those of drawing directly: exactly for copies, within one step per channel where
// a composite meets overlapping shapes. Each learns of a change from its owner: the view reports
// changes to its picture and layer (`invalidate`), a delegate's look and a drawing's stamp are
// part of what an image was kept for.
//
// A picture kept of a whole area: the pixels a drawing left on a cairo image target, together
// with the pixels it was drawn over. A repaint copies the kept pixels wherever the pixels underneath
// are still the same and nothing inside the area was reported changed, and draws again only the
// rest, under a clip of whole pixels. Drawing onto an image surface is a function of each pixel
// alone, so the copy is exactly what drawing again would give: a full redraw that changed nothing
// but one knob costs the copy of the picture and the knob's drawing.
//
// Cairo strokes a line under another clip a few steps apart: a changed area drawn under a clip of
// its own would keep pixels that a whole paint does not give. So the owner names what is drawn
// around a changed area (`setExtent`: the areas of every component drawn there); the changed area
// is drawn under a clip of all of them, which the paint's own clip must hold, and only then kept.
// Otherwise it is drawn under its own clip, as any partial repaint is, and stays changed, to be
// drawn and kept by a paint that holds it.
//
// The owner reports every change of what the drawing shows (`invalidate`, from any thread); what
// it does not report stays as it was kept. The picture is used only where copying gives the pixels
// of drawing directly: a cairo image target of 32 bits per pixel, a transformation that only
// translates by whole pixels (no device scale), no path begun, the same starting state of the
// context as when the pixels were kept (paints, line and fill settings, font, antialiasing), and a
// clip made of whole-pixel rectangles; anywhere else `paint` answers false and the owner draws
// directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/PixelSpan.h"

namespace tarsel::glint {

class IDrawContext;
class ISurface;

class KeptPicture {
public:
    /// Draws on the context; only the pixels of `kept` (in the area's coordinates) are taken from
    /// the drawing, so it may leave out what does not meet that rectangle.
    using Draw = std::function<void(const std::shared_ptr<IDrawContext>&, const Rectangle& kept)>;
    /// The area (in the area's coordinates) that holds whole everything drawn over `r`.
    using Extent = std::function<Rectangle(const Rectangle&)>;

    KeptPicture();
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    /// Paints what `draw` draws over the area (0, 0, width, height) of the context's user space:
    /// copied from the picture where it holds the pixels, drawn (clipped to what changed) and kept
    /// elsewhere. False, with nothing painted, where a kept picture would not give the pixels of
    /// drawing directly. An exception of `draw` passes on; what it was drawing stays changed.
    bool paint(const std::shared_ptr<IDrawContext>& context, double width, double height, const Draw& draw);
    /// What the area shows under `r` (in its coordinates) changed: drawn again at the next paint.
    /// Any thread. An area reported changed all over at two paints in a row is drawn without being
    /// kept until a paint comes without such a report.
    void invalidate(const Rectangle& r);
    /// Everything changed.
    void invalidateAll();
    /// Forgets the picture and frees its pixels.
    void clear();
    /// What is drawn around a changed area (GUI thread); without one, just the area.
    void setExtent(Extent extent) { around = std::move(extent); }

    /// The bytes of both images (0 while nothing is kept).
    std::size_t bytes() const;
    /// Pixels copied from the picture and pixels drawn (kept or not), over every paint so far.
    std::uint64_t copiedPixels() const { return copied; }
    std::uint64_t drawnPixels() const { return drawn; }

private:
    /// A rectangle of whole pixels of the area.
    using Span = PixelSpan;

    /// The part of the clip rectangle `r` that is changed: reported, or over different pixels.
    Span changedWithin(const Span& r, const unsigned char* target, int stride, int originX, int originY);
    /// Paints the clip rectangle `r`; `onTarget` is the part of the area that lies on the target.
    /// Without `keep`, a rectangle changed all over is drawn and nothing of it kept.
    void paintSpan(const std::shared_ptr<IDrawContext>& context, const Span& r, const Span& onTarget, const Draw& draw,
                   unsigned char* target, int stride, int originX, int originY, bool keep);
    /// Everything is to be drawn again, as no report asked.
    void changeAll();

    mutable std::mutex mutex;  // guards `changed` and `reported`, which any thread may grow
    Span changed;
    Span reported;  // what the owner reported changed since the last paint

    // GUI thread (the painting thread) only.
    std::shared_ptr<ISurface> over;   // the pixels the drawing left
    std::shared_ptr<ISurface> under;  // the pixels it was drawn over
    int width = 0, height = 0;
    KeptDrawing::Start start;
    std::uint64_t copied = 0;
    std::uint64_t drawn = 0;
    Extent around;
    bool wholeReportedBefore = false;  // whether the last paint came after a report of all of it
    // Per row of the clip rectangle being painted: whether the pixels underneath differ from those
    // the picture was drawn over.
    std::vector<unsigned char> underDiffers;
};

}  // namespace tarsel::glint
