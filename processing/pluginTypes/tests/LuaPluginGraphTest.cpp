// ctest-label: subsystem-8
// Lua plug-ins as nodes of a graph, made through the model factory and the plug-in factory: the
// example scripts process audio and MIDI and keep their data through the saved state; broken
// scripts give silence; other threads may use the script while the audio thread runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "processing/testing/GraphRig.h"
#include "processing/testing/LuaTestKit.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using gwl::processing::LuaImpl;
using processing::testkit::GraphRig;

// Builds a graph around a single Lua node with makeLuaRig, drives it with sine blocks or MIDI
// events and compares the output with what the script should give. Checks on the script's inner
// state go through run, which executes Lua code in the node. Tests of saved state restore into a
// second rig, so what they read there cannot be left over from the first. Each test checks that
// the node was made before it uses luaOf or run, as both dereference it.
std::string luaTypeName(const std::string& location) {
    processing::PluginInfo info;
    info.location = location;
    info.plugin_type = processing::PluginInfo::Lua;
    return info.getTypeName();
}

// The block size is set on the host before the graph and the node are created, so both can already
// see it then. The node stays null if the factory makes none.
GraphRig makeLuaRig(const std::string& location, std::int32_t blockSize = 64) {
    gwl::processing::registerPluginNodes();
    gwl::processing::registerLuaPlugin();
    GraphRig rig;
    rig.host = std::make_shared<processing::testkit::TestHost>();
    rig.host->blockSize = blockSize;
    rig.graph = processing::Graph::create(rig.host);
    rig.node = gwl::processing::ModelFactory::instance().createPlugin(luaTypeName(location), rig.host);
    if (rig.node) processing::testkit::wire(*rig.graph, rig.node);
    return rig;
}

std::shared_ptr<LuaImpl> luaOf(const GraphRig& rig) { return std::dynamic_pointer_cast<LuaImpl>(rig.node->getImpl()); }

