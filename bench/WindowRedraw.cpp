// Redrawing a window of 800 × 600 with 200 children of 40 × 20: the whole tree into the back buffer
// (a new or resized window) against one dirty child (the clip culls the other 199) with the copy of
// its region onto the window; beside them plain cairo fills of the same areas and a memcpy of the
// whole buffer. Under a private Xvfb, one frame from the paint to the X server: the buffer's region
// copied onto the X window through cairo, then a round trip so that the server has drawn it.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Percentiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
// The tests' private X server.
#include "tarsel/glint/components/testing/XvfbServer.h"

// Xlib after every header of ours: its macros must not reach them.
#include <cairo-xlib.h>

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::testing;

namespace {

constexpr int width = 800, height = 600, children = 200;

/// The root container with 200 children in 20 columns of 10 rows, 40 × 20 each.
struct Scene {
    Scene() {
        root = AComponent::create<Box>();
        root->setBounds(Rectangle(0, 0, width, height));
        for (int i = 0; i < children; ++i) {
            auto child = AComponent::create<Leaf>();
            child->setBounds(Rectangle((i % 20) * 40.0, (i / 20) * 60.0, 40, 20));
            child->red = (i % 3) / 2.0;
            child->green = (i % 5) / 4.0;
            root->add(child);
        }
        buffer = Win32BufferedDraw::createBackBuffer(width, height);
        window = CairoGlintFactory::getInstance().createImageSurface(width, height);
    }
    std::shared_ptr<Box> root;
    std::shared_ptr<IImageSurface> buffer;
    std::shared_ptr<IImageSurface> window;
};

Scene& scene() {
    static Scene made;
    return made;
}

const Rectangle dirty(5 * 40.0, 3 * 60.0, 40, 20);  // child 65

void percentiles(benchmark::internal::Benchmark* b) {
    b->Repetitions(15)->ReportAggregatesOnly(true);
    benchkit::addP99(b);
}

void BM_FullRedraw(benchmark::State& state) {
    Scene& s = scene();
    auto context = CairoGlintFactory::getInstance().createContext(s.buffer);
    for (auto _ : state) {
        s.root->draw(context);  // the root's fill and all 200 children
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRedraw)->Apply(percentiles);

void BM_DirtyRedrawOfOneChild(benchmark::State& state) {
    Scene& s = scene();
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    auto context = factory.createContext(s.buffer);
    auto window = factory.createContext(s.window);
    for (auto _ : state) {
        context->save();
        context->clip(dirty);
        s.root->draw(context);  // the clip culls every child but one
        context->restore();
        context->copyAreaTo(window, dirty, Point2D(dirty.x, dirty.y));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirtyRedrawOfOneChild)->Apply(percentiles);

void BM_BaselineCairoFillWhole(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_fill(cr);
        for (int i = 0; i < children; ++i) {
            cairo_rectangle(cr, (i % 20) * 40.0, (i / 20) * 60.0, 40, 20);
            cairo_set_source_rgb(cr, (i % 3) / 2.0, (i % 5) / 4.0, 1);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_BaselineCairoFillWhole)->Apply(percentiles);

void BM_BaselineCairoFillOneChild(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        cairo_rectangle(cr, dirty.x, dirty.y, dirty.width, dirty.height);
        cairo_set_source_rgb(cr, 1, 0, 1);
        cairo_fill(cr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_BaselineCairoFillOneChild)->Apply(percentiles);

void BM_BaselineMemcpyWholeBuffer(benchmark::State& state) {
    // One block, source and destination 1 MiB + 64 bytes apart: clear of the 4 KiB aliasing trap.
    const std::size_t bytes = std::size_t{width} * height * 4;
    std::vector<unsigned char> block(2 * bytes + (1 << 20));
    unsigned char* source = block.data();
    unsigned char* destination = block.data() + bytes + 64;
    for (auto _ : state) {
        std::memcpy(destination, source, bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineMemcpyWholeBuffer)->Apply(percentiles);

/// The X window as the destination of a copy.
class XWindowSurface : public CairoSurface {
public:
    using CairoSurface::CairoSurface;
    Rectangle getSize() override { return Rectangle(0, 0, width, height); }
};

/// One frame to the X server: the region of the back buffer copied onto the X window through
/// cairo's X surface, then XSync so that the server has it.
void frameToServer(benchmark::State& state, const Rectangle& region) {
    static tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) {
        state.SkipWithError(server.reason().c_str());
        return;
    }
    Display* display = server.display();
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    Scene& s = scene();
    auto buffer = CairoGlintFactory::getInstance().createContext(s.buffer);
    s.root->draw(buffer);
    for (auto _ : state) {
        auto target = std::make_shared<XWindowSurface>(
            cairo_xlib_surface_create(display, window, DefaultVisual(display, DefaultScreen(display)), width, height));
        auto windowContext = CairoGlintFactory::getInstance().createContext(target);
        buffer->copyAreaTo(windowContext, region, Point2D(region.x, region.y));
        windowContext.reset();
        target.reset();  // flushed
        XSync(display, False);
    }
    XDestroyWindow(display, window);
    XSync(display, False);
}

void BM_FrameToXServerWhole(benchmark::State& state) { frameToServer(state, Rectangle(0, 0, width, height)); }
BENCHMARK(BM_FrameToXServerWhole)->Apply(percentiles)->UseRealTime();

void BM_FrameToXServerOneChild(benchmark::State& state) { frameToServer(state, dirty); }
BENCHMARK(BM_FrameToXServerOneChild)->Apply(percentiles)->UseRealTime();

}  // namespace
