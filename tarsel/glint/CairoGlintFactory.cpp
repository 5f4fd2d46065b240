/*
 * Makes the cairo versions of the contexts, surfaces and patterns and hands them out as interface
 * pointers, so that callers need not name a cairo type. Most methods only forward to the static
 * create of the class concerned. The factory keeps no record of what it makes: each result lives
 * as long as its holders do. Only the methods that take a surface depend on its kind, since a
 * cairo object can be built only on a cairo surface.
 */
#include "tarsel/glint/CairoGlintFactory.h"

#include <sstream>

#include <cairo.h>
#include <loki/Singleton.h>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoPattern.h"
#include "tarsel/glint/CairoSurface.h"

namespace tarsel::glint {

IGlintFactory& CairoGlintFactory::getInstance() {
    using Holder = Loki::SingletonHolder<CairoGlintFactory, Loki::CreateUsingNew, Loki::DefaultLifetime>;
    return Holder::Instance();
}

std::string CairoGlintFactory::getInfoString() const {
    std::ostringstream out;
    // These macros come from the cairo headers at compile time, so a shared cairo library loaded
    // at run time may have another version.
    out << "using cairo " << CAIRO_VERSION_MAJOR << "." << CAIRO_VERSION_MINOR << "." << CAIRO_VERSION_MICRO;
    return out.str();
}

// The caller gets no separate pointer to the new surface; the context keeps it alive and gives it
// out through getSurface.
std::shared_ptr<IDrawContext> CairoGlintFactory::createContext() { return createContext(createRecordingSurface()); }

std::shared_ptr<IDrawContext> CairoGlintFactory::createContext(std::shared_ptr<ISurface> surface) {
    auto cairoSurface = std::dynamic_pointer_cast<CairoSurface>(surface);
    // The cast gives null both for a null surface and for one of another implementation, so
    // callers have to check the result.
    if (!cairoSurface) return nullptr;
    return std::make_shared<CairoDrawContext>(std::move(cairoSurface));
}

std::shared_ptr<IImageSurface> CairoGlintFactory::createImageSurface(std::shared_ptr<tarsel::com::IDataHandler> data) {
    return CairoImageSurface::createFromPng(std::move(data));
}

std::shared_ptr<IImageSurface> CairoGlintFactory::createImageSurface(const int& width, const int& height) {
    return CairoImageSurface::create(width, height);
}

std::shared_ptr<IRecordingSurface> CairoGlintFactory::createRecordingSurface(const int& width, const int& height) {
    return CairoRecordingSurface::create(width, height);
}

std::shared_ptr<IRecordingSurface> CairoGlintFactory::createRecordingSurface() {
    return CairoRecordingSurface::create();
}

std::shared_ptr<ISolidPattern> CairoGlintFactory::createSolidPattern(const ColorRGBA& color) {
    return CairoSolidPattern::create(color);
}

std::shared_ptr<ILinearPattern> CairoGlintFactory::createLinearPattern(const Point2D& start, const Point2D& end) {
    return CairoLinearPattern::create(start, end);
}

std::shared_ptr<IRadialPattern> CairoGlintFactory::createRadialPattern(const Point2D& c0, double r0, const Point2D& c1,
                                                                       double r1) {
    return CairoRadialPattern::create(c0, r0, c1, r1);
}

std::shared_ptr<ISurfacePattern> CairoGlintFactory::createSurfacePattern(std::shared_ptr<ISurface> surface) {
    return CairoSurfacePattern::create(std::move(surface));
}

}  // namespace tarsel::glint
