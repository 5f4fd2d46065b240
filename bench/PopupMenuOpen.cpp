// Opening a popup menu of 50 items on a headless window: making the popup and its items, showing
// it (the items measured, the menu layout run, the window sized and opened) and its first paint
// through the back buffer, against plain cairo drawing the same 50 rows of text into an image of
// the same size, in the same run. Each case reports the median and the 99th percentile of single
// openings beside Google Benchmark's mean.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

namespace {

constexpr int items = 50;

std::string textOf(int i) { return "Entry number " + std::to_string(i); }

/// The open headless window whose label invokes the popups.
struct Scene {
    Scene() {
        setNativeBackend(screen);
        owner = Window::create();
        owner->setWindowBounds(Rectangle(0, 0, 800, 600));
        owner->getContentPane()->setLayout(nullptr);
        invoker = Label::create();
        invoker->setBounds(10, 10, 100, 20);
        owner->getContentPane()->add(invoker);
        owner->open();
        pump.advance(60ms);
    }
    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> owner;
    std::shared_ptr<Label> invoker;
    Dimension popupSize{0, 0};
};

Scene& scene() {
    static Scene* made = new Scene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

/// Adds the median and the 99th percentile of the samples (microseconds) as counters.
void reportPercentiles(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[static_cast<std::size_t>(0.99 * static_cast<double>(samples.size() - 1))];
}

double microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_Open50ItemPopup(benchmark::State& state) {
    Scene& s = scene();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto popup = PopupMenu::create(s.invoker);
        for (int i = 0; i < items; ++i) {
            auto item = MenuItem::create();
            item->setText(textOf(i));
            popup->add(item);
        }
        popup->showPopup(Point2D(40, 40));
        s.pump.advance(60ms);  // fake time: the native window is made at once
        void* handle = popup->getPopupWindow()->getWindowImpl()->getNativeHandle();
        s.screen->paintPending();
        samples.push_back(microsecondsSince(start));
        if (!handle || s.screen->paintCount(handle) == 0) state.SkipWithError("the popup was not painted");

        state.PauseTiming();
        const Rectangle bounds = s.screen->screenBounds(handle);
        s.popupSize = Dimension(bounds.width, bounds.height);
        popup->hidePopup();
        popup.reset();
        s.pump.advance(120ms);
        state.ResumeTiming();
    }
    reportPercentiles(state, samples);
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_Open50ItemPopup)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BaselineCairo50RowsOfText(benchmark::State& state) {
    Scene& s = scene();
    const int width = s.popupSize.width > 0 ? static_cast<int>(s.popupSize.width) : 160;
    const int height = s.popupSize.height > 0 ? static_cast<int>(s.popupSize.height) : items * 28;
    const double row = static_cast<double>(height) / items;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 15);
        for (int i = 0; i < items; ++i) {
            cairo_rectangle(cr, 0, i * row, width, row);
            cairo_set_source_rgb(cr, 0.94, 0.97, 1.0);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 10, i * row + row * 0.5 + 5);
            cairo_show_text(cr, textOf(i).c_str());
        }
        cairo_surface_flush(surface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        samples.push_back(microsecondsSince(start));
    }
    reportPercentiles(state, samples);
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_BaselineCairo50RowsOfText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
