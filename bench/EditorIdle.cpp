// What an open editor costs while nothing moves in it: how often its GUI thread wakes and what the
// wakes cost, on an empty circuit and on a circuit of 100 processor nodes with their pins and knobs,
// against the same instance with its editor closed, in one run. The editor runs headless on the
// toolkit's loop with the fake clock of a manual pump: 2 s of the loop's time are run through, each
// due timer or task in turn, so the turns are the wake-ups the real loop would make, and the GUI
// thread's CPU time they took is what they would cost in those 2 s. Goal: at most 50 wake-ups a
// second with the editor open, none with it closed (also after it was open).
//
// Beside them, 20 peak trackers fed from the entry, each with the knob of its output, moved by the
// audio: an audio thread processes the blocks that the loop's time calls for, 10 ms at a time,
// with a level that rises and falls, so every knob moves at each of its refreshes. Counted: the
// GUI thread's share of a core, its wake-ups, the knob refreshes and the pixels the view drew
// again per refresh (a moving knob should cost its own area, 55 × 55 and its flag). Goal: at most
// 10 % of a core.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "com/Settings.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/ShellHost.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/glint/KeptPicture.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using gwl::gui::components::GridwellEditor;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlParameter;
using gwl::gui::components::GwlProcessorNode;
using Entry = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;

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
    /// `count` peak trackers in a row across the view's middle, each fed from the entry; their
    /// output knobs, made with them, in `knobs`.
    void addTrackers(int count, std::vector<std::shared_ptr<GwlParameter>>& knobs) {
        auto view = editor().getCurrentView();
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        auto control = gwl::gui::GwlControl::instance(view);
        std::shared_ptr<Entry> entry;
        for (const auto& child : view->getContentPane()->getComponents())
            if ((entry = std::dynamic_pointer_cast<Entry>(child.lock()))) break;
        if (!entry) throw std::runtime_error("no entry");
        const Point2D origin = view->getViewport()->getViewPosition();
        for (int i = 0; i < count; ++i) {
            auto node =
                std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.PeakTracker")(view));
            if (!node) throw std::runtime_error("no peak tracker");
            view->getSelection()->clearSelection();
            view->getViewport()->setViewPosition(
                Point2D(origin.x() + (i % 10) * width / 10.0, origin.y() + height / 3.0 + (i / 10) * height / 4.0));
            control->addProcessor(view, node);
            for (const auto& ref : view->getSelection()->getSelected())
                if (auto knob = std::dynamic_pointer_cast<GwlParameter>(ref.lock())) knobs.push_back(knob);
            if (!control->connect(view, entry, node->getInput(0))) throw std::runtime_error("not fed");
        }
        view->getViewport()->setViewPosition(origin);
        view->getSelection()->clearSelection();
        if (knobs.size() != static_cast<std::size_t>(count)) throw std::runtime_error("a tracker without its knob");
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

/// The host's audio thread: processes as many blocks as it is asked for, while the GUI thread
/// waits, at a level that follows the blocks' time.
class AudioThread {
public:
    explicit AudioThread(gwl::gui::testkit::ShellHost& host) : host(host), worker([this] { run(); }) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(frames, 0.0f);
            out[c].assign(frames, 0.0f);
        }
    }
    ~AudioThread() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }
    /// Processes the blocks that `ms` of the host's time take.
    void play(std::chrono::milliseconds ms) {
        owed += 44.1 * static_cast<double>(ms.count());
        int blocks = 0;
        while (owed >= frames) {
            owed -= frames;
            ++blocks;
        }
        if (blocks == 0) return;
        std::unique_lock<std::mutex> hold(mutex);
        asked = blocks;
        wake.notify_all();
        wake.wait(hold, [this] { return asked == 0; });
    }
    static constexpr int frames = 512;

private:
    void run() {
        std::unique_lock<std::mutex> hold(mutex);
        while (true) {
            wake.wait(hold, [this] { return quit || asked > 0; });
            if (quit) return;
            for (; asked > 0; --asked) {
                // A level between 0.1 and 0.9 that goes up and down about once a second.
                const float level = static_cast<float>(0.5 + 0.4 * std::sin(2 * 3.141592653589793 * blocks / 86.0));
                ++blocks;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < frames; ++i) in[c][static_cast<std::size_t>(i)] = i % 2 ? level : -level;
                float* inputs[2] = {in[0].data(), in[1].data()};
                float* outputs[2] = {out[0].data(), out[1].data()};
                host.process(inputs, outputs, frames);
            }
            wake.notify_all();
        }
    }

    gwl::gui::testkit::ShellHost& host;
    std::vector<float> in[2], out[2];
    double owed = 0;  // GUI thread
    long blocks = 0;  // audio thread
    std::mutex mutex;
    std::condition_variable wake;
    int asked = 0;      // guarded by mutex
    bool quit = false;  // guarded by mutex
    std::thread worker;
};

void BM_EditorOpen20MovingKnobs(benchmark::State& state) {
    IdleScene& s = idleScene();
    s.open();  // the 100 volumes come back with the view's state
    std::vector<std::shared_ptr<GwlParameter>> knobs;
    s.addTrackers(20, knobs);
    auto refreshes = std::make_shared<std::atomic<long>>(0);
    std::vector<boost::signals2::scoped_connection> connections;
    for (const auto& knob : knobs)
        connections.emplace_back(knob->propertyEvents().addEventListener(
            [refreshes](void*, const tarsel::com::events::PropertyChanged& event) {
                if (event.name == GwlComponent::LOWER_FLAG_TEXT_PROPERTY) ++*refreshes;
            }));
    const KeptPicture& picture = s.editor().getCurrentView()->getKeptPicture();
    {
        AudioThread audio(s.host);
        for (int i = 0; i < 50; ++i) {  // settled: the knobs move already
            audio.play(10ms);
            s.pump.advance(10ms);
        }
        for (auto _ : state) {
            const auto turnsBefore = s.pump.loop().turnCount();
            const long refreshesBefore = refreshes->load();
            const std::uint64_t drawnBefore = picture.drawnPixels();
            double cpu = 0;
            constexpr int steps = 200;  // 2 s
            for (int i = 0; i < steps; ++i) {
                audio.play(10ms);
                const double before = threadCpuSeconds();
                s.pump.advance(10ms);
                cpu += threadCpuSeconds() - before;
            }
            const auto turns = s.pump.loop().turnCount() - turnsBefore - 2 * steps;
            const long refreshed = refreshes->load() - refreshesBefore;
            state.SetIterationTime(2.0);
            state.counters["wakeups_per_s"] = static_cast<double>(turns) / 2.0;
            state.counters["gui_cpu_percent"] = 100.0 * cpu / 2.0;
            state.counters["knob_refreshes_per_s"] = static_cast<double>(refreshed) / 2.0;
            state.counters["view_drawn_px_per_refresh"] =
                refreshed > 0
                    ? static_cast<double>(picture.drawnPixels() - drawnBefore) / static_cast<double>(refreshed)
                    : 0.0;
        }
    }
    connections.clear();
    s.close();
}
BENCHMARK(BM_EditorOpen20MovingKnobs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Closed again after it was open: nothing of the editor may go on ticking.
void BM_EditorClosedAfterItWasOpen(benchmark::State& state) { measure(state, idleScene()); }
BENCHMARK(BM_EditorClosedAfterItWasOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
