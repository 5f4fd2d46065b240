// A list of 100,000 strings in a 400 × 300 scroll pane on a headless window: the repaint of the
// list (its visible rows through the delegate, the renderer and the label delegate) against plain
// cairo drawing the same visible rows of text, in the same run; and locationToIndex with fixed
// cell heights and with measured per-row heights.
#include <benchmark/benchmark.h>

#include "Percentiles.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

using namespace tarsel::glint;
using namespace tarsel::glint::components;

namespace {

constexpr int entries = 100000;
using StringList = List<std::string>;

// Both the list's entries and the cairo baseline take their strings from here, so a change of
// wording changes both sides of the comparison alike.
std::string textOf(int i) { return "plug-in number " + std::to_string(i); }

// The shared scene: the list is filled, shown, drawn once and then scrolled to its middle, so that
// the repaint benchmarks start from a settled window.
struct Scene {
    Scene() {
        auto window = rig.makeWindow(Rectangle(0, 0, 450, 350));
        list = StringList::create();
        std::vector<std::string> texts;
        for (int i = 0; i < entries; ++i) texts.push_back(textOf(i));
        list->addElements(std::move(texts));
        pane = ScrollPane::create(list);
        pane->setBounds(10, 10, 400, 300);
        window->getContentPane()->add(pane);
        rig.show();
        buffer = Win32BufferedDraw::createBackBuffer(450, 350);
        window->getRootPane()->setSurface(buffer);
        window->getRootPane()->draw(window->getRootPane()->getDrawContext());
        manager = RedrawManager::currentManager(list);
        // Half the height of all rows: with cells 20 high this is 100000 * 20 / 2 = 1000000, which
        // puts entry 50000 at the top.
        pane->getVerticalScrollBar()->setValue(entries * list->getFixedCellHeight() / 2);
        // Paints what the scroll marked dirty now, so that the first timed repaint does not carry
        // it.
        manager->paintDirtyRegions();
    }
    tarsel::glint::components::testing::WindowRig rig{tarsel::glint::components::testing::WindowRig::Screen::Headless};
    std::shared_ptr<StringList> list;
    std::shared_ptr<ScrollPane> pane;
    std::shared_ptr<IImageSurface> buffer;
    std::shared_ptr<RedrawManager> manager;
};

// Built on the first call, which each benchmark makes before its timed loop, so filling the list
// is never measured. Changes made to the list stay for the benchmarks that run later.
Scene& scene() {
    static Scene* made = new Scene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void BM_RepaintOf100000EntryList(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // The request only marks the list dirty; the manager's call after it does the painting, so
        // both belong in the timed loop.
        s.list->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintOf100000EntryList)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_BaselineCairoSameVisibleRows(benchmark::State& state) {
    Scene& s = scene();
    const double rowHeight = s.list->getFixedCellHeight();
    const int first = s.list->getFirstVisibleIndex();
    // One row more than fits, for a row cut off by the lower edge. At a height of 20 this gives
    // 300 / 20 + 1 = 16 rows, the last starting at y = 310, just outside the clip. The height must
    // be positive.
    const int rows = static_cast<int>(300 / rowHeight) + 1;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 450, 350);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (auto _ : state) {
        // Cairo clips only ever shrink, so each pass saves the state and restores it at the end to
        // begin unclipped.
        cairo_save(cr);
        cairo_rectangle(cr, 10, 10, 388, 300);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.98);
        cairo_paint(cr);
        for (int r = 0; r < rows; ++r) {
            const double y = 10 + r * rowHeight;
            cairo_rectangle(cr, 10, y, 388, rowHeight);
            cairo_set_source_rgb(cr, 0.9, 0.9, 0.98);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 150, y + rowHeight * 0.5 + 4);
            cairo_show_text(cr, textOf(first + r).c_str());
        }
        cairo_restore(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_BaselineCairoSameVisibleRows)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void locate(benchmark::State& state, bool measured) {
    Scene& s = scene();
    const double fixedHeight = 20;
    // A height of -1 makes the list measure its rows instead of using one height for all.
    s.list->setFixedCellHeight(measured ? -1 : fixedHeight);
    const double height = s.list->getPreferredSize().height;  // lays out (measures every row once)
    double y = 0;
    int found = 0;
    for (auto _ : state) {
        // Each step jumps about 396 rows of height 20, so successive lookups land far apart. One
        // subtraction is enough to wrap, as the list is far higher than a step: at a height of
        // 2000000, step 253 reaches 2003633.5 and goes on from 3633.5.
        y += 7919.5;
        if (y >= height) y -= height;
        found += s.list->locationToIndex(Point2D(20, y));
    }
    benchmark::DoNotOptimize(found);
    // The scene is shared, so the list must not stay in measured mode for whatever runs next.
    s.list->setFixedCellHeight(fixedHeight);
}

void BM_LocationToIndexFixedHeights(benchmark::State& state) { locate(state, false); }
BENCHMARK(BM_LocationToIndexFixedHeights)->Apply(benchkit::percentiles);

void BM_LocationToIndexMeasuredHeights(benchmark::State& state) { locate(state, true); }
BENCHMARK(BM_LocationToIndexMeasuredHeights)->Apply(benchkit::percentiles);

}  // namespace
