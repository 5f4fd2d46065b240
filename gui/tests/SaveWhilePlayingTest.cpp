// ctest-label: subsystem-6
// A save of a circuit that plays: what the audio thread sets block after block (the host's
// automation, between two blocks) is saved as it stood at one block boundary, never as a mix of
// two, while the blocks go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/RecordedDialogs.h"
#include "gui/testing/ShellHost.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/concreteAdapter/Volume.h"
#include "processing/parameter/Parameter.h"

namespace {

using gwl::gui::testkit::RecordedDialogs;
using gwl::gui::testkit::ShellHost;
using processing::parameter::Parameter;

constexpr std::int32_t boundaryFrames = 64;

/// The value every automated parameter takes before block b: one of its own for each block of a
/// run, exact in a float.
float valueOfBlock(int b) { return static_cast<float>(b % 4000 + 1) / 4096.0f; }

/// Plays blocks through the instance on a thread of its own until it goes, calling `before(b)`
/// ahead of block b (the host's automation), with a pause after each block.
class BoundaryPlayer {
public:
    BoundaryPlayer(ShellHost& host, std::chrono::microseconds pause, std::function<void(int)> before)
        : host(host), pause(pause), before(std::move(before)), worker([this] { play(); }) {}
    ~BoundaryPlayer() { stop(); }
    BoundaryPlayer(const BoundaryPlayer&) = delete;
    BoundaryPlayer& operator=(const BoundaryPlayer&) = delete;

    void stop() {
        running.store(false);
        if (worker.joinable()) worker.join();
    }
    /// Blocks begun (counted before their automation) and blocks done.
    int begun() const { return begunCount.load(std::memory_order_acquire); }
    int done() const { return doneCount.load(std::memory_order_acquire); }
    void waitForBlocks(int count) const {
        while (done() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    void play() {
        std::vector<float> inL(boundaryFrames, 0.25f), inR(boundaryFrames, -0.25f);
        std::vector<float> outL(boundaryFrames), outR(boundaryFrames);
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        for (int b = 0; running.load(); ++b) {
            begunCount.store(b + 1, std::memory_order_release);
            if (before) before(b);
            host.process(in, out, boundaryFrames);
            doneCount.store(b + 1, std::memory_order_release);
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
    }

    ShellHost& host;
    std::chrono::microseconds pause;
    std::function<void(int)> before;
    std::atomic<bool> running{true};
    std::atomic<int> begunCount{0};
    std::atomic<int> doneCount{0};
    std::thread worker;  // last: it starts once everything it uses is there
};

/// The volumes' values in a loaded instance.
std::vector<float> volumeValues(ShellHost& host) {
    std::vector<float> values;
    for (const auto& object : host.plug().getGraph()->getObjects())
        if (auto* volume = dynamic_cast<processing::Volume*>(object.get()))
            values.push_back(volume->getParameter(0)->getValue());
    return values;
}

TEST(SaveWhilePlaying, EveryValueTheAudioThreadSetsIsSavedAsItStoodAtOneBlockBoundary) {
    RecordedDialogs dialogs;
    ShellHost first;
    first.start(48000.0f, boundaryFrames);
    constexpr std::size_t volumes = 200;
    constexpr int hostAutomated = 16;
    const auto made = gwl::gui::testkit::chain(first.plug(), std::vector<std::string>(volumes, "internal.Volume"));
    std::vector<std::shared_ptr<Parameter>> automated;
    for (const auto& m : made) automated.push_back(m.parameter);
    ASSERT_EQ(automated.size(), volumes);

    // Before every block the host sets every volume and some of its own parameters to the block's
    // value, on the audio thread, as automation does.
    BoundaryPlayer player(first, std::chrono::microseconds(20), [&](int b) {
        const float v = valueOfBlock(b);
        for (const auto& p : automated) p->setValue(v);
        for (int i = 0; i < hostAutomated; ++i) first.setParameter(i, v);
    });
    player.waitForBlocks(50);
    const int before = player.done();
    const std::vector<char> saved = first.getChunk();
    const int after = player.begun();
    const int played = player.done();
    player.stop();
    ASSERT_FALSE(saved.empty());
    ASSERT_LT(after - before, 4000) << "the block values repeat within the save";

    ShellHost second;
    second.start(48000.0f, boundaryFrames);
    ASSERT_GT(second.setChunk(saved), 0);
    const std::vector<float> values = volumeValues(second);
    ASSERT_EQ(values.size(), volumes);
    const float boundary = values.front();
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], boundary) << "volume " << i;
    for (int i = 0; i < hostAutomated; ++i) EXPECT_EQ(second.getParameter(i), boundary) << "host parameter " << i;
    int block = -1;
    for (int k = before; k <= after && block < 0; ++k)
        if (valueOfBlock(k) == boundary) block = k;
    EXPECT_GE(block, 0) << "the saved value " << boundary << " is of no block between " << before << " and " << after;
    EXPECT_GT(played, before) << "no block was processed while the state was saved";
    EXPECT_TRUE(dialogs.recorder->shown.empty());
}

}  // namespace
