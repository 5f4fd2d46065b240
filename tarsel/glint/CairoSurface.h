// The cairo surfaces: one owned cairo surface each. A surface that cairo could not make is never
// wrapped: the constructor throws SurfaceCreationFailed with cairo's text for the status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <cairo.h>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::com {
class IDataHandler;
}

namespace tarsel::glint {

class CairoSurface : public virtual ISurface {
public:
    struct SurfaceCreationFailed : tarsel::com::Exception {
        SurfaceCreationFailed(const std::string& message, const std::string& file, const std::string& line)
            : Exception(message, file, line) {}
        explicit SurfaceCreationFailed(const std::string& message) : Exception(message, "", "") {}
    };

    /// Takes over one reference to the cairo surface and checks its status.
    explicit CairoSurface(cairo_surface_t* surface);
    /// Flushes, finishes and destroys the cairo surface. Finishing makes it unusable for every
    /// other cairo object that still references it: whoever paints from a surface keeps this
    /// object alive.
    ~CairoSurface() override;
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    /// The same rectangle as getSize.
    Rectangle getClipRect() override;
    /// The raw cairo surface; no reference is taken.
    cairo_surface_t* getCairoSurface() const { return surface; }

private:
    cairo_surface_t* surface;
};

class CairoImageSurface : public CairoSurface, public IImageSurface {
public:
    explicit CairoImageSurface(cairo_surface_t* surface) : CairoSurface(surface) {}

    /// A blank 32-bit ARGB image.
    static std::shared_ptr<CairoImageSurface> create(const int& width, const int& height);
    /// The most pixels a PNG image may have: 8 M (32 MB in memory), more than a 4K screen.
    static constexpr std::uint64_t maximalPngPixels = std::uint64_t{1} << 23;

    /// The image decoded from the PNG bytes of the handler's stream; empty for an empty handler.
    /// Unreadable or invalid data throws SurfaceCreationFailed, and so does an image of more
    /// than maximalPngPixels, found in its header before the decoder allocates anything.
    static std::shared_ptr<CairoImageSurface> createFromPng(std::shared_ptr<tarsel::com::IDataHandler> handler);
    /// cairo's read function over a data handler (the closure): reads on where the last read
    /// stopped, never seeks.
    static cairo_status_t readPngChunk(void* closure, unsigned char* data, unsigned int length);

    /// (0, 0, width, height) in pixels.
    Rectangle getSize() override;
    int writeToPng(const std::string& path) override;
};

class CairoRecordingSurface : public CairoSurface, public IRecordingSurface {
public:
    explicit CairoRecordingSurface(cairo_surface_t* surface) : CairoSurface(surface) {}

    /// Unbounded, colour and alpha.
    static std::shared_ptr<CairoRecordingSurface> create();
    /// Bounded to (0, 0, width, height), colour and alpha.
    static std::shared_ptr<CairoRecordingSurface> create(const int& width, const int& height);

    /// The ink extents of everything recorded so far, not the bounds it was created with.
    Rectangle getSize() override;
};

}  // namespace tarsel::glint
