// Keeps what one drawing gave, so that a repaint with nothing changed copies pixels instead of
// rasterising the drawing again. Two ways, both only on a cairo context over an image surface of
// 32 bits per pixel, under a plain translation (no scale, no rotation, no device scale), and for a
// drawing of at most MAX_PIXELS that stays inside (0, 0, size) of the user space; everything else
// is simply drawn.
//
// - At a whole-pixel position, with a clip of whole pixels inside the area: the pixels the drawing
//   left on the surface, with the pixels it was drawn over. Drawing onto an image surface is a
//   function of each pixel on its own (the drawing, the context's state, the pixel's place and
//   what it held before), so where all of these are what they were, the kept pixel is exactly what
//   drawing again gives; a repaint of part of the area copies that part. Pixels are kept only from
//   a draw whose clip let the whole area through; a pixel underneath that changed draws again.
// - Anywhere else (a node's pins sit at fractions of a pixel on a circle): the drawing made on a
//   surface of its own at the same fraction of a pixel, painted whole pixel onto whole pixel with
//   the context's clip. Compositing the drawing as one layer instead of shape by shape rounds
//   differently by at most one step of 8 bits, where shapes overlap at their anti-aliased edges.
//   Only the layer's inked box is composited: a pixel that is zero in all four channels leaves
//   what is under it exactly as it was, and a skin's hidden corona leaves a wide empty margin.
//   Where the clip lets the whole box through, the layer's inked runs are composited directly,
//   with the image compositor's own arithmetic for OVER; else cairo composites the box. A
//   drawing recorded to be replayed onto such images keeps this way too, at whole pixels as
//   well: its pixels cannot be read back. On a list for bands (DrawList) the composite is listed,
//   through the runs or under the clip, and each band composites its rows as the image would;
//   on a kept layer's own pixels, which are drawn in bands or on one thread alike, this way is
//   taken at whole pixels as well, so that both give the same bytes.
//
// Either way, a change of the drawing (the caller's stamp), of the context's state (paints, line
// and font settings, antialiasing, tolerance, operator, font options), of the size or of the
// position (the fraction of a pixel for the layer) draws again. At whole pixels, a drawing whose
// stamp moved at two paints in a row (a skinned knob under a drag) is drawn without being kept,
// copying no pixels, until a paint finds the stamp where it was; that paint keeps it again.
//
// One cache per drawing; used by one thread at a time (the owner's paint lock). A layer and runs
// listed for bands are only read from then on: drawn again, the drawing gets new ones.
//
// Where this sits among the kept pixels, and which redraw each of them serves: KeptPicture.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/ImageRuns.h"

struct _cairo;
struct _cairo_surface;

namespace tarsel::glint {
class CairoDrawContext;
class DrawList;
}  // namespace tarsel::glint

namespace tarsel::glint::svg {

class DrawingCache {
public:
    /// What the caller counts as changes of the drawing; any difference draws again.
    using Stamp = std::array<std::uint64_t, 2>;

    /// Larger drawings are never kept (each kept pixel takes 8 bytes).
    static constexpr long MAX_PIXELS = 512L * 512L;

    using Draw = std::function<void(const std::shared_ptr<IDrawContext>&)>;

    DrawingCache() = default;
    ~DrawingCache();
    DrawingCache(const DrawingCache&) = delete;
    DrawingCache& operator=(const DrawingCache&) = delete;

    /// Paints the drawing `draw` makes in (0, 0, size) of the context's user space: from what an
    /// earlier call kept when nothing it depends on changed, else by calling `draw` on the context
    /// or on a layer. `stamp` is asked before and after a draw; what a draw during which it moved
    /// made is not kept. Whatever `draw` throws passes on, and nothing is kept.
    void paint(const std::shared_ptr<IDrawContext>& context, const Dimension& size, const std::function<Stamp()>& stamp,
               const Draw& draw);
    /// Forgets the kept pixels.
    void clear();

