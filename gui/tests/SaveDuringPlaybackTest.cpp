// ctest-label: subsystem-6
// A host saves its project while it plays (an autosave): the chunk is taken on another thread
// while the audio thread runs blocks in which switches fade and steps count down. The saved state
// must be one the circuit really was in between two blocks, never a mix of values torn by the
// audio thread: a second instance loaded with it then sounds exactly like the first from that
// block on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "gui/testing/RecordedDialogs.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ViewModelMap.h"

namespace {

using gwl::gui::testkit::RecordedDialogs;
using gwl::gui::testkit::ShellHost;
namespace model = gwl::processing;

constexpr std::int32_t playbackFrames = 64;
constexpr int playbackBlocks = 10000;

/// Block b's input: noise seeded by its number, so any block can be played again.
void playbackInput(int b, std::vector<float>& left, std::vector<float>& right) {
    std::mt19937 random(static_cast<unsigned>(b) + 1u);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    for (auto& x : left) x = value(random);
    for (auto& x : right) x = value(random);
}

/// What the host automates before block b: host parameter 0 drives the switch's selector and
/// flips every 37 blocks, so that a fade is under way most of the time.
void automateBefore(ShellHost& host, int b) {
    if (b % 37 == 0) host.setParameter(0, (b / 37) % 2 == 0 ? 1.0f : 0.0f);
}

/// Block b through the instance (after its automation); the two output channels, one after the other.
std::vector<float> playBlock(ShellHost& host, int b) {
    std::vector<float> inL(playbackFrames), inR(playbackFrames), outL(playbackFrames), outR(playbackFrames);
    playbackInput(b, inL, inR);
    automateBefore(host, b);
    float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    host.process(in, out, playbackFrames);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

/// entry → output switch (its first output to the exit) and entry → input step → exit; host
/// parameter 0 drives the switch's selector through a connection the map keeps.
void buildFadingCircuit(ShellHost& host) {
    auto controller = host.plug().getModelController();
    auto made = gwl::gui::testkit::chain(host.plug(), {"internal.OutputSwitch"});
    ASSERT_EQ(made.size(), 1u);
    auto step = controller->createNode("gwl.processing.internal.InputStep", false);
    ASSERT_TRUE(step);
    ASSERT_TRUE(controller->connectNodes(controller->getEntryNode(), step->getInput(0)));
    ASSERT_TRUE(controller->connectNodes(step->getOutput(0), controller->getExitNode()));
    auto connected = gwl::gui::testkit::connectHostParameter(host.plug(), 0, made[0]);
    ASSERT_TRUE(connected);
    auto map = std::dynamic_pointer_cast<model::ViewModelMap>(host.plug().getViewModelMap());
    ASSERT_TRUE(map);
    map->keep(connected.model);
}

TEST(SaveDuringPlayback, AStateSavedWhileTheAudioThreadRunsSoundsLikeTheOriginalFromThatBlockOn) {
    RecordedDialogs dialogs;
    ShellHost first;
    first.start(48000.0f, playbackFrames);
    buildFadingCircuit(first);
    if (HasFatalFailure()) return;

    std::vector<std::vector<float>> played(playbackBlocks);
    // Blocks begun (counted before their automation) and blocks done (counted once played).
    std::atomic<int> begun{0};
    std::atomic<int> done{0};
    std::thread audio([&] {
        for (int b = 0; b < playbackBlocks; ++b) {
            begun.store(b + 1, std::memory_order_release);
            played[static_cast<std::size_t>(b)] = playBlock(first, b);
            done.store(b + 1, std::memory_order_release);
            // Roughly a real-time pace, so that a save spans a handful of blocks, not hundreds.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    while (done.load(std::memory_order_acquire) < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = done.load(std::memory_order_acquire);
    const std::vector<char> saved = first.getChunk();
    const int after = begun.load(std::memory_order_acquire);
    // More saves while it plays: none of them may disturb the audio thread or tear a value.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(first.getChunk().empty());
    audio.join();
    ASSERT_FALSE(saved.empty());
    ASSERT_LE(after + 40, playbackBlocks);

    // The state is the one from which block k on was played, for some before <= k <= after:
    // played from there, a second instance gives the first's blocks exactly. The bounds hold
    // however the threads are scheduled: a block played just before the save may be counted done
    // only after the save has ended, but it was counted begun before the save.
    int matched = -1;
    for (int k = before; k <= after && matched < 0; ++k) {
        ShellHost second;
        second.start(48000.0f, playbackFrames);
        ASSERT_GT(second.setChunk(saved), 0);
        bool same = true;
        for (int b = k; b < k + 40 && same; ++b) same = playBlock(second, b) == played[static_cast<std::size_t>(b)];
        if (same) matched = k;
    }
    EXPECT_GE(matched, 0) << "no block between " << before << " and " << after << " sounds like the saved state";
    EXPECT_TRUE(dialogs.recorder->shown.empty());
}

}  // namespace
