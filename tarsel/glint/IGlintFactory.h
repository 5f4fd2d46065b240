// The one place where drawing objects are made without naming cairo: contexts, image and
// recording surfaces, and the four kinds of patterns. The factory keeps nothing it makes.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::com {
class IDataHandler;
}

namespace tarsel::glint {

class IGlintFactory {
public:
    virtual ~IGlintFactory() = default;

    /// "using cairo " and the version of cairo the system is built with.
    virtual std::string getInfoString() const = 0;
    /// A context on a new unbounded recording surface: drawing is recorded, never shown; it
    /// measures text and shapes.
    virtual std::shared_ptr<IDrawContext> createContext() = 0;
    /// A context on the surface; empty when the surface is empty or not one of the factory's.
    virtual std::shared_ptr<IDrawContext> createContext(std::shared_ptr<ISurface> surface) = 0;
    /// The image of the PNG bytes that the handler's stream yields; empty for an empty handler.
    /// Throws CairoSurface::SurfaceCreationFailed when the bytes are not a readable PNG.
    virtual std::shared_ptr<IImageSurface> createImageSurface(std::shared_ptr<tarsel::com::IDataHandler> data) = 0;
    /// A blank 32-bit ARGB image; throws CairoSurface::SurfaceCreationFailed for an invalid size.
    virtual std::shared_ptr<IImageSurface> createImageSurface(const int& width, const int& height) = 0;
    /// A recording surface bounded to (0, 0, width, height).
    virtual std::shared_ptr<IRecordingSurface> createRecordingSurface(const int& width, const int& height) = 0;
    /// An unbounded recording surface.
    virtual std::shared_ptr<IRecordingSurface> createRecordingSurface() = 0;
    virtual std::shared_ptr<ISolidPattern> createSolidPattern(const ColorRGBA& color) = 0;
    /// A gradient without colour stops.
    virtual std::shared_ptr<ILinearPattern> createLinearPattern(const Point2D& start, const Point2D& end) = 0;
    /// A gradient between two circles, without colour stops.
    virtual std::shared_ptr<IRadialPattern> createRadialPattern(const Point2D& centre0, double radius0,
                                                                const Point2D& centre1, double radius1) = 0;
    /// Empty when the surface is empty or not one of the factory's; the pattern keeps the
    /// surface alive.
    virtual std::shared_ptr<ISurfacePattern> createSurfacePattern(std::shared_ptr<ISurface> surface) = 0;

    /// Another name of createContext on a surface.
    std::shared_ptr<IDrawContext> createSurfaceContext(std::shared_ptr<ISurface> surface) {
        return createContext(std::move(surface));
    }
};

}  // namespace tarsel::glint
