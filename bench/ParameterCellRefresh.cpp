// What an open browser of parameter rows costs the host's audio thread under automation. Two
// instances of the effect build run in one process: the first has a browser window open over its
// circuit, whose "Add Parameter" rows show the live values of all 512 host parameters (each row's
// value listener only marks the window); the second has none (the baseline). An audio-like thread
// sets all 512 host parameters of an instance through the plug-in's entry and then processes one
// block of 64 frames, going through the two instances block by block in a rotating order, so that
// both see the same machine. Meanwhile the GUI thread (this one, on the toolkit's loop, its clock
// following the real one) ticks and redraws the browser at most every 100 ms.
//
// Counters: the median and the 99th percentile of the audio thread's time per block with the
// browser and without it (microseconds), their ratios, the allocations per block on the audio
// thread with the browser, and the redraws the browser made for changed values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/AutomatedBlock.h"
#include "bench/Percentiles.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "gui/components/browser/testing/BrowserImages.h"
#include "gui/testing/ControllerRig.h"
#include "gui/testing/ShellHost.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

namespace counter = tarsel::com::testing::allocationCounter;

constexpr int parameters = benchkit::automatedParameters;
constexpr int frames = 64;

void BM_ParameterCellRefresh(benchmark::State& state) {
    auto screen = tarsel::glint::components::HeadlessBackend::create();
    gwl::gui::testkit::BrowserImages images;
    tarsel::glint::components::ManualGuiPump pump;  // this thread is the GUI thread
    const tarsel::com::audioHandoff::Owner handoff;
    gwl::gui::testkit::ControllerRig shown(44100.0f, frames);
    gwl::gui::testkit::ShellHost plain;
    plain.start(44100.0f, frames);

    auto circuitWindow = tarsel::glint::components::Window::create();
    circuitWindow->setWindowBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
    shown.view->setBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
    circuitWindow->getContentPane()->add(shown.view);
    auto browser = gwl::gui::components::GwlMainBrowser::create(circuitWindow);
    auto ctrl = gwl::gui::components::GwlMainBrowserCtrl::create();
    browser->setController(ctrl);
    browser->setWindowBounds(tarsel::glint::Rectangle(20, 20, 800, 400));
    browser->open();
    pump.advance(std::chrono::milliseconds(100));
    browser->init(shown.view);
    if (ctrl->getParameterListenerCount() < static_cast<std::size_t>(parameters)) {
        state.SkipWithError("the browser does not follow the host parameters");
        return;
    }

    const int blocks = static_cast<int>(state.range(0));
    std::vector<double> withBrowser, withoutBrowser;
    long allocations = 0;
    const std::uint64_t redrawsBefore = ctrl->getValueRedraws();
    for (auto _ : state) {
        withBrowser.clear();
        withoutBrowser.clear();
        withBrowser.reserve(static_cast<std::size_t>(blocks));
        withoutBrowser.reserve(static_cast<std::size_t>(blocks));
        std::atomic<bool> done{false};
        std::thread audio([&] {
            const tarsel::com::audioHandoff::AudioScope scope;
            benchkit::BlockBuffers buffers(frames);
            for (int step = 0; step < blocks; ++step) {
                for (int k = 0; k < 2; ++k) {
                    if ((step + k) % 2 == 0)
                        allocations += counter::countOnThisThread(
                            [&] { withBrowser.push_back(benchkit::automatedBlock(shown.host, buffers, step)); });
                    else
                        withoutBrowser.push_back(benchkit::automatedBlock(plain, buffers, step));
                }
            }
            done.store(true);
        });
        // The GUI's clock follows the real one, so the browser's 100 ms ticks come as they would.
        benchkit::followRealClock(pump, done);
        audio.join();
    }
    const double browserMedian = benchkit::percentile(withBrowser, 0.5),
                 browserP99 = benchkit::percentile(withBrowser, 0.99);
    const double plainMedian = benchkit::percentile(withoutBrowser, 0.5),
                 plainP99 = benchkit::percentile(withoutBrowser, 0.99);
    state.counters["browser_median_us"] = browserMedian;
    state.counters["browser_p99_us"] = browserP99;
    state.counters["plain_median_us"] = plainMedian;
    state.counters["plain_p99_us"] = plainP99;
    state.counters["ratio_median"] = plainMedian > 0 ? browserMedian / plainMedian : 0.0;
    state.counters["ratio_p99"] = plainP99 > 0 ? browserP99 / plainP99 : 0.0;
    state.counters["allocations_per_block"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<long>(1, blocks * state.iterations()));
    state.counters["browser_redraws"] = static_cast<double>(ctrl->getValueRedraws() - redrawsBefore);
    browser->close();
    circuitWindow->close();
    pump.advance(std::chrono::milliseconds(100));
}

BENCHMARK(BM_ParameterCellRefresh)->Args({20000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
