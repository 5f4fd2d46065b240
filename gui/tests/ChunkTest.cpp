// ctest-label: subsystem-6
// The host's chunk: a state written by one instance plays the same in a second one; a chunk that
// cannot be read is refused with one line on standard error and leaves the running instance exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/testing/RecordedDialogs.h"
#include "gui/testing/ShellHost.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/parameter/Parameter.h"

namespace {

using gwl::gui::testkit::ShellHost;

using gwl::gui::testkit::RecordedDialogs;

constexpr std::int32_t frames = 256;

/// The output of `blocks` blocks of a fixed noise, both channels one after the other.
std::vector<float> play(ShellHost& host, int blocks) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
        for (auto& x : inL) x = value(random);
        for (auto& x : inR) x = value(random);
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        host.process(in, out, frames);
        all.insert(all.end(), outL.begin(), outL.end());
        all.insert(all.end(), outR.begin(), outR.end());
    }
    return all;
}

/// start -> volume -> pan -> end, the pan at 0.8, host parameters 0 and 7 set, and some script
/// data. (Parameter connections and their operators: StateRoundTripTest.)
void buildCircuit(ShellHost& host) {
    auto& plug = host.plug();
    auto made = gwl::gui::testkit::chain(plug, {"internal.Volume", "internal.Pan"});
    host.setParameter(0, 0.5f);
    host.setParameter(7, 0.25f);
    made[1].parameter->setValue(0.8f);
    plug.setScriptData({{"b", "2"}, {"a", "1"}, {"a", "0"}});
}

TEST(Chunk, AStateRestoresInASecondInstanceWithTheSameOutput) {
    ShellHost first;
    first.start(48000.0f, frames);
    buildCircuit(first);
    const auto chunk = first.getChunk();
    ASSERT_FALSE(chunk.empty());

    ShellHost second;
    second.start(48000.0f, frames);
    EXPECT_EQ(second.setChunk(chunk), static_cast<intptr_t>(chunk.size()));
    EXPECT_EQ(second.getParameter(0), 0.5f);
    EXPECT_EQ(second.getParameter(7), 0.25f);
    EXPECT_EQ(second.plug().getScriptData(), first.plug().getScriptData());
    EXPECT_EQ(second.plug().getGraph()->getProcessingOrder().size(),
              first.plug().getGraph()->getProcessingOrder().size());

    // A restored volume fades in from silence: compare once both have settled.
    play(first, 40);
    play(second, 40);
    const auto a = play(first, 8), b = play(second, 8);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](float x) { return x != 0.0f; }));

    // And the state written again reads back the same way.
    ShellHost third;
    third.start(48000.0f, frames);
    EXPECT_GT(third.setChunk(second.getChunk()), 0);
    EXPECT_EQ(third.getParameter(7), 0.25f);
    play(second, 40);
    play(third, 40);
    EXPECT_EQ(play(second, 4), play(third, 4));
}

TEST(Chunk, AChunkAskedBeforeOpenHoldsTheEmptyCircuit) {
    ShellHost first;
    const auto chunk = first.getChunk();
    EXPECT_TRUE(first.plug().isOpened());
    ASSERT_FALSE(chunk.empty());
    ShellHost second;
    second.start(48000.0f, frames);
    gwl::gui::testkit::chain(second.plug(), {"internal.Volume"});
    EXPECT_GT(second.setChunk(chunk), 0);
    const auto out = play(second, 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST(Chunk, ASizeOfZeroLoadsNothingAndSaysNothing) {
    RecordedDialogs dialogs;
    ShellHost host;
    char byte = 0;
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 0, &byte), 0);
    EXPECT_TRUE(host.plug().isOpened());
    EXPECT_TRUE(dialogs.recorder->shown.empty());
}

