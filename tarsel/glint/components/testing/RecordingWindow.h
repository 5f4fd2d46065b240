// A native window for tests: it records its eight callbacks as text and paints red into the region
// asked for.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"

namespace tarsel::glint::components::testing {

/// A native window that records its callbacks and paints a colour into the region asked for.
class RecordingWindow : public Win32WindowImpl {
public:
    // The window gets its own shared pointer only after construction, because inside the
    // constructor no shared pointer owns it yet. Make windows here and not with a bare
    // make_shared, or this step is skipped.
    static std::shared_ptr<RecordingWindow> make() {
        auto window = std::make_shared<RecordingWindow>();
        window->setSelf(window);
        return window;
    }

    // One entry per callback in order of arrival, for example "pressed 3,4 1" for x 3, y 4 and
    // buttons 1. Nothing here empties it, so a test that wants a fresh start clears it itself.
    std::vector<std::string> calls;
    // When set, onPaint still logs its entry and then throws before it draws, so a test sees the
    // call but no red.
    bool throwOnPaint = false;

protected:
    void onMousePressed(int x, int y, int buttons) override { record("pressed", x, y, buttons); }
    void onMouseReleased(int x, int y, int buttons) override { record("released", x, y, buttons); }
    // A move has no buttons to report; the fixed 0 keeps the mouse entries in one shape, as in
    // "moved 5,6 0".
    void onMouseMoved(int x, int y) override { record("moved", x, y, 0); }
    // The cast cuts the rotation towards zero: 1.5 is logged as 1 and 0.5 as 0.
    void onMouseWheel(int x, int y, float rotation) override { record("wheel", x, y, static_cast<int>(rotation)); }
    void onCreated() override { calls.push_back("created"); }
    void onDestroyed() override { calls.push_back("destroyed"); }
    void onBoundsChanged() override {
        std::ostringstream text;
        text << "bounds " << getBounds();
        calls.push_back(text.str());
    }
    void onPaint(std::shared_ptr<ISurface> surface) override {
        std::ostringstream text;
        text << "paint " << surface->getClipRect();
        calls.push_back(text.str());
        if (throwOnPaint) throw std::runtime_error("paint failure");
        // The surface must be a CairoSurface, since the cast result is used at once.
        auto* cairo = dynamic_cast<CairoSurface*>(surface.get());
        cairo_t* cr = cairo_create(cairo->getCairoSurface());
        Rectangle clip = surface->getClipRect();
        // Only the clip rectangle is filled, so pixels outside the region asked for keep their old
        // colour and a test can tell the two apart.
        cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_fill(cr);
        // Gives back the context's reference to the surface; without it the surface would outlive
        // the paint.
        cairo_destroy(cr);
    }

private:
    void record(const char* what, int x, int y, int value) {
        calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(value));
    }
};

// Answers the colour as 0xRRGGBB, so the red of onPaint reads as 0xff0000. The image must be a
// cairo image surface with four bytes a pixel, and the point must lie inside it.
inline std::uint32_t pixelAt(const std::shared_ptr<IImageSurface>& image, int x, int y) {
    cairo_surface_t* surface = dynamic_cast<CairoSurface*>(image.get())->getCairoSurface();
    // Cairo may still hold drawing back; the flush brings it into the memory read below.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The stride counts bytes, so the row is found before the cast and x then counts whole pixels:
    // with y 2, stride 400 and x 3 the read starts at byte 800 + 12. The mask drops the top byte,
    // so 0xffff0000 becomes 0xff0000.
    return reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride)[x] & 0xffffff;
}

}  // namespace tarsel::glint::components::testing