    /// Paints answered by a copy of kept pixels or of the kept layer, and paints that drew.
    std::size_t copies() const { return copyCount; }
    std::size_t draws() const { return drawCount; }
    /// Copies of the layer composited through its inked runs rather than by cairo.
    std::size_t runComposites() const { return runCount; }
    /// Whether pixels drawn at a whole-pixel position are kept now; whether a layer is.
    bool holdsPixels() const { return complete; }
    bool holdsLayer() const { return layer != nullptr && layerValid; }

private:
    /// Everything besides the pixels underneath that the drawn pixels depend on.
    struct Key {
        Stamp stamp{0, 0};
        long x = 0, y = 0;                  // the pixel of the user origin (whole-pixel position)
        double phaseX = 0.0, phaseY = 0.0;  // its fraction of a pixel (layer)
        int width = 0, height = 0;
        int format = 0;
        ColorRGBA fill, stroke;
        bool filled = false, stroked = false;
        double lineWidth = 0.0, miterLimit = 0.0, tolerance = 0.0, dashOffset = 0.0;
        int lineCap = 0, lineJoin = 0, fillRule = 0, antialias = 0, op = 0;
        std::vector<double> dashes;
        Font font;
        unsigned long fontOptions = 0, surfaceFontOptions = 0;
        bool operator==(const Key& other) const;
    };
    /// A rectangle of whole pixels of the surface.
    struct Box {
        long x, y, width, height;
    };

    /// The kept rows of one box of the surface, from or into the buffer.
    void copyBox(const Box& box, unsigned char* surface, int stride, std::vector<std::uint32_t>& buffer,
                 bool intoSurface) const;
    bool sameUnderneath(const std::vector<Box>& boxes, const unsigned char* surface, int stride) const;
    /// The whole-pixel way; false where it does not apply.
    bool paintKept(const std::shared_ptr<IDrawContext>& context, Key now, double offsetX, double offsetY,
                   const std::function<Stamp()>& stamp, const Draw& draw);
    /// The layer's way; false where it does not apply.
    bool paintLayer(const std::shared_ptr<IDrawContext>& context, Key now, double deviceX, double deviceY,
                    const std::function<Stamp()>& stamp, const Draw& draw);

    Key key;
    bool complete = false;
    // The whole-pixel way's stamp at its last paint, and whether it had changed at that paint.
    Stamp lastStamp{0, 0};
    bool stampSeen = false;
    bool changedBefore = false;
    std::vector<std::uint32_t> underneath;  // the pixels before the draw, row by row of the area
    std::vector<std::uint32_t> drawn;       // the pixels after it
    /// Finds the layer's inked box and runs, and the part of the layer that holds the box.
    void inkLayer();
    /// Composites the layer's inked runs onto the context's target, the layer's corner on the
    /// target's pixel (pixelX, pixelY), where the clip lets all of the ink through; false, with
    /// the clip narrowed to the ink's box and nothing painted, where it does not.
    bool compositeRuns(_cairo* cr, long pixelX, long pixelY, double deviceX, double deviceY);
    /// Narrows the clip to the ink's whole pixels; true where that lets all of the ink through.
    bool inkLetThrough(_cairo* cr, long pixelX, long pixelY, double deviceX, double deviceY) const;
    /// Lists the layer's composite on a list for bands: through the runs where the clip lets all
    /// of the ink through, else as a paint under the clip narrowed to the ink.
    void listComposite(CairoDrawContext& on, DrawList& list, long pixelX, long pixelY, double deviceX, double deviceY);

    Key layerKey;
    bool layerValid = false;
    std::shared_ptr<ISurface> layer;        // the drawing on a surface of its own
    _cairo_surface* layerPixels = nullptr;  // its cairo surface
    int layerWidth = 0, layerHeight = 0;
    Box ink{0, 0, 0, 0};                       // the pixels of the layer that are not zero lie in it
    std::shared_ptr<void> inked;               // the cairo surface of the layer's part in the box, when smaller
    std::shared_ptr<const ImageRuns> inkRuns;  // where the layer holds anything
    std::size_t runCount = 0;
    std::size_t copyCount = 0;
    std::size_t drawCount = 0;
};

}  // namespace tarsel::glint::svg
