// A full repaint of an 800 × 600 headless window holding 500 labels in a grid layout (20 columns
// of 25 rows), through the root pane, the look and feel's label delegate and the font cache,
// against plain cairo filling the same 500 rectangles and showing the same texts with its own text
// functions, in the same run. Then redraw requests per second from 4 threads into that window's
// redraw manager (each request joins the label's dirty rectangle or makes a new one).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/GridLayout.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

namespace {

constexpr int width = 800, height = 600, columns = 20, rows = 25, labels = columns * rows;

std::string textOf(int i) { return "Label " + std::to_string(i); }

/// The open headless window with its 500 labels, laid out.
struct Scene {
    Scene() {
        setNativeBackend(screen);
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, width, height));
        auto content = window->getContentPane();
        content->setLayout(GridLayout::create(rows, columns, 0, 0));
        for (int i = 0; i < labels; ++i) {
            auto label = Label::create();
            label->setText(textOf(i));
            content->add(label);
            all.push_back(label);
        }
        window->open();
        pump.advance(60ms);
        window->validate();
        buffer = Win32BufferedDraw::createBackBuffer(width, height);
        window->getRootPane()->setSurface(buffer);
    }
    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
    std::vector<std::shared_ptr<Label>> all;
    std::shared_ptr<IImageSurface> buffer;
};

Scene& scene() {
    static Scene* made = new Scene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void BM_FullRepaintOf500Labels(benchmark::State& state) {
    Scene& s = scene();
    std::shared_ptr<RootPane> root = s.window->getRootPane();
    auto context = root->getDrawContext();
    for (auto _ : state) {
        root->draw(context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * labels);
}
BENCHMARK(BM_FullRepaintOf500Labels)->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

void BM_BaselineCairoSameRectanglesAndTexts(benchmark::State& state) {
    Scene& s = scene();
    std::vector<Rectangle> cells;
    for (const auto& l : s.all) cells.push_back(l->getBounds());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0.94, 0.97, 1.0);
        cairo_paint(cr);
        for (int i = 0; i < labels; ++i) {
            const Rectangle& r = cells[static_cast<std::size_t>(i)];
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_set_source_rgb(cr, 0.9, 0.9, 0.98);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, r.x, r.y + r.height * 0.5 + 4);
            cairo_show_text(cr, textOf(i).c_str());
        }
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * labels);
}
BENCHMARK(BM_BaselineCairoSameRectanglesAndTexts)->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

void BM_RedrawRequestsFromFourThreads(benchmark::State& state) {
    Scene& s = scene();
    std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(s.all.front());
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 100;
    for (auto _ : state) {
        s.all[i % labels]->redraw(Rectangle(0, 0, 10, 10));
        if (++i % 64 == 0) manager->markCompletelyClean(s.all[i % labels]);  // entries come and go
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RedrawRequestsFromFourThreads)->Threads(4)->UseRealTime();
BENCHMARK(BM_RedrawRequestsFromFourThreads)->Threads(1)->UseRealTime();

}  // namespace
