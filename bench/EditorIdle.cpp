// What an open editor costs while nothing moves in it: how often its GUI thread wakes and what the
// wakes cost, on an empty circuit and on a circuit of 100 processor nodes with their pins and knobs,
// against the same instance with its editor closed, in one run. The editor runs headless on the
// toolkit's loop with the fake clock of a manual pump: 2 s of the loop's time are run through, each
// due timer or task in turn, so the turns are the wake-ups the real loop would make, and the GUI
// thread's CPU time they took is what they would cost in those 2 s. Goal: at most 50 wake-ups a
// second with the editor open.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "com/Settings.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/ShellHost.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using gwl::gui::components::GridwellEditor;
using gwl::gui::components::GwlProcessorNode;

namespace {

constexpr int width = 1280, height = 800;

double threadCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

struct IdleScene {
    IdleScene() {
        com::Settings::instance().setInt("editorWidth", width);
        com::Settings::instance().setInt("editorHeight", height);
        setNativeBackend(screen);
        host.start(44100.0f, 512);
        hostWindow = screen->createHostWindow(Rectangle(0, 0, width, height));
    }
    GridwellEditor& editor() { return dynamic_cast<GridwellEditor&>(*AudioEffect::of(host.effect())->getEditor()); }
    void open() {
        if (host.dispatch(effEditOpen, 0, 0, hostWindow) != 1 || !editor().isOpen())
            throw std::runtime_error("the editor did not open");
    }
    void close() { host.dispatch(effEditClose); }
    /// 100 volumes added by the controller, spread over the view.
    void fill() {
        auto view = editor().getCurrentView();
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        auto control = gwl::gui::GwlControl::instance(view);
        const Point2D origin = view->getViewport()->getViewPosition();
        for (int i = 0; i < 100; ++i) {
            auto node =
                std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Volume")(view));
            if (!node) throw std::runtime_error("no volume node");
            view->getSelection()->clearSelection();
            view->getViewport()->setViewPosition(
                Point2D(origin.x() + (i % 10) * width / 10.0, origin.y() + (i / 10) * height / 10.0));
            control->addProcessor(view, node);
        }
        view->getViewport()->setViewPosition(origin);
        view->getSelection()->clearSelection();
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    gwl::gui::testkit::ShellHost host;
    void* hostWindow = nullptr;
};

IdleScene& idleScene() {
    static IdleScene* made = new IdleScene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void measure(benchmark::State& state, IdleScene& s) {
    s.pump.advance(500ms);  // settled: what an open or an edit set off is over
    for (auto _ : state) {
        const auto turnsBefore = s.pump.loop().turnCount();
        const double cpuBefore = threadCpuSeconds();
        s.pump.advance(2000ms);
        const double cpu = threadCpuSeconds() - cpuBefore;
        // advance runs one turn before and one after the due ones.
        const auto turns = s.pump.loop().turnCount() - turnsBefore - 2;
        state.SetIterationTime(2.0);
        state.counters["wakeups_per_s"] = static_cast<double>(turns) / 2.0;
        state.counters["gui_cpu_percent"] = 100.0 * cpu / 2.0;
    }
}

void BM_EditorClosed(benchmark::State& state) { measure(state, idleScene()); }
BENCHMARK(BM_EditorClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditorOpenEmptyCircuit(benchmark::State& state) {
    IdleScene& s = idleScene();
    s.open();
    measure(state, s);
    s.close();
}
BENCHMARK(BM_EditorOpenEmptyCircuit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditorOpen100Volumes(benchmark::State& state) {
    IdleScene& s = idleScene();
    s.open();
    s.fill();
    measure(state, s);
    s.close();
}
BENCHMARK(BM_EditorOpen100Volumes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
