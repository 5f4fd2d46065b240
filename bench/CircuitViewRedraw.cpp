// Redrawing the circuit view of 1280 × 800 in a headless window with our background: one area of
// 30 × 30 on the content pane (a knob refreshed, a pin marked: the background under it and what lies
// there) against the whole view (the background drawn again everywhere, as a pattern scroll needs),
// both through the window's redraw manager, in the same run. Goal: the area at most a tenth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Percentiles.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

namespace {

constexpr int width = 1280, height = 800;

/// The open headless window showing a circuit view, laid out and painted once.
struct CircuitScene {
    CircuitScene() {
        setNativeBackend(screen);
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, width, height));
        view = rig.makeView();
        view->setBounds(Rectangle(0, 0, width, height));
        window->getContentPane()->add(view);
        window->open();
        pump.advance(60ms);
        window->validate();
        manager = RedrawManager::currentManager(view);
        view->redraw();
        manager->paintDirtyRegions();
    }
    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    gwl::gui::testkit::CircuitViewRig rig;
    std::shared_ptr<Window> window;
    std::shared_ptr<gwl::gui::components::GwlCircuidView> view;
    std::shared_ptr<RedrawManager> manager;
};

CircuitScene& circuitScene() {
    static CircuitScene* made = new CircuitScene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void BM_RedrawOneArea30(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    auto pane = s.view->getContentPane();
    // In the middle of the visible part of the pane.
    const Rectangle area(5000 + 600, 5000 + 380, 30, 30);
    for (auto _ : state) {
        pane->redraw(area);
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedrawOneArea30)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_RedrawWholeView(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    for (auto _ : state) {
        s.view->getBackgroundComponent()->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RedrawWholeView)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

}  // namespace
