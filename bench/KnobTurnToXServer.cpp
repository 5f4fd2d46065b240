// A knob turned in a toolkit window of 800 × 600 on a private Xvfb, the whole way: the value
// changes, the redraw manager asks for the knob's area, the window paints its back buffer and sends
// the X server what changed, and a round trip makes sure the server has drawn it. Against the same
// turn sent as the whole window (what every repaint used to send) and a repaint of the whole tree,
// in the same run. Counters per repaint: the pixel bytes copied onto the window, and the bytes the
// process wrote to its sockets (the X connection; images may travel through shared memory instead).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowImpl.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

// Xlib after every header of ours: its macros must not reach them.
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::WindowRig;

namespace {

constexpr int width = 800, height = 600;

/// What the process has written so far (/proc/self/io), sockets included.
long long writtenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

enum class Turn { KnobArea, WholeWindow, WholeTree };

void turnTheKnob(benchmark::State& state, Turn turn) {
    WindowRig rig(WindowRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) {
        state.SkipWithError(rig.unavailable().c_str());
        return;
    }
    auto window = rig.makeWindow(Rectangle(0, 0, width, height));
    auto knob = Knob::create();
    window->getContentPane()->add(knob);
    knob->setBounds(380, 280, 40, 40);
    if (!rig.show()) {
        state.SkipWithError("the window did not open");
        return;
    }
    auto* impl = dynamic_cast<WindowImpl<Win32WindowImpl, Win32BufferedDraw>*>(window->getWindowImpl().get());
    Display* display = rig.x11()->getDisplay();
    const double low = knob->getMinimum(), high = knob->getMaximum();
    double pixelBytes = 0, socketBytes = 0;
    int step = 0;
    for (auto _ : state) {
        rig.pump().advance(40ms);  // past the throttle: the repaint is asked for at once
        XSync(display, False);
        const long long writtenBefore = writtenBytes();
        const auto start = std::chrono::steady_clock::now();
        knob->setValue(low + (high - low) * (++step % 36) / 35.0);
        if (turn == Turn::WholeWindow) window->invalidateWindowArea(Rectangle(0, 0, width, height));
        if (turn == Turn::WholeTree) window->getRootPane()->redraw();
        rig.pump().runPending();  // the paint
        XSync(display, False);    // the server has it
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        socketBytes += static_cast<double>(writtenBytes() - writtenBefore);
        for (const Rectangle& r : impl->getLastCopiedAreas()) pixelBytes += r.width * r.height * 4;
    }
    state.counters["pixelBytes"] = benchmark::Counter(pixelBytes, benchmark::Counter::kAvgIterations);
    state.counters["socketBytes"] = benchmark::Counter(socketBytes, benchmark::Counter::kAvgIterations);
}

void percentiles(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
    benchkit::addP99(b);
}

void BM_KnobTurnSendsItsArea(benchmark::State& state) { turnTheKnob(state, Turn::KnobArea); }
BENCHMARK(BM_KnobTurnSendsItsArea)->Apply(percentiles);

void BM_KnobTurnSentAsTheWholeWindow(benchmark::State& state) { turnTheKnob(state, Turn::WholeWindow); }
BENCHMARK(BM_KnobTurnSentAsTheWholeWindow)->Apply(percentiles);

void BM_WholeTreeRepaint(benchmark::State& state) { turnTheKnob(state, Turn::WholeTree); }
BENCHMARK(BM_WholeTreeRepaint)->Apply(percentiles);

}  // namespace