// Returns the error text instead of throwing, so a failed Lua assert shows its message in the test
// output. An empty string means success.
std::string run(const GraphRig& rig, const std::string& code) {
    try {
        luaOf(rig)->execute(code);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(LuaPluginGraph, TheGainExampleProcessesAndKeepsItsGain) {
    GraphRig rig = makeLuaRig(processing::testkit::luaExample("gain.lua"));
    ASSERT_TRUE(rig.node);
    EXPECT_EQ(rig.node->getName(), "Lua gain");
    EXPECT_EQ(rig.node->getNumInputNodes(), 1u);
    EXPECT_EQ(rig.node->getNumOutputNodes(), 1u);
    ASSERT_EQ(rig.node->numParameters(), 1u);
    EXPECT_EQ(rig.node->getParameter(0)->getName(), "gain");
    double phase = 0;
    rig.runSine(64, 1, phase);
    for (std::size_t k = 0; k < 64; ++k) {
        EXPECT_FLOAT_EQ(rig.outL[k], 0.5f * rig.inL[k]);
        EXPECT_FLOAT_EQ(rig.outR[k], 0.5f * rig.inR[k]);
    }
    rig.node->getParameter(0)->setValue(0.25f);
    rig.runSine(64, 1, phase);
    EXPECT_FLOAT_EQ(rig.outL[10], 0.25f * rig.inL[10]);

    // Saved after the gain was moved to 0.25, so a restored node that started from the script's
    // own 0.5 would be noticed.
    const std::string saved = processing::testkit::save(rig);
    GraphRig back = processing::testkit::restore(saved, *rig.host);
    ASSERT_TRUE(back.node);
    ASSERT_TRUE(luaOf(back));
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 0.25f);
    // 32 frames instead of 64: the restored script has to cope with a block shorter than those
    // before.
    back.runSine(32, 1, phase);
    EXPECT_FLOAT_EQ(back.outL[5], 0.25f * back.inL[5]);
    EXPECT_EQ(luaOf(back)->getSkippedBlocks(), 0u);
}

TEST(LuaPluginGraph, TheTransposerExampleMovesNotesAndCountsThem) {
    GraphRig rig = makeLuaRig(processing::testkit::luaExample("transposer.lua"));
    ASSERT_TRUE(rig.node);
    std::vector<std::vector<unsigned char>> sent;
    // The connection is declared after sent and so is cut before sent is destroyed; the listener
    // holds a reference to that vector.
    boost::signals2::scoped_connection capture =
        rig.node->getImpl()->connectMidiOutListener([&sent](void*, tarsel::dsp::IMidiEvents* const& events) {
            for (std::int32_t i = 0; i < events->getNumEvents(); ++i) {
                const auto e = events->getMidiEvent(i);
                // Copies the bytes, so the check does not depend on how long the event's data
                // stays valid after the callback.
                sent.emplace_back(e.data, e.data + e.size);
            }
        });
    tarsel::dsp::DefaultMidiEvents events;
    const unsigned char on[3] = {0x91, 60, 100}, off[3] = {0x81, 60, 0}, high[3] = {0x90, 120, 1}, cc[3] = {0xB0, 7, 1};
    for (const unsigned char* e : {on, off, high, cc}) events.addEvent({3, 0, e});
    rig.node->onMidiEvents(&events);
    // Three events for four sent: 60 becomes 72 for note-on and note-off with the channel kept,
    // the controller passes unchanged, and 120 + 12 = 132 is above the highest MIDI note, 127, so
    // that note is dropped.
    const std::vector<std::vector<unsigned char>> expected = {{0x91, 72, 100}, {0x81, 72, 0}, {0xB0, 7, 1}};
    EXPECT_EQ(sent, expected);
    rig.node->getParameter(0)->setValue(-12.0f);
    sent.clear();
    rig.node->onMidiEvents(&events);
    EXPECT_EQ(sent.front(), (std::vector<unsigned char>{0x91, 48, 100}));

    GraphRig back = processing::testkit::restore(processing::testkit::save(rig), *rig.host);
    ASSERT_TRUE(back.node);
    // The count runs over both passes: two notes moved up, then three moved down, because 120 - 12
    // = 108 is in range. It is kept as a string, hence the comparison with '5'.
    EXPECT_EQ(run(back, "assert(gwl.plug:getPersistUserData('moved')[1] == '5')"), "");
}

TEST(LuaPluginGraph, TheSpectrumLoggerFindsTheSine) {
    GraphRig rig = makeLuaRig(processing::testkit::luaExample("spectrum-logger.lua"), 512);
    ASSERT_TRUE(rig.node);
    double phase = 0;
    const std::vector<float> out = rig.runSine(512, 8, phase);
    EXPECT_FLOAT_EQ(rig.outL[100], rig.inL[100]);  // passed through
    auto impl = luaOf(rig);
    std::size_t peaks = 0;
    for (const std::string& line : impl->getLogLines())
        if (line.find("[INFO] peak ") != std::string::npos) ++peaks;
    EXPECT_EQ(peaks, 4u);  // 8 blocks of 512 frames: four spectra of 1024 samples
    EXPECT_EQ(run(rig, "assert(math.abs(lastPeak - 440) < 50, lastPeak)"), "");
    // No audio runs through the restored node, so its lastPeak can only come from the saved state.
    GraphRig back = processing::testkit::restore(processing::testkit::save(rig), *rig.host);
    EXPECT_EQ(run(back, "assert(math.abs(lastPeak - 440) < 50, lastPeak)"), "");
}

TEST(LuaPluginGraph, BrokenScriptsOutputSilence) {
    // These scripts still give a node, so a failing script has to show as silence and not as a
    // node that is missing.
    for (const std::string name : {"process-error.lua", "endless-process.lua", "process-exit.lua", "init-fails.lua"}) {
        SCOPED_TRACE(name);
        GraphRig rig = makeLuaRig(processing::testkit::luaFixture(name));
        ASSERT_TRUE(rig.node);
        double phase = 0;
        // Three blocks, because the output has to be silent in the block where a script fails and
        // also in those after it.
        for (int i = 0; i < 3; ++i) {
            rig.runSine(64, 1, phase);
            EXPECT_EQ(rig.outL, std::vector<float>(64, 0.0f));
        }
    }
    // A missing file also gives a node, but one with no outputs; the reason is found in its status
    // text.
    GraphRig missing = makeLuaRig("/nowhere/gone.lua");
    ASSERT_TRUE(missing.node);
    EXPECT_EQ(missing.node->getStatusText(), "/nowhere/gone.lua not found");
    EXPECT_EQ(missing.node->getNumOutputNodes(), 0u);
}

TEST(LuaPluginGraph, OtherThreadsUseTheScriptWhileTheAudioThreadRuns) {
    GraphRig rig = makeLuaRig(processing::testkit::luaExample("gain.lua"));
    ASSERT_TRUE(rig.node);
    auto impl = luaOf(rig);
    std::atomic<bool> stop{false};
    // The thread uses rig and stop by reference, so it has to be joined before they go out of
    // scope.
    std::thread audio([&] {
        double phase = 0;
        while (!stop) rig.runSine(64, 1, phase);
    });
    auto gain = rig.node->getParameter(0);
    // The checks in this loop are EXPECT, not ASSERT: returning early would destroy a thread that
    // is still joinable, and that terminates the program.
    for (int i = 0; i < 200; ++i) {
        gain->setValue(static_cast<float>(i % 10) / 10.0f);
        EXPECT_EQ(run(rig, "gwl.plug:log('turn', " + std::to_string(i) + ")"), "");
        // Reloads at turns 0, 50, 100 and 150, and the state is read every twentieth turn, so both
        // overlap with running audio blocks.
        if (i % 50 == 0) impl->reload();
        if (i % 20 == 0) impl->getChunk();
    }
    stop = true;
    audio.join();
    // Checked after the join, when no block is running any more: the script has to have come
    // through valid, with no reload refused.
    EXPECT_TRUE(impl->getStateFlags() & LuaImpl::Valid);
    EXPECT_EQ(impl->getStateFlags() & LuaImpl::ReloadRefused, 0u);
}

}  // namespace
