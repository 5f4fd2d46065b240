// A drawing recorded once and replayed onto an image in bands of whole rows, one thread per band.
//
// The drawing goes to one surface (`target`), which records it for each band: the whole drawing
// for the first band, and for each other band what meets its rows. A band's replay then draws
// exactly what drawing onto the image directly under the same clip would draw, starting from
// transparent pixels: each recorded stroke, fill, text and image paint, in order, on the band's
// rows. Cairo's scan converter gives a pixel the same coverage whether the clip ends at the rows
// above or below it or further away, as long as the columns of the clip are the same; the
// columns a replay is clipped to are those of the drawing's own clip.
//
// Drawings that keep images of their own (kept drawings, text masks) see the target as they see
// an image at a whole-pixel offset (`replaysOntoImages`) and record paints of their images, which
// the replay composites as it would on the image. The recordings read the images they paint
// (cairo's snapshots), so an image dropped or drawn anew after the recording changes nothing; it
// must not be finished while a band is replayed, though (KeptDrawing::HeldImages).
//
// Made, drawn on and destroyed on one thread; `replay` of different bands runs on any threads at
// once (each band's recording is read by its own replay alone).
#pragma once

#include <memory>
#include <vector>

#include "tarsel/glint/PixelSpan.h"

struct _cairo_surface;

namespace tarsel::glint {

class ISurface;

class BandedRecording {
public:
    /// Records for the pixels `area` of an image of `width` × `height` pixels, cut into `bands`
    /// bands of its rows (at most one per row). The columns of the area must be those of the
    /// drawing's clip.
    BandedRecording(int width, int height, const PixelSpan& area, int bands);
    ~BandedRecording();
    BandedRecording(const BandedRecording&) = delete;
    BandedRecording& operator=(const BandedRecording&) = delete;

    /// False where cairo could not make the surfaces: then nothing is recorded.
    bool usable() const { return surface != nullptr; }
    /// Where the drawing goes, in the image's pixel coordinates (null where unusable).
    const std::shared_ptr<ISurface>& target() const { return surface; }
    int bands() const { return static_cast<int>(recordings.size()); }
    /// The rows of a band.
    PixelSpan rowsOf(int band) const;

    /// The pixels of a 32-bit ARGB image, read on the thread that owns it (which flushes it
    /// first) before the bands are replayed onto them on other threads.
    struct Pixels {
        unsigned char* data = nullptr;
        int width = 0, height = 0, stride = 0;
    };
    /// The image's pixels, flushed; none (null data) for another surface.
    static Pixels pixelsOf(_cairo_surface* image);

    /// Replays the band onto the pixels (of the width and height recorded for): its pixels of
    /// the area are set to transparent, then drawn as the drawing drew them. False where cairo
    /// failed. The owner of the image marks it dirty once every band is done.
    bool replay(int band, const Pixels& onto) const;

private:
    std::vector<_cairo_surface*> recordings;  // one reference each
    std::vector<PixelSpan> rows;              // of the area, one per band
    std::shared_ptr<ISurface> surface;
};

}  // namespace tarsel::glint
