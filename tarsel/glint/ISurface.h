// What drawing lands on: image surfaces (pixels in memory) and recording surfaces (drawing is
// recorded, never shown; used to measure the ink of text and shapes).
#pragma once

#include <string>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {

class ISurface {
public:
    virtual ~ISurface() = default;
    /// The surface's full rectangle.
    virtual Rectangle getSize() = 0;
    /// The part of the surface that drawing may currently touch.
    virtual Rectangle getClipRect() = 0;
};

class IImageSurface : public virtual ISurface {
public:
    /// Writes the pixels as a PNG file; returns cairo's status (0 on success), never throws.
    virtual int writeToPng(const std::string& path) = 0;
};

/// Marks a recording surface in the type system.
class IRecordingSurface : public virtual ISurface {};

}  // namespace tarsel::glint
