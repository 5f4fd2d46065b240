// What the user of an SVG skin feels: loading a skin into a component (read, Dummies, delegates,
// layout) against reading the same file into an image alone; painting the component against drawing
// its scene graph alone into the same surface; the z-ordered hit test over 100 and 1,000 Dummies
// against the container's plain first-hit search over the same children; one drag step of the
// skinned knob (the drag event to its handle, the value change, the handle's rotation and the
// repaint of the component) against drawing the knob's scene graph alone into the same surface.
// Per-call times give the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/svg/Image.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using Clock = std::chrono::steady_clock;

const std::string buttonSkin = std::string(GRIDWELL_SOURCE_DIR) + "/tarsel/glint/components/tests/skins/button.svg";
const std::string knobSkin = std::string(GRIDWELL_SOURCE_DIR) + "/tarsel/glint/components/tests/skins/knob.svg";

/// Records one time per call and reports the median and the 99th percentile in microseconds.
class Times {
public:
    template <class F>
    void time(F&& f) {
        const auto start = Clock::now();
        f();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    void report(benchmark::State& state, const std::string& prefix) {
        if (samples.empty()) return;
        std::sort(samples.begin(), samples.end());
        state.counters[prefix + "median_us"] = samples[samples.size() / 2];
        state.counters[prefix + "p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }

private:
    std::vector<double> samples;
};

void BM_LoadButtonSkin(benchmark::State& state) {
    Times component, imageOnly;
    for (auto _ : state) {
        component.time([] {
            auto svg = SvgComponent::create();
            svg->setSvgFile(buttonSkin);
            svg->setBounds(0, 0, 100, 60);
            svg->doLayout();
            benchmark::DoNotOptimize(svg.get());
        });
        imageOnly.time([] {
            auto image = svg::Image::create();
            image->loadFile(buttonSkin);
            benchmark::DoNotOptimize(image.get());
        });
    }
    component.report(state, "component_");
    imageOnly.report(state, "read_only_");
}
BENCHMARK(BM_LoadButtonSkin)->Unit(benchmark::kMicrosecond);

/// A document of n glint rectangles of 20 by 20 on a grid, every other one shifted by half a cell
/// so that neighbours overlap.
std::string gridDocument(int n, double& side) {
    const int perRow = static_cast<int>(std::ceil(std::sqrt(n)));
    side = perRow * 15.0 + 30.0;
    std::ostringstream text;
    text << "<svg width='" << side << "' height='" << side << "' xmlns='http://www.w3.org/2000/svg'>";
    for (int i = 0; i < n; ++i) {
        const double x = (i % perRow) * 15.0, y = (i / perRow) * 15.0;
        text << "<rect id='r" << i << "' class='glint' x='" << x << "' y='" << y << "' width='20' height='20' fill='#"
             << (i % 2 ? "3060a0" : "a06030") << "' stroke='none'/>";
    }
    text << "</svg>";
    return text.str();
}

std::shared_ptr<SvgComponent> gridComponent(int n) {
    double side = 0;
    const std::string text = gridDocument(n, side);
    auto svg = SvgComponent::create();
    svg->setSvgString(text);
    svg->setBounds(0, 0, side, side);
    svg->doLayout();
    return svg;
}

void BM_PaintComponent(benchmark::State& state) {
    auto svg = gridComponent(static_cast<int>(state.range(0)));
    auto& factory = CairoGlintFactory::getInstance();
    auto surface = factory.createImageSurface(static_cast<int>(svg->getWidth()), static_cast<int>(svg->getHeight()));
    auto graph = svg->getSvgObject()->getSceneGraph();
    Times component, graphOnly;
    for (auto _ : state) {
        component.time([&] { svg->paintComponent(factory.createContext(surface)); });
        graphOnly.time([&] { graph->draw(factory.createContext(surface)); });
    }
    component.report(state, "component_");
    graphOnly.report(state, "scene_graph_");
}
BENCHMARK(BM_PaintComponent)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FindComponentAt(benchmark::State& state) {
    auto svg = gridComponent(static_cast<int>(state.range(0)));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(0, svg->getWidth());
    std::vector<Point2D> points;
    for (int i = 0; i < 1024; ++i) points.emplace_back(at(random), at(random));
    Times zOrdered, firstHit;
    std::size_t i = 0;
    for (auto _ : state) {
        const Point2D& p = points[i++ % points.size()];
        zOrdered.time([&] { benchmark::DoNotOptimize(svg->findComponentAt(p, true)); });
        firstHit.time([&] { benchmark::DoNotOptimize(svg->AContainer::findComponentAt(p, true)); });
    }
    zOrdered.report(state, "z_ordered_");
    firstHit.report(state, "first_hit_");
}
BENCHMARK(BM_FindComponentAt)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// The knob skin stretched to side × side; a left press on the handle, then drag steps alternating
/// between 20 and 40 pixels above the press, so every step changes the value and turns the handle.
void BM_KnobDragStep(benchmark::State& state) {
    using events::MouseEvent;
    const double side = static_cast<double>(state.range(0));
    auto svg = SvgComponent::create();
    svg->setStretch(true);
    svg->setSvgFile(knobSkin);
    svg->setBounds(0, 0, side, side);
    svg->doLayout();
    auto handle = svg->getDummyById("#handle");
    auto model = svg->getDummyById("#knob")->getModel<DefaultBoundedRangeModel>();
    auto& factory = CairoGlintFactory::getInstance();
    auto surface = factory.createImageSurface(static_cast<int>(side), static_cast<int>(side));
    auto graph = svg->getSvgObject()->getSceneGraph();
    const Point2D grip(handle->getWidth() / 2, handle->getHeight() / 2);
    const auto send = [&](int type, double dy) {
        MouseEvent event(handle, Point2D(grip.x(), grip.y() - dy), MouseEvent::BUTTON_LEFT, type);
        handle->mouseEvents().notifyListeners(handle.get(), event);
    };
    send(MouseEvent::GLINT_MOUSE_PRESSED, 0);
    Times step, graphOnly;
    double dy = 20;
    for (auto _ : state) {
        dy = dy == 20 ? 40 : 20;
        step.time([&] {
            send(MouseEvent::GLINT_MOUSE_DRAGGED, dy);
            svg->paintComponent(factory.createContext(surface));
        });
        graphOnly.time([&] { graph->draw(factory.createContext(surface)); });
    }
    send(MouseEvent::GLINT_MOUSE_RELEASED, dy);
    if (std::abs(model->getValue() - dy / 200.0) > 1e-9) state.SkipWithError("the drag did not turn the knob");
    step.report(state, "drag_step_");
    graphOnly.report(state, "scene_graph_");
}
BENCHMARK(BM_KnobDragStep)->Arg(60)->Arg(480)->Unit(benchmark::kMicrosecond);

}  // namespace
