// ctest-label: subsystem-6
// A host that processes in place (one buffer per channel for input and output) hears what a host
// with output buffers of its own hears, bit for bit: at block lengths the graph writes straight
// into the host's buffers and at longer ones that come through the plug-in's own blocks; through a
// built-in processor and through a hosted plug-in that alone feeds the exit (it then writes into
// the host's buffers itself, which held the block's input).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gui/testing/ShellHost.h"
#include "processing/testing/HostingTestKit.h"

namespace {

using gwl::gui::testkit::ShellHost;

std::vector<float> signalOf(std::size_t n) {
    std::vector<float> signal(2 * n);
    for (std::size_t k = 0; k < 2 * n; ++k)
        signal[k] = static_cast<float>(k % 97) * 0.01f - static_cast<float>(k % 5) * 0.125f;
    return signal;
}

TEST(HostInPlace, InPlaceBuffersHearWhatSeparateOnesHear) {
    const std::string plugin = "vst2x.Plugin('" + ::processing::testkit::fixture("gain") + "')";
    for (const std::string& processor : {std::string("internal.Volume"), plugin}) {
        SCOPED_TRACE(processor);
        ShellHost host;
        host.start(48000.0f, 1024);
        gwl::gui::testkit::chain(host.plug(), {processor});
        for (const std::size_t n : {64u, 512u, 513u, 1024u}) {
            const std::vector<float> signal = signalOf(n);
            std::vector<float> in(signal), out(2 * n, 0.0f);
            float* ins[2] = {in.data(), in.data() + n};
            float* outs[2] = {out.data(), out.data() + n};
            host.process(ins, outs, static_cast<std::int32_t>(n));
            ASSERT_EQ(in, signal) << "inputs untouched, n " << n;
            // Both processors pass the block at their defaults (unity, and the fixture's 2 x 0.5).
            ASSERT_EQ(out, signal) << "n " << n;

            std::vector<float> shared(signal);
            float* both[2] = {shared.data(), shared.data() + n};
            host.process(both, both, static_cast<std::int32_t>(n));
            EXPECT_EQ(shared, out) << "in place, n " << n;
        }
    }
}

}  // namespace