TEST(Chunk, DamagedChunksAreRefusedAndTheRunningStateStays) {
    ShellHost source;
    source.start(48000.0f, frames);
    buildCircuit(source);
    const auto good = source.getChunk();

    std::vector<std::pair<std::string, std::vector<char>>> damaged = {
        {"one zero byte", {0}},
        {"another plug-in's chunk", {'V', 's', 't', 'W', 0, 0, 0, 8, 'C', 'c', 'n', 'K', 1, 2, 3, 4}},
        {"another archive", {}},
        {"truncated", std::vector<char>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"cut after the header", std::vector<char>(good.begin(), good.begin() + 40)},
        {"end missing", std::vector<char>(good.begin(), good.end() - 48)},
    };
    const std::string foreign = "22 serialization::archive 19 0 0 1 2 3 4 5 6 7";
    damaged[2].second.assign(foreign.begin(), foreign.end());
    std::vector<char> changed = good;
    changed[changed.size() / 2] = changed[changed.size() / 2] == '7' ? '8' : '7';
    damaged.emplace_back("one byte changed", changed);

    ShellHost running;
    running.start(48000.0f, frames);
    buildCircuit(running);
    running.setParameter(7, 0.75f);
    play(running, 40);
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        RecordedDialogs dialogs;
        auto graph = running.plug().getGraph();
        auto info = running.plug().getHostInfoAdapter();
        const auto data = running.plug().getScriptData();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(running.setChunk(bytes), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The host's thread waits for no person: one line on standard error, no box.
        EXPECT_TRUE(dialogs.recorder->shown.empty());
        EXPECT_EQ(said.rfind("Gridwell: serialization failed:", 0), 0u) << said;
        EXPECT_EQ(said.find("serialization failed:", 30), std::string::npos) << "once: " << said;
        EXPECT_EQ(running.plug().getGraph(), graph);
        EXPECT_EQ(running.plug().getHostInfoAdapter(), info);
        EXPECT_EQ(running.plug().getScriptData(), data);
        EXPECT_EQ(running.getParameter(7), 0.75f);
    }
    // Still playing what it played: the same as a twin that never saw a damaged chunk.
    ShellHost twin;
    twin.start(48000.0f, frames);
    buildCircuit(twin);
    twin.setParameter(7, 0.75f);
    play(twin, 40);
    EXPECT_EQ(play(running, 4), play(twin, 4));
}

TEST(Chunk, EachSaveWritesOverTheLastInTheRoomItKeeps) {
    ShellHost host;
    host.start(48000.0f, frames);
    buildCircuit(host);
    void* first = nullptr;
    const std::int32_t firstSize = host.plug().getChunk(&first);
    ASSERT_GT(firstSize, 0);
    const std::string firstBytes(static_cast<const char*>(first), static_cast<std::size_t>(firstSize));
    void* second = nullptr;
    const std::int32_t secondSize = host.plug().getChunk(&second);
    EXPECT_EQ(second, first) << "the same state was written into new memory";
    ASSERT_EQ(secondSize, firstSize);
    EXPECT_EQ(std::string(static_cast<const char*>(second), static_cast<std::size_t>(secondSize)), firstBytes);
    EXPECT_EQ(host.plug().getChunkText(), firstBytes);

    // A larger state than the room held grows it and is written whole: a second instance plays it
    // the same.
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(i % 2 ? "internal.Pan" : "internal.Volume");
    gwl::gui::testkit::chain(host.plug(), keys);
    const auto larger = host.getChunk();
    ASSERT_GT(larger.size(), firstBytes.size());
    ShellHost twin;
    twin.start(48000.0f, frames);
    EXPECT_EQ(twin.setChunk(larger), static_cast<intptr_t>(larger.size()));
    EXPECT_EQ(twin.plug().getGraph()->getProcessingOrder().size(), host.plug().getGraph()->getProcessingOrder().size());
    play(host, 40);
    play(twin, 40);
    EXPECT_EQ(play(host, 4), play(twin, 4));
}

}  // namespace
