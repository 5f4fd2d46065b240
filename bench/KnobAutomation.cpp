// What an open editor costs the host's audio thread under automation. Three instances of the
// effect build run in one process: the first has an editor with a knob on each of its 512 host
// parameters; the second has no editor (the baseline); the third has no editor either, but an
// empty value listener on each host parameter, which tells the cost of the parameter's signal
// calling one listener apart from what the knob's listener does inside it. An audio-like thread
// sets all 512 host parameters of an instance through the plug-in's entry and then processes one
// block of 64 frames, going through the three instances block by block in a rotating order, so
// that all of them see the same machine. Meanwhile the GUI thread (this one, on the toolkit's
// loop, its clock following the real one) ticks and refreshes the knobs; with the second argument
// 0 it never ticks, and the knobs' marks stay set.
//
// Counters: the median and the 99th percentile of the audio thread's time per block with the
// editor, without it and with the empty listeners (microseconds), the ratios of the editor's block
// (and of the empty listeners' median block) to the baseline's, the allocations per block on the
// audio thread with the editor, and the knob refreshes the GUI made (and the events the empty
// listeners heard).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/AutomatedBlock.h"
#include "bench/Percentiles.h"
#include "gui/ParameterKnobs.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlParameter.h"
#include "gui/testing/ControllerRig.h"
#include "gui/testing/KnobControl.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

namespace counter = tarsel::com::testing::allocationCounter;
using Volume = gwl::gui::components::GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>;

constexpr int parameters = benchkit::automatedParameters;
constexpr int frames = 64;

void BM_KnobAutomation(benchmark::State& state) {
    tarsel::glint::components::ManualGuiPump pump;  // this thread is the GUI thread
    const tarsel::com::audioHandoff::Owner handoff;
    gwl::gui::testkit::InstalledKnobControl control;
    gwl::gui::testkit::ControllerRig editor(44100.0f, frames);
    gwl::gui::testkit::ShellHost plain, listened;
    plain.start(44100.0f, frames);
    listened.start(44100.0f, frames);

    auto node = Volume::create();
    editor.view->addComponent(node, 4.0f, false);
    std::vector<std::shared_ptr<gwl::gui::components::GwlComponent>> knobs;
    std::vector<boost::signals2::scoped_connection> connections;
    std::vector<com::events::ScopedValueChangedConnection> valueConnections;
    auto refreshes = std::make_shared<std::atomic<long>>(0);
    long heard = 0;  // by the empty listeners, on the audio thread
    for (int i = 0; i < parameters; ++i) {
        auto knob =
            gwl::gui::parameterKnobs::createKnobForParameter(editor.view, node, editor.model()->getHostParameter(i));
        if (!knob) {
            state.SkipWithError("a knob was not made");
            return;
        }
        connections.emplace_back(knob->propertyEvents().addEventListener(
            [refreshes](void*, const tarsel::com::events::PropertyChanged& event) {
                if (event.name == gwl::gui::components::GwlComponent::LOWER_FLAG_TEXT_PROPERTY) ++*refreshes;
            }));
        knobs.push_back(std::move(knob));
        auto other = listened.plug().getModelController()->getHostParameter(i);
        valueConnections.emplace_back(
            other->getValueChangedSender()->addValueChangedListener([&heard](void*, const float&) { ++heard; }));
    }

    const int blocks = static_cast<int>(state.range(0));
    const bool guiTicks = state.range(1) != 0;
    std::vector<double> withEditor, withoutEditor, withListeners;
    long allocations = 0;
    for (auto _ : state) {
        for (auto* times : {&withEditor, &withoutEditor, &withListeners}) {
            times->clear();
            times->reserve(static_cast<std::size_t>(blocks));
        }
        std::atomic<bool> done{false};
        std::thread audio([&] {
            const tarsel::com::audioHandoff::AudioScope scope;
            benchkit::BlockBuffers buffers(frames);
            for (int step = 0; step < blocks; ++step) {
                // The order rotates, so that no instance is always the one that meets what another
                // left in the caches.
                for (int k = 0; k < 3; ++k) {
                    switch ((step + k) % 3) {
                        case 0:
                            allocations += counter::countOnThisThread(
                                [&] { withEditor.push_back(benchkit::automatedBlock(editor.host, buffers, step)); });
                            break;
                        case 1: withoutEditor.push_back(benchkit::automatedBlock(plain, buffers, step)); break;
                        default: withListeners.push_back(benchkit::automatedBlock(listened, buffers, step));
                    }
                }
            }
            done.store(true);
        });
        // The GUI's clock follows the real one, so the knobs' 30 ms ticks come as they would.
        benchkit::followRealClock(pump, done, guiTicks);
        audio.join();
    }
    const double editorMedian = benchkit::percentile(withEditor, 0.5),
                 editorP99 = benchkit::percentile(withEditor, 0.99);
    const double plainMedian = benchkit::percentile(withoutEditor, 0.5),
                 plainP99 = benchkit::percentile(withoutEditor, 0.99);
    state.counters["editor_median_us"] = editorMedian;
    state.counters["editor_p99_us"] = editorP99;
    state.counters["plain_median_us"] = plainMedian;
    state.counters["plain_p99_us"] = plainP99;
    state.counters["listened_median_us"] = benchkit::percentile(withListeners, 0.5);
    state.counters["listened_p99_us"] = benchkit::percentile(withListeners, 0.99);
    state.counters["ratio_median"] = plainMedian > 0 ? editorMedian / plainMedian : 0.0;
    state.counters["ratio_p99"] = plainP99 > 0 ? editorP99 / plainP99 : 0.0;
    state.counters["listened_ratio_median"] =
        plainMedian > 0 ? benchkit::percentile(withListeners, 0.5) / plainMedian : 0.0;
    state.counters["allocations_per_block"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<long>(1, blocks * state.iterations()));
    state.counters["knob_refreshes"] = static_cast<double>(refreshes->load());
    state.counters["listened_events"] = static_cast<double>(heard);
}

BENCHMARK(BM_KnobAutomation)
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
