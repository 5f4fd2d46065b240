// Where an image of premultiplied pixels holds anything: the runs of each row between which every
// pixel is transparent, and the OVER composite of the image onto a target through them.
//
// A kept drawing's image is mostly transparent (a diagonal connection, the pole and texts of a
// flag, a ring): compositing it whole costs every pixel of its rectangle, though a transparent
// source pixel leaves the target as it was. Through the runs a composite costs the pixels that are
// drawn. The arithmetic is pixman's for OVER (each product rounded as pixman rounds it, each sum
// saturated), so the target's bytes come out exactly as cairo_paint of the image would leave them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarsel/glint/PixelSpan.h"

struct _cairo_surface;

namespace tarsel::glint {

class ImageRuns {
public:
    ImageRuns() = default;
    /// The runs of a 32-bit image with alpha; none for any other surface.
    static ImageRuns of(_cairo_surface* image);

    /// Composites `image` (the one the runs were read from, as it was then) OVER the pixels of
    /// `target`, its corner on the target's pixel (left, top), cut at the target's edges. False,
    /// with nothing done, where the target is no 32-bit image with alpha.
    bool compositeOnto(_cairo_surface* image, _cairo_surface* target, int left, int top) const;
    /// The same, changing only the target's pixels inside `within`.
    bool compositeOnto(_cairo_surface* image, _cairo_surface* target, int left, int top, const PixelSpan& within) const;

    bool empty() const { return runs.empty(); }
    /// The pixels inside the runs.
    std::size_t pixels() const;

private:
    struct Run {
        int y, x0, x1;  // [x0, x1) of row y
    };
    /// Transparent pixels between two runs of a row of fewer than this are composited with them:
    /// a run costs more than a few pixels that change nothing.
    static constexpr int shortestGap = 8;

    std::vector<Run> runs;
    int width = 0, height = 0;
};

}  // namespace tarsel::glint
