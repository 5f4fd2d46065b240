// Wheel-scrolling a 2000 × 2000 view in a 400 × 300 scroll pane on a headless window: one notch
// (the wheel event through the pane's delegate, the bar and the viewport, then the painting of the
// dirty regions) with the viewport in scroll mode 2, which copies what stays visible and paints
// only the uncovered strip, against scroll mode 1, which repaints the whole viewport, in the same
// run. The view paints 20 × 20 cells with a frame each (10,000 cells, those in the clip only).
#include <benchmark/benchmark.h>

#include "Percentiles.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

using namespace tarsel::glint;
using namespace tarsel::glint::components;

namespace {

constexpr double cell = 20;

class Cells : public AComponent {
public:
    void draw(std::shared_ptr<IDrawContext> context) override {
        const Rectangle clip = context->clipExtents();
        const int firstRow = std::max(0, static_cast<int>(clip.y / cell));
        const int lastRow = std::min(99, static_cast<int>((clip.y + clip.height) / cell));
        const int firstColumn = std::max(0, static_cast<int>(clip.x / cell));
        const int lastColumn = std::min(99, static_cast<int>((clip.x + clip.width) / cell));
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const Rectangle box(c * cell, r * cell, cell, cell);
                context->setFillColor(ColorRGBA((r * 7 % 100) / 100.0, (c * 3 % 100) / 100.0, 0.5, 1));
                context->rect(box);
                context->fill();
                context->setStrokeColor(ColorRGBA(0, 0, 0, 1));
                context->rect(Rectangle(box.x + 2.5, box.y + 2.5, cell - 5, cell - 5));
                context->stroke();
            }
    }

protected:
    friend class AComponent;
    Cells() = default;
};

struct Scene {
    Scene() {
        auto window = rig.makeWindow(Rectangle(0, 0, 450, 350));
        auto view = AComponent::create<Cells>();
        view->setPreferredSize(Dimension(2000, 2000));
        pane = ScrollPane::create(view);
        pane->setBounds(10, 10, 400, 300);
        window->getContentPane()->add(pane);
        rig.show();
        buffer = Win32BufferedDraw::createBackBuffer(450, 350);
        window->getRootPane()->setSurface(buffer);
        window->getRootPane()->draw(window->getRootPane()->getDrawContext());
        manager = RedrawManager::currentManager(pane);
    }
    tarsel::glint::components::testing::WindowRig rig{tarsel::glint::components::testing::WindowRig::Screen::Headless};
    std::shared_ptr<ScrollPane> pane;
    std::shared_ptr<IImageSurface> buffer;
    std::shared_ptr<RedrawManager> manager;
};

Scene& scene() {
    static Scene* made = new Scene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void notches(benchmark::State& state, int mode) {
    Scene& s = scene();
    std::shared_ptr<Viewport> viewport = s.pane->getViewport();
    viewport->setScrollMode(mode);
    viewport->redraw();
    s.manager->paintDirtyRegions();
    std::shared_ptr<AComponent> view = viewport->getView();
    long i = 0;
    for (auto _ : state) {
        // 100 notches down, 100 up: always inside the range.
        events::MouseEvent wheel(view, Point2D(50, 50), 0, events::MouseEvent::GLINT_MOUSE_WHEEL);
        wheel.setWheelRotation((i++ / 100) % 2 == 0 ? 1.0f : -1.0f);
        view->processMouseEvent(wheel);
        s.manager->paintDirtyRegions();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_WheelNotchWithBlit(benchmark::State& state) { notches(state, Viewport::BACKING_STORE_MODE); }
BENCHMARK(BM_WheelNotchWithBlit)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_WheelNotchFullRepaint(benchmark::State& state) { notches(state, Viewport::BLIT_MODE); }
BENCHMARK(BM_WheelNotchFullRepaint)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

}  // namespace
