// A drawing listed once and replayed onto an image in bands of whole rows, one thread per band.
//
// The drawing goes to one surface (`target`), a list of what it draws (DrawList), which each band
// replays from: what meets its rows, in order, onto its rows of the image. A band's replay draws
// exactly what drawing onto the image directly under the same clip would draw, starting from
// transparent pixels: each listed stroke, fill, text and image paint on the band's rows. Cairo's
// scan converter gives a pixel the same coverage whether the clip ends at the rows above or below
// it or further away, as long as the columns of the clip are the same; the columns a replay is
// clipped to are those of the drawing's own clip.
//
// Drawings that keep images of their own (kept drawings, text masks) see the target as they see
// an image at a whole-pixel offset (`replaysOntoImages`) and list composites of their images,
// which the replay composites as it would on the image. The list holds the images it paints, so
// an image dropped or drawn anew after the listing changes nothing; it must not be finished while
// a band is replayed, though (KeptDrawing::HeldImages).
//
// The bands may be replayed while the drawing still goes on (`followDrawing`): each follows the
// list and ends once `drawn` is called and everything listed is drawn. Otherwise the drawing is
// done when the first band is replayed.
//
// Made, drawn on and destroyed on one thread; `replay` of different bands runs on any threads at
// once.
#pragma once

#include <vector>

#include "tarsel/glint/DrawList.h"
#include "tarsel/glint/PixelSpan.h"

namespace tarsel::glint {

class ISurface;

class BandedRecording {
public:
    /// Records for the pixels `area` of an image of `width` × `height` pixels, cut into `bands`
    /// bands of its rows (at most one per row). The columns of the area must be those of the
    /// drawing's clip.
    BandedRecording(int width, int height, const PixelSpan& area, int bands);
    BandedRecording(const BandedRecording&) = delete;
    BandedRecording& operator=(const BandedRecording&) = delete;

    /// False where cairo could not make the surfaces: then nothing is recorded.
    bool usable() const { return list.usable() && !rows.empty(); }
    /// Where the drawing goes, in the image's pixel coordinates (null where unusable).
    const std::shared_ptr<ISurface>& target() const { return list.target(); }
    int bands() const { return static_cast<int>(rows.size()); }
    /// The rows of a band.
    PixelSpan rowsOf(int band) const;
    /// Records again, for another area and number of bands of the same image, what was recorded
    /// forgotten (on the drawing's thread, with no band replayed).
    void restart(const PixelSpan& area, int bands);
    /// The size of the image recorded for.
    int imageWidth() const { return width; }
    int imageHeight() const { return height; }
    /// The bands are replayed while the drawing goes on, until `drawn`; before any replay.
    void followDrawing() { following = true; }
    /// The drawing is done (or given up): replays end once they drew what is listed. Any thread.
    void drawn() { list.finish(); }
    /// Something was drawn that a replay cannot draw exactly: the drawing must be drawn directly.
    bool refused() const { return list.refused(); }

    using Pixels = DrawList::Pixels;
    /// The image's pixels, flushed; none (null data) for another surface.
    static Pixels pixelsOf(cairo_surface_t* image) { return DrawList::pixelsOf(image); }

    /// Replays the band onto the pixels (of the width and height recorded for): its pixels of
    /// the area are set to transparent, then drawn as the drawing drew them. False where cairo
    /// failed or the drawing was refused. The owner of the image marks it dirty once every band
    /// is done.
    bool replay(int band, const Pixels& onto);

private:
    /// Cuts the area into the bands' rows.
    void cut(const PixelSpan& area, int bands);

    int width, height;
    DrawList list;
    std::vector<PixelSpan> rows;  // of the area, one per band
    bool following = false;
};

}  // namespace tarsel::glint
