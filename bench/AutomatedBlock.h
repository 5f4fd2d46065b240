// What the automation benchmarks share: the host's stereo buffers of one block, one block of a host
// that sets every host parameter of the plug-in and then processes the audio, and the GUI's loop
// beside the audio thread.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "gui/testing/ShellHost.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace benchkit {

inline constexpr int automatedParameters = 512;

struct BlockBuffers {
    explicit BlockBuffers(int frames) : frames(frames) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(static_cast<std::size_t>(frames), 0.25f);
            out[c].assign(static_cast<std::size_t>(frames), 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    int frames;
    std::vector<float> in[2], out[2];
    float* inputs[2];
    float* outputs[2];
};

/// One block of the host: every host parameter set (values moving with `step`), then the audio.
/// Microseconds.
inline double automatedBlock(gwl::gui::testkit::ShellHost& host, BlockBuffers& buffers, int step) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < automatedParameters; ++i) host.setParameter(i, static_cast<float>((step + i) % 100) / 100.0f);
    host.process(buffers.inputs, buffers.outputs, buffers.frames);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

/// Runs the GUI on this thread until `done`, its clock following the real one so that its timers
/// tick as they would; with `ticking` false the clock stands still and no timer fires.
inline void followRealClock(tarsel::glint::components::ManualGuiPump& pump, const std::atomic<bool>& done,
                            bool ticking = true) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
        if (passed.count() > 0 && ticking) {
            pump.advance(passed);
            last += passed;
        }
    }
}

}  // namespace benchkit
