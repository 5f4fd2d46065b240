// ctest-label: subsystem-5
// A hosted plug-in that reports its delay while it processes: the circuit around it is aligned
// from that very block, whether the blocks come at real-time pace or a hundred times faster, the
// audio thread allocating nothing for it, and the host hears of the new total delay at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphRig.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace processing::testkit;

/// start -> plug-in -> end beside start -> end (the dry path).
GraphRig dryBesideWet(const std::string& kind, std::int32_t blockSize) {
    GraphRig rig = makeRig(fixture(kind), blockSize);
    if (rig.node) rig.graph->getJanitor()->connect(rig.graph->getStartNode(), rig.graph->getEndNode());
    return rig;
}

/// The host's record of the delay announcements.
struct DelayListener {
    std::atomic<std::uint64_t> last{0};
    std::atomic<int> count{0};
    std::chrono::steady_clock::time_point at{};
};

TEST(LatencyFromFirstBlock, DryAndWetAlignedFromTheFirstBlockAtAnySpeed) {
    const tarsel::com::audioHandoff::Owner handoff;
    for (double speed : {1.0, 100.0}) {
        SCOPED_TRACE(speed);
        GraphRig rig = dryBesideWet("latency", 64);
        ASSERT_TRUE(rig.node);
        EXPECT_EQ(rig.graph->getDelay(), 0u);  // nothing reported before the first block
        DelayListener heard;
        rig.graph->addEventListener([&heard](void*, const processing::GraphDelayChanged& event) {
            heard.last.store(event.delay);
            heard.at = std::chrono::steady_clock::now();
            heard.count.fetch_add(1);
        });

        const std::uint32_t n = 64;
        const int blocks = 200;
        const auto period = std::chrono::duration<double>(n / rig.host->sampleRate / speed);
        std::vector<float> input(std::size_t{n} * blocks), left;
        for (std::size_t k = 0; k < input.size(); ++k) input[k] = 0.001f * static_cast<float>(k % 997) - 0.4f;
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point firstBlockDone{};
        for (int b = 0; b < blocks; ++b) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      period * static_cast<double>(b)));
            const std::ptrdiff_t at = std::ptrdiff_t{b} * n;
            rig.inL.assign(input.begin() + at, input.begin() + at + n);
            rig.inR = rig.inL;
            {
                const tarsel::com::audioHandoff::AudioScope audio;
                rig.run(n);
            }
            if (b == 0) {
                firstBlockDone = std::chrono::steady_clock::now();
                EXPECT_EQ(rig.graph->getDelay(), 64u);
            }
            left.insert(left.end(), rig.outL.begin(), rig.outL.end());
        }
        // Dry (delayed by the circuit) and wet (delayed by the plug-in, gain 1) add up to twice the
        // input 64 samples late, from sample 0 on.
        std::size_t wrong = 0, firstWrong = left.size();
        for (std::size_t k = 0; k < left.size(); ++k) {
            const float expected = k < 64 ? 0.0f : 2.0f * input[k - 64];
            if (left[k] != expected && wrong++ == 0) firstWrong = k;
        }
        EXPECT_EQ(wrong, 0u) << "first misaligned sample " << firstWrong;

        // The host learned the delay once, through the handoff thread, not after a timer.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (heard.count.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(heard.last.load(), 64u);
        EXPECT_EQ(heard.count.load(), 1);
        if (heard.count.load() > 0) {
            EXPECT_LT(std::chrono::duration<double>(heard.at - firstBlockDone).count(), 0.1);
        }
        // The announcement of the plug-in reached the node and changed nothing further.
        tarsel::com::audioHandoff::drain();
        EXPECT_EQ(rig.node->getLatency(), 64u);
    }
}

TEST(LatencyFromFirstBlock, ADelayReportedWhileProcessingAllocatesNothingThere) {
    const tarsel::com::audioHandoff::Owner handoff;
    GraphRig rig = dryBesideWet("callbacks", 256);
    ASSERT_TRUE(rig.node);
    ASSERT_EQ(rig.graph->getDelay(), 64u);
    rig.inL.assign(256, 0.25f);
    rig.inR.assign(256, -0.25f);
    std::vector<float> inL = rig.inL, inR = rig.inR, outL(256), outR(256);
    auto block = [&] {
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        processing::Frames in(inputs, 256);
        const tarsel::com::audioHandoff::AudioScope audio;
        rig.graph->processBlock(&in, outputs, 256);
    };
    for (int b = 0; b < 10; ++b) block();
    AEffect* effect = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl())->getEffect();
    for (std::int32_t delay : {1000, 300, 5000}) {
        SCOPED_TRACE(delay);
        effect->dispatcher(effect, effVendorSpecific, vendorSetDelay, delay, nullptr, 0.0f);
        const long allocations = tarsel::com::testing::allocationCounter::countOnThisThread(block);
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(rig.node->getLatency(), static_cast<std::uint64_t>(delay));
        EXPECT_EQ(rig.graph->getDelay(), static_cast<std::uint64_t>(delay));
        // Twice the input once both paths have caught up with the new delay (the old contents
        // of the aligning stream are gone with the change).
        const auto caughtUp = static_cast<int>(delay / 256) + 2;
        for (int b = 0; b < caughtUp; ++b) block();
        EXPECT_EQ(outL, std::vector<float>(256, 2 * 0.25f * 2 * 0.5f));
    }
}

}  // namespace
