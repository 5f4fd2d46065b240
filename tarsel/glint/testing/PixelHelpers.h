// Small helpers of the drawing tests: image contexts and pixel reads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <cairo.h>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/Graphics.h"

namespace tarsel::glint::testing {

using namespace tarsel::glint;

/// One pixel, premultiplied as cairo stores it, each channel 0..255.
struct Pixel {
    int a = 0, r = 0, g = 0, b = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "argb(" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << ")";
}

inline constexpr Pixel TRANSPARENT{0, 0, 0, 0};
inline constexpr Pixel RED{255, 255, 0, 0};
inline constexpr Pixel GREEN{255, 0, 255, 0};
inline constexpr Pixel BLUE{255, 0, 0, 255};
inline constexpr Pixel BLACK{255, 0, 0, 0};

/// An image of the given size and a context on it.
struct Canvas {
    std::shared_ptr<IImageSurface> image;
    std::shared_ptr<IDrawContext> ctx;

    Canvas(int width, int height)
        : image(CairoGlintFactory::getInstance().createImageSurface(width, height)),
          ctx(CairoGlintFactory::getInstance().createContext(image)) {}

    Pixel at(int x, int y) const { return pixelOf(*image, x, y); }

    static Pixel pixelOf(IImageSurface& image, int x, int y) {
        auto* cs = dynamic_cast<CairoSurface*>(&image);
        if (cs == nullptr) throw std::logic_error("not a cairo image");
        cairo_surface_t* s = cs->getCairoSurface();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride +
                                                                        4 * static_cast<std::ptrdiff_t>(x));
        return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                static_cast<int>(v & 0xff)};
    }

    /// The number of pixels whose alpha is not 0.
    int inkedPixels() const {
        const Rectangle size = image->getSize();
        int n = 0;
        for (int y = 0; y < static_cast<int>(size.height); ++y)
            for (int x = 0; x < static_cast<int>(size.width); ++x)
                if (at(x, y).a != 0) ++n;
        return n;
    }
};

/// The largest difference of any channel of any pixel between two canvases of one size.
inline int worstStep(const Canvas& a, const Canvas& b) {
    const Rectangle size = a.image->getSize();
    int worst = 0;
    for (int y = 0; y < static_cast<int>(size.height); ++y)
        for (int x = 0; x < static_cast<int>(size.width); ++x) {
            const Pixel p = a.at(x, y), q = b.at(x, y);
            for (int d : {p.a - q.a, p.r - q.r, p.g - q.g, p.b - q.b}) worst = std::max(worst, std::abs(d));
        }
    return worst;
}

/// The same within the region only.
inline int worstStep(const Canvas& a, const Canvas& b, const Rectangle& region) {
    int worst = 0;
    for (int y = static_cast<int>(region.y); y < static_cast<int>(region.y + region.height); ++y)
        for (int x = static_cast<int>(region.x); x < static_cast<int>(region.x + region.width); ++x) {
            const Pixel p = a.at(x, y), q = b.at(x, y);
            for (int d : {p.a - q.a, p.r - q.r, p.g - q.g, p.b - q.b}) worst = std::max(worst, std::abs(d));
        }
    return worst;
}

/// Paints as a container's paint walk paints a child: in a paint scope of its own, moved to `at`,
/// clipped to the child's area there, both paints in the child's foreground colour (here black).
inline void paintLikeAWalk(Canvas& canvas, const Point2D& at, const Dimension& area,
                           const std::function<void(const std::shared_ptr<IDrawContext>&)>& paint) {
    auto scope = std::make_shared<components::ScratchGraphics>(canvas.ctx);
    scope->translate(at);
    clipRect(*scope, Rectangle(0, 0, area.width, area.height));
    scope->setStrokeColor(ColorRGBA(0, 0, 0, 1));
    scope->setFillColor(ColorRGBA(0, 0, 0, 1));
    paint(scope);
}

/// A canvas of 100 × 80 over stripes of two colours (the first of the given shade), with an area
/// of 80 × 60 at (10, 7) that the kept-drawing tests paint into.
struct StripedCanvas : Canvas {
    explicit StripedCanvas(double shade = 0.2) : Canvas(100, 80) {
        for (int y = 0; y < 80; y += 8) {
            ctx->setFillColor(ColorRGBA(shade, 0.1, 0.3, 1));
            ctx->rect(Rectangle(0, y, 100, 4));
            ctx->fill();
            ctx->setFillColor(ColorRGBA(0.1, shade, 0.1, 0.8));
            ctx->rect(Rectangle(0, y + 4, 100, 4));
            ctx->fill();
        }
        ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    }
    /// A paint scope moved to the area and clipped to it, `prepare`d when given.
    std::shared_ptr<IDrawContext> areaScope(const std::function<void(IDrawContext&)>& prepare = {}) {
        auto scope = std::make_shared<components::ScratchGraphics>(ctx);
        scope->translate(Point2D(10, 7));
        clipRect(*scope, Rectangle(0, 0, 80, 60));
        if (prepare) prepare(*scope);
        return scope;
    }
};

/// A kept drawing (picture or layer) of `shown`, an 80×60 drawing with a `square` colour, painted 50
/// times on fresh `Painting` canvases while another thread reports changes all over it; then the
/// square changes and is reported: how far the next paint lies from `reference` of the drawing.
/// The shapes cross the whole area: a part drawn again while changes come in is drawn under a clip
/// of all of it, or its strokes would be kept a few steps apart.
template <class Painting, class Kept, class Shown, class Reference>
int stepAfterChangesFromAnotherThread(Shown& shown, Kept& kept, Reference reference) {
    kept.setExtent([](const Rectangle&) { return Rectangle(0, 0, 80, 60); });
    Painting canvas;
    canvas.paint(shown, &kept);
    std::atomic<bool> done{false};
    std::thread reporter([&kept, &done] {
        for (int i = 0; !done.load(); ++i) kept.invalidate(Rectangle(i % 70, (i / 70) % 50, 10, 10));
    });
    for (int i = 0; i < 50; ++i) {
        Painting again;
        again.paint(shown, &kept);
    }
    done = true;
    reporter.join();
    shown.square = ColorRGBA(0.3, 0.3, 0.9, 1);
    kept.invalidate(Rectangle(60, 5, 12, 12));
    Painting last;
    last.paint(shown, &kept);
    return worstStep(last, *reference(shown));
}

}  // namespace tarsel::glint::testing
