// ctest-label: subsystem-5
// The plug-in node with the fixture plug-ins: pins, audio through a graph, MIDI, latency and its
// changes, failures inside the plug-in, parameters, programs, the editor events, the saved state
// and the VST 2.x implementation's answers beneath it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "processing/pluginTypes/PluginFactory.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphRig.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/glint/Geometry.h"

namespace {

using namespace processing::testkit;
using gwl::processing::Plugin;
using processing::PluginInfo;

// Polls every 2 ms for at most 5 seconds. The condition is tested before the first sleep, so one
// that already holds returns at once; false means that the time ran out.
bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Sample k is scale * (k + 1), so the ramp starts at scale instead of 0 and no two samples are
// equal: a shifted, swapped or silent channel shows. The scales in use are powers of two, halves
// included, which keeps the values exact in float and allows comparison with EXPECT_EQ.
std::vector<float> nodeRamp(std::uint32_t n, float scale) {
    std::vector<float> v(n);
    for (std::uint32_t k = 0; k < n; ++k) v[k] = scale * static_cast<float>(k + 1);
    return v;
}

TEST(PluginNode, GainThroughAGraph) {
    GraphRig rig = makeRig(fixture("gain"));
    ASSERT_TRUE(rig.node);
    Plugin& node = *rig.node;
    EXPECT_EQ(node.getNumInputNodes(), 1u);
    EXPECT_EQ(node.getNumOutputNodes(), 1u);
    EXPECT_EQ(node.getInputNode(0)->getName(), "unnamed InputNode(0)");
    EXPECT_EQ(node.getOutputNode(0)->getName(), "unnamed OutputNode(0)");
    EXPECT_EQ(node.getName(), "Fixture gain");
    EXPECT_EQ(node.getPluginInfo().vendor, "Gridwell Fixtures");
    EXPECT_EQ(node.getPluginInfo().uid, fourCC('G', 'w', 'F', 'x'));
    EXPECT_EQ(node.getPluginInfo().plugin_type, PluginInfo::Vst2x);
    EXPECT_EQ(node.getPluginInfo().location, fixture("gain"));
    EXPECT_FALSE(node.isSynth());
    EXPECT_EQ(node.getStatusText(), "");
    EXPECT_EQ(node.getLatency(), 0u);
    ASSERT_EQ(node.numParameters(), 1u);
    EXPECT_EQ(node.getParameter(0)->getName(), "Gain");
    EXPECT_EQ(node.getParameter(0)->getUnit(), "dB");
    EXPECT_EQ(node.getParameter(0)->getDisplayText(), "50");
    // One parameter, so index 1 is already out of range and throws. A program name out of range
    // gives an empty text instead, see below.
    EXPECT_THROW(node.getParameter(1), std::out_of_range);

    // Reading the unnamed program's name selected it; the plug-in is back on its first program.
    EXPECT_EQ(node.getProgram(), 0);
    rig.inL = nodeRamp(64, 1.0f);
    rig.inR = nodeRamp(64, -1.0f);
    rig.run(64);
    EXPECT_EQ(rig.outL, nodeRamp(64, 1.0f));  // gain 2 * 0.5
    EXPECT_EQ(rig.outR, nodeRamp(64, -1.0f));
    // The factor is now 2 * 0.25 = 0.5: the first sample goes from 1 to 0.5, the last from 64 to
    // 32. The rig's inputs are not set again because processing leaves them as they were.
    node.getParameter(0)->setValue(0.25f);
    EXPECT_EQ(node.getParameter(0)->getDisplayText(), "25");
    rig.run(64);
    EXPECT_EQ(rig.outL, nodeRamp(64, 0.5f));

    // Programs: named by index, or by selecting them; an unnamed one is "Init <i>".
    EXPECT_EQ(node.getNumPrograms(), 2);
    EXPECT_EQ(node.getProgramName(0), "Unity");
    EXPECT_EQ(node.getProgramName(1), "Init 1");
    EXPECT_EQ(node.getProgramName(2), "");
    node.setProgram(1);
    EXPECT_EQ(node.getProgram(), 1);
    EXPECT_FLOAT_EQ(node.getParameter(0)->getValue(), 0.25f);
    // The parameter stood at 0.25 before this call, so the 0.5 read next can only come from the
    // program.
    node.setProgram(0);
    EXPECT_FLOAT_EQ(node.getParameter(0)->getValue(), 0.5f);  // every node parameter re-read
    // There are two programs, 0 and 1. An index beyond them is ignored without an exception and
    // the current program stays.
    node.setProgram(7);
    EXPECT_EQ(node.getProgram(), 0);
}

TEST(PluginNode, PinsFollowTheChannelCounts) {
    // Three inputs: two input pins, four input pointers; the second pin is not wired and feeds zeros.
    GraphRig three = makeRig(fixture("threein"));
    ASSERT_TRUE(three.node);
    // A pin carries a stereo pair, so three channels need two pins and the second is half used.
    EXPECT_EQ(three.node->getNumInputNodes(), 2u);
    EXPECT_EQ(three.node->getNumOutputNodes(), 1u);
    {
        auto j = three.graph->getJanitor();
        // The rig connects the start node to this pin as well, so the connection has to be taken
        // away for the case of an unwired pin. The braces end the janitor before the graph runs.
        j->removeConnection(three.graph->getStartNode(), three.node->getInputNode(1));
    }
    three.inL = nodeRamp(64, 1.0f);
    three.inR = nodeRamp(64, 2.0f);
    three.run(64);
    EXPECT_EQ(three.outL, nodeRamp(64, 1.0f));
    EXPECT_EQ(three.outR, nodeRamp(64, 2.0f));

    // A mono synth: no input pins, one output pin whose both channels carry channel 0.
    GraphRig synth = makeRig(fixture("synth"));
    ASSERT_TRUE(synth.node);
    EXPECT_EQ(synth.node->getNumInputNodes(), 0u);
    EXPECT_EQ(synth.node->getNumOutputNodes(), 1u);
    EXPECT_TRUE(synth.node->isSynth());
    // A block before any note shows that the sound checked below comes from the MIDI event.
    synth.run(64);
    EXPECT_EQ(synth.outL, std::vector<float>(64, 0.0f));
    tarsel::dsp::DefaultMidiEvents events;
    const unsigned char noteOn[] = {0x90, 0x3C, 127};
    const unsigned char sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0xF7};
    // The first field is the number of bytes, 3 for the note and 7 for the system exclusive
    // message, and has to match the array it goes with.
    events.addEvent({3, 0, noteOn});
    events.addEvent({7, 5, sysex});
    synth.graph->broadcastMidi(&events);
    synth.run(64);
    EXPECT_EQ(synth.outL, std::vector<float>(64, 1.0f));
    EXPECT_EQ(synth.outR, std::vector<float>(64, 1.0f));
    AEffect* synthEffect =
        std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(synth.node->getImpl())->getEffect();
    // Asks the plug-in itself through its effect structure. The fixture shows the byte count as a
    // parameter value, 7 bytes as 0.07.
    EXPECT_FLOAT_EQ(synthEffect->getParameter(synthEffect, 1), 0.07f);  // all seven sysex bytes arrived

    // The channel filter of the node: events of another channel do not reach the plug-in.
    synth.node->getChannelParameter()->setValue(1.0f / 17.0f + 0.001f);  // channel 2
    // A note-off for the key that is still sounding, on the first MIDI channel. If the filter let
    // it through, the output below would fall from 1.0 to silence.
    const unsigned char noteOff[] = {0x80, 0x3C, 0};
    tarsel::dsp::DefaultMidiEvents off;
    off.addEvent({3, 0, noteOff});
    synth.graph->broadcastMidi(&off);
    synth.run(64);
    EXPECT_EQ(synth.outL, std::vector<float>(64, 1.0f));
}

// The node reports its plug-in's delay, and a change announced by IOChanged rebuilds
// the graph's delay compensation.
TEST(PluginNode, LatencyAndItsChangesReachDelayCompensation) {
    GraphRig rig = makeRig(fixture("callbacks"));
    ASSERT_TRUE(rig.node);
    EXPECT_EQ(rig.node->getLatency(), 64u);
    EXPECT_EQ(rig.graph->getDelay(), 64u);
    AEffect* effect = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl())->getEffect();
    std::vector<std::string> seen;
    rig.node->PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) { seen.push_back(e.name); });
    // Goes to the plug-in directly, past the node, so the node learns nothing of the 200 samples
    // yet. The listener is in place before this so that the announcement cannot be missed.
    effect->dispatcher(effect, effVendorSpecific, vendorSetDelay, 200, nullptr, 0.0f);
    rig.run(64);  // the plug-in announces its new delay from inside processing
    EXPECT_EQ(rig.node->getLatency(), 200u);
    // Exactly one event, although the change also sets off work in the graph.
    EXPECT_EQ(seen, std::vector<std::string>{"process delay"});
    // The node's latency is right as soon as run returns, but the graph may rebuild its
    // compensation later, so its delay is waited for.
    EXPECT_TRUE(waitFor([&] { return rig.graph->getDelay() == 200u; }));
}

// Nothing the plug-in throws leaves the node; that block is silent, the next one sounds.
TEST(PluginNode, APluginThatThrowsGivesASilentBlock) {
    GraphRig rig = makeRig(fixture("crasher"));
    ASSERT_TRUE(rig.node);
    rig.inL = nodeRamp(64, 1.0f);
    rig.inR = nodeRamp(64, 1.0f);
    rig.node->getParameter(1)->setValue(0.3f);  // "Mode": throw from processing
    // The exception must end inside the node: let through, it would leave the graph in the middle
    // of a block.
    EXPECT_NO_THROW(rig.run(64));
    EXPECT_EQ(rig.outL, std::vector<float>(64, 0.0f));
    EXPECT_EQ(rig.inL, nodeRamp(64, 1.0f));  // the inputs are untouched
    rig.node->getParameter(1)->setValue(0.0f);
    // One throw does not switch the node off. With the mode back at 0 the ramp passes unchanged,
    // without a reload or any other step to revive it.
    rig.run(64);
    EXPECT_EQ(rig.outL, nodeRamp(64, 1.0f));
}

TEST(PluginNode, MidiFromThePluginLeavesThroughTheNode) {
    GraphRig rig = makeRig(fixture("callbacks"));
    ASSERT_TRUE(rig.node);
    std::vector<std::int32_t> sizes;
    // Only the sizes are copied out, so the test keeps no pointer into an event list that is valid
    // during the call.
    rig.node->addMidiEventListener([&](void*, tarsel::dsp::IMidiEvents* const& events) {
        for (std::int32_t i = 0; i < events->getNumEvents(); ++i) sizes.push_back(events->getMidiEvent(i).size);
    });
    AEffect* effect = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl())->getEffect();
    effect->dispatcher(effect, effVendorSpecific, vendorEmitMidi, 1, nullptr, 0.0f);
    rig.run(64);
    // Both events arrive, in the order in which the plug-in sent them.
    EXPECT_EQ(sizes, (std::vector<std::int32_t>{3, 5}));
    rig.node->getSendParameter()->setValue(0.0f);  // "send midi" off
    rig.run(64);
    // Still the two entries of the first block: with the parameter at 0 nothing was added.
    EXPECT_EQ(sizes.size(), 2u);
}

// openEditor needs a window that can give a handle; there is no real window behind this number.
struct FakeWindow : gwl::processing::IEditorWindow {
    std::uintptr_t getSystemHandle() override { return 0x1234; }
};

TEST(PluginNode, EditorSizeAndPositionEvents) {
    GraphRig rig = makeRig(fixture("callbacks"));
    ASSERT_TRUE(rig.node);
    std::vector<std::pair<std::string, tarsel::com::ArbitraryPtr>> seen;
    // The values are kept packed and are unpacked after the call, because their type depends on
    // the event: dimensions for the size, points for the position.
    rig.node->PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) { seen.emplace_back(e.name, e.value); });
    EXPECT_TRUE(rig.node->hasEditor());
    rig.node->openEditor(std::make_shared<FakeWindow>());
    // The rectangle (300 by 200), then the size the plug-in asks for while opening.
    ASSERT_EQ(seen.size(), 2u);
    using Sizes = std::pair<tarsel::glint::Dimension, tarsel::glint::Dimension>;
    Sizes first, second;
    tarsel::com::getValue(seen[0].second, first);
    tarsel::com::getValue(seen[1].second, second);
    EXPECT_EQ(seen[0].first, "editor-size");
    // Both halves of the pair carry the new size, so a listener reading either one gets the same
    // result.
    EXPECT_EQ(first, Sizes({300, 200}, {300, 200}));
    EXPECT_EQ(second, Sizes({640, 480}, {640, 480}));
    rig.node->openEditor(nullptr);
    // Opening with a null window is accepted and announces no size.
    EXPECT_EQ(seen.size(), 2u);

    // Emptied so that the positions below are counted from zero.
    seen.clear();
    auto x = rig.node->getEditorXParameter();
    EXPECT_EQ(x->getDisplayText(), "not set");
    EXPECT_EQ(x->getValue(), -1.0f);
    // Zero counts as unset just like the initial -1, but setting it still sends an event. That is
    // why two events are expected after the second setValue and the one examined is seen[1].
    x->setValue(0.0f);
    EXPECT_EQ(x->getDisplayText(), "not set");
    x->setValue(0.25f);
    EXPECT_EQ(x->getDisplayText(), "");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, "editor-position");
    std::pair<tarsel::glint::Point2D, tarsel::glint::Point2D> points;
    tarsel::com::getValue(seen[1].second, points);
    EXPECT_EQ(points.second.x(), 0.25);
    // Only x was set; y still reports its unset value of -1.
    EXPECT_EQ(points.second.y(), -1.0);
}

TEST(PluginNode, PluginThatCannotLoadIsAHarmlessNode) {
    // However loading fails, the caller gets a node it can hold: it has no pins, carries the
    // failure in its status text, is named after the file and leaves no library loaded.
    for (const std::string kind : {"noentry", "badmagic", "throws", "nullentry"}) {
        GraphRig rig = makeRig(fixture(kind));
        ASSERT_TRUE(rig.node) << kind;
        EXPECT_EQ(rig.node->getStatusText(), "could not load " + fixture(kind));
        EXPECT_FALSE(rig.node->getImpl()->isValid());
        EXPECT_EQ(rig.node->getNumInputNodes(), 0u);
        EXPECT_EQ(rig.node->getNumOutputNodes(), 0u);
        EXPECT_EQ(rig.node->getName(), kind);  // the file's stem
        EXPECT_EQ(rig.node->getProgram(), -1);
        EXPECT_FALSE(isLoaded(fixture(kind)));
    }
    // A shell without a chosen sub-plug-in makes no node and leaves nothing loaded.
    gwl::processing::registerPluginNodes();
    auto host = std::make_shared<TestHost>();
    // A shell alone does not say which plug-in is meant, so this is an exception and not a node
    // with a status text. A location with "@" and the number of a sub-plug-in does work, as the
    // factory test shows.
    EXPECT_THROW(gwl::processing::ModelFactory::instance().create(vstTypeName(fixture("shell")), host),
                 processing::ShellPluginException);
    EXPECT_FALSE(isLoaded(fixture("shell")));
}

// Closing (and destroying) the node ends the bindings of its parameters to the implementation:
// parameters held elsewhere may be set afterwards without reaching an unloaded plug-in.
TEST(PluginNode, ParametersOutliveTheirPlugin) {
    // Declared outside the block so that it outlives the rig, the node and, at the end, the
    // implementation.
    std::shared_ptr<processing::parameter::Parameter> kept;
    {
        GraphRig rig = makeRig(fixture("chunk"));
        ASSERT_TRUE(rig.node);
        kept = rig.node->getParameter(1);
        auto impl = rig.node->getImpl();
        // While the plug-in is open, its effect pointer leads back to the implementation that owns
        // it.
        EXPECT_EQ(gwl::processing::effectInstances().find(
                      std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(impl)->getEffect()),
                  impl.get());
        {
            auto j = rig.graph->getJanitor();
            // The graph holds the node as well as the rig does. Both must let go before the node
            // is destroyed, hence this call and the reset that follows.
            j->removeProcessAdapter(rig.node);
        }
        rig.node.reset();
        // The library is gone although `impl` still holds the implementation, so it is the end of
        // the node that closes the plug-in, not the end of the last reference to the
        // implementation.
        EXPECT_FALSE(isLoaded(fixture("chunk")));
        kept->setValue(0.9f);  // the implementation still lives (held here), closed
        // A closed implementation points to a common null effect instead of a null pointer, so
        // code that still asks for the effect gets an object.
        EXPECT_EQ(std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(impl)->getEffect(),
                  &processing::nullEffect());
    }
    // By now the implementation is destroyed too, and the parameter is a plain value with nothing
    // behind it.
    kept->setValue(0.1f);
    EXPECT_FLOAT_EQ(kept->getValue(), 0.1f);
}

TEST(PluginNode, SavedNodeRestoredSoundsTheSame) {
    GraphRig rig = makeRig(fixture("chunk"), 128);
    ASSERT_TRUE(rig.node);
    rig.node->getParameter(0)->setValue(0.3f);
    rig.node->getParameter(2)->setValue(0.7f);
    rig.node->getEditorXParameter()->setValue(0.4f);
    // Some audio passes first, so that the state is saved from a plug-in in use and not from one
    // just loaded.
    double phase = 0;
    rig.runSine(128, 2, phase);
    const std::string saved = save(rig);
    // The plug-in record is written twice, the chunk as binary data.
    std::size_t count = 0;
    for (auto at = saved.find(fixture("chunk")); at != std::string::npos; at = saved.find(fixture("chunk"), at + 1))
        ++count;
    EXPECT_GE(count, 2u);

    GraphRig back = restore(saved, *rig.host);
    ASSERT_TRUE(back.node);
    EXPECT_EQ(back.node->getStatusText(), "");
    EXPECT_TRUE(back.node->isProcessingEnabled());
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(back.node->getParameter(2)->getValue(), 0.7f);
    EXPECT_FLOAT_EQ(back.node->getEditorXParameter()->getValue(), 0.4f);
    EXPECT_EQ(back.node->getName(), "Fixture chunk");
    // One phase variable for each rig, both starting at the same value, so the two process the
    // same sine and their outputs can be compared sample by sample.
    double phaseA = 1000, phaseB = 1000;
    EXPECT_EQ(back.runSine(128, 4, phaseB), rig.runSine(128, 4, phaseA));
    // The restored parameters drive the restored plug-in.
    back.node->getParameter(0)->setValue(0.5f);
    // The original gets the same change. If the restored parameter were no longer tied to its
    // plug-in, only this rig would change its sound and the comparison would fail.
    rig.node->getParameter(0)->setValue(0.5f);
    EXPECT_EQ(back.runSine(128, 2, phaseB), rig.runSine(128, 2, phaseA));

    // A node without chunk (size 0 saved) restores as well.
    GraphRig gain = makeRig(fixture("gain"));
    GraphRig gainBack = restore(save(gain), *gain.host);
    ASSERT_TRUE(gainBack.node);
    double p1 = 0, p2 = 0;
    EXPECT_EQ(gainBack.runSine(64, 2, p1), gain.runSine(64, 2, p2));
}

// A plug-in that keeps no chunk has its settings only in the node's parameters: they go to the
// plug-in when it is opened again, not the plug-in's defaults to them.
TEST(PluginNode, SettingsOfAPluginWithoutChunkSurviveAReload) {
    GraphRig rig = makeRig(fixture("gain"));
    ASSERT_TRUE(rig.node);
    rig.node->getParameter(0)->setValue(0.3f);
    GraphRig back = restore(save(rig), *rig.host);
    ASSERT_TRUE(back.node);
    // Compared exactly: the value must come back from the archive as the same float, not just a
    // close one.
    EXPECT_EQ(back.node->getParameter(0)->getValue(), 0.3f);
    EXPECT_EQ(back.node->getParameter(0)->getDisplayText(), "30");
    AEffect* effect = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(back.node->getImpl())->getEffect();
    // The node's parameter would read 0.3 even if the plug-in had stayed at its default, so the
    // plug-in is asked as well.
    EXPECT_EQ(effect->getParameter(effect, 0), 0.3f);
    double p1 = 0, p2 = 0;
    EXPECT_EQ(back.runSine(64, 3, p1), rig.runSine(64, 3, p2));
}

// A plug-in that keeps a chunk restores from it alone: what it reads back is not written to it
// again, so a plug-in that converts values on the way keeps them over any number of reloads.
TEST(PluginNode, ChunkKeeperDoesNotDriftOverReloads) {
    GraphRig rig = makeRig(fixture("drift"));
    ASSERT_TRUE(rig.node);
    rig.node->getParameter(0)->setValue(0.3f);
    rig.node->getParameter(2)->setValue(0.7f);
    // Copies the bytes at once, because the memory behind the pointer belongs to the plug-in and
    // these bytes are compared after other instances have come and gone.
    auto chunkOf = [](const GraphRig& r) {
        auto [size, data] = r.node->getImpl()->getChunk();
        return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size);
    };
    auto valuesOf = [](const GraphRig& r) {
        std::vector<float> values;
        for (std::uint64_t i = 0; i < r.node->numParameters(); ++i)
            values.push_back(r.node->getParameter(i)->getValue());
        return values;
    };
    // Taken before the first save, so that the last chunk is measured against the settings as
    // first made.
    const std::vector<char> original = chunkOf(rig);
    std::string saved = save(rig);
    GraphRig first = restore(saved, *rig.host);
    ASSERT_TRUE(first.node);
    const std::vector<float> firstValues = valuesOf(first);
    // This fixture reads back the next float above 0.3. Writing that value to it again would move
    // it one step further with each reload, which is the drift tested here.
    EXPECT_EQ(firstValues[0], std::nextafter(0.3f, 2.0f));  // as the plug-in reads it back
    GraphRig last = restore(save(first), *rig.host);
    // Nine more rounds after the one above, so `last` is ten reloads away from `first`.
    for (int cycle = 1; cycle < 10; ++cycle) last = restore(save(last), *rig.host);
    ASSERT_TRUE(last.node);
    EXPECT_EQ(chunkOf(last), original);
    const std::vector<float> lastValues = valuesOf(last);
    ASSERT_EQ(lastValues.size(), firstValues.size());
    // Compared by bit pattern, since EXPECT_FLOAT_EQ accepts a few steps of difference and could
    // let a slow drift pass.
    for (std::size_t i = 0; i < lastValues.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(lastValues[i]), std::bit_cast<std::uint32_t>(firstValues[i])) << i;
}

TEST(PluginNode, RestoredIOMismatchStopsProcessing) {
    GraphRig rig = makeRig(fixture("gain"));
    std::string saved = save(rig);
    // The file now holds a plug-in with other channel counts (0 in, 1 out).
    for (auto at = saved.find(fixture("gain")); at != std::string::npos; at = saved.find(fixture("gain"), at))
        saved.replace(at, fixture("gain").size(), fixture("synth"));
    // Texts in a text archive carry their length.
    const auto oldLength = std::to_string(fixture("gain").size()) + " " + fixture("synth");
    // The new path is one character longer ("synth" for "gain"), so each length in front of it has
    // to grow by one or the archive would be read out of step. The paths are already exchanged
    // here, which is why the search text is the old length followed by the new path.
    const auto newLength = std::to_string(fixture("synth").size()) + " " + fixture("synth");
    for (auto at = saved.find(oldLength); at != std::string::npos; at = saved.find(oldLength, at))
        saved.replace(at, oldLength.size(), newLength);
    GraphRig back = restore(saved, *rig.host);
    ASSERT_TRUE(back.node);
    // The node is still made and keeps its place in the graph, but it does not process: its pins
    // no longer fit the plug-in.
    EXPECT_FALSE(back.node->isProcessingEnabled());
    EXPECT_EQ(
        back.node->getStatusText(),
        " I/O configuration has changed between save and restore. Processing is stopped. Please remove and load new.");
    // The inputs are not silent, so silence at the output shows that nothing was processed or
    // passed through.
    back.inL = nodeRamp(64, 1.0f);
    back.inR = nodeRamp(64, 1.0f);
    back.run(64);
    EXPECT_EQ(back.outL, std::vector<float>(64, 0.0f));
}

TEST(PluginNode, ReadPluginInfoForTheScan) {
    auto host = std::make_shared<TestHost>();
    PluginInfo info;
    info.location = fixture("synth");
    // The scan needs neither graph nor node. The record is filled in place and the library is
    // unloaded again before the call returns.
    Plugin::readPluginInfo(host, info);
    EXPECT_EQ(info.name, "Fixture synth");
    EXPECT_EQ(info.is_synth, 1);
    EXPECT_EQ(info.access, PluginInfo::Usable);
    EXPECT_EQ(info.location, fixture("synth"));
    EXPECT_FALSE(isLoaded(fixture("synth")));

    PluginInfo missing;
    missing.location = "/nonexistent/missing.so";
    // A file that cannot be opened is a result of the scan, not an exception: access says Failed
    // and the name falls back to the file's stem. Only a file of no known kind, below, throws.
    Plugin::readPluginInfo(host, missing);
    EXPECT_EQ(missing.access, PluginInfo::Failed);
    EXPECT_EQ(missing.name, "missing");

    PluginInfo text;
    text.location = "/plugins/readme.txt";
    try {
        Plugin::readPluginInfo(host, text);
        ADD_FAILURE();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        // Compared letter by letter, so the spelling of this message can change only together with
        // the code that throws it.
        EXPECT_STREQ(e.what(), "unsupportet pluginformat");
    }
    EXPECT_THROW(Plugin::readPluginInfo(nullptr, info), tarsel::com::exceptions::IllegalStateException);
}

TEST(PluginInfoTypeName, ARecordOfNoKindTakesTheKindOfItsFile) {
    using PluginInfo = ::processing::PluginInfo;
    struct Case {
        const char* location;
        std::int32_t type;
        const char* typeName;
    };
    // A fast scan and a shell leave the kind open; a sub-plug-in's "@" and number are no extension.
    const std::vector<Case> cases = {
        {"/p/x.so", PluginInfo::Unknown, "gwl.processing.vst2x.Plugin('/p/x.so')"},
        {"/p/x.so@1234", PluginInfo::Unknown, "gwl.processing.vst2x.Plugin('/p/x.so@1234')"},
        {"/p/x.lua", PluginInfo::Unknown, "gwl.processing.lua.Plugin('/p/x.lua')"},
        {"/p/x.dll", PluginInfo::Unknown, "gwl.processing.unknown-plugin.Plugin('/p/x.dll')"},
        {"/p/x.so", PluginInfo::Vst3x, "gwl.processing.vst3x.Plugin('/p/x.so')"},  // a kind given stays
    };
    for (const Case& c : cases) {
        PluginInfo info;
        info.location = c.location;
        info.plugin_type = c.type;
        // The suffix "@1234" is ignored when the kind is chosen but stays in the quoted location,
        // where it is needed to find the sub-plug-in again.
        EXPECT_EQ(info.getTypeName(), c.typeName) << c.location;
    }
}

TEST(PluginFactory, TypesAndPaths) {
    using gwl::processing::PluginFactory;
    // The kind follows from the extension alone, upper and lower case being distinct, so ".SO" is
    // as unknown as ".dll". No file has to exist for this.
    const std::vector<std::pair<std::string, std::int32_t>> types = {
        {"/p/x.so", 1}, {"/p/x.lua", 5}, {"/p/x.SO", 0}, {"/p/x.Lua", 0}, {"/p/x.dll", 0}, {"/p/x", 0}, {"x.so", 1}};
    for (const auto& [location, type] : types) EXPECT_EQ(PluginFactory::getPluginType(location), type) << location;
    EXPECT_EQ(PluginFactory::getAbsolutePath("/p/x.so"), "/p/x.so");
    // A relative path is taken from the plug-in folder and not from the current directory.
    EXPECT_EQ(PluginFactory::getAbsolutePath("sub/x.so"), PluginFactory::getPluginFolder() + "/sub/x.so");

    auto host = std::make_shared<TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
    auto& factory = PluginFactory::instance();
    // A known kind without an implementation gives a null pointer, which the caller has to check.
    // A kind that cannot be determined throws, as with x.SO below.
    EXPECT_EQ(factory.create(host, &parameters, fixture("gain"), 2), nullptr);  // VST 3: none
    EXPECT_EQ(factory.create(host, &parameters, fixture("gain"), 4), nullptr);  // AU: none
    EXPECT_EQ(factory.create(host, &parameters, "/p/script.lua", 5), nullptr);  // no Lua creator yet
    EXPECT_THROW(factory.create(host, &parameters, "/p/x.SO", 0), tarsel::com::exceptions::IllegalStateException);
    // A type given wins over the extension.
    auto impl = factory.create(host, &parameters, "/p/script.lua", 1);
    ASSERT_TRUE(impl);
    // The caller gets an implementation even though the file cannot be loaded as a VST plug-in.
    // Its pointer is not null, so isValid has to be asked.
    EXPECT_FALSE(impl->isValid());
    EXPECT_EQ(impl->getLocation(), "/p/script.lua");
    // A shell location with a sub-plug-in index keeps its type.
    auto sub =
        factory.create(host, &parameters, fixture("shell") + "@" + std::to_string(fourCC('S', 'u', 'b', 'A')), 0);
    ASSERT_TRUE(sub);
    // Valid already before open, so loading happens at creation.
    EXPECT_TRUE(sub->isValid());
    sub->open();
    PluginInfo info;
    sub->getPluginInfo(info);
    EXPECT_EQ(info.name, "Alpha");
    sub->close();
}

// A plug-in of another architecture runs bridged; inside the bridge process it is refused.
TEST(PluginFactory, ArchitectureMismatchGoesToTheBridge) {
    using gwl::processing::PluginFactory;
    const tarsel::com::testing::TempFolder folder("gw-x86");
    const auto path = folder / "x86.so";
    {
        // Not a library that could be loaded, just 64 bytes that begin with the ELF mark. The
        // decision has to be made from these bytes before any attempt to load the file.
        std::vector<unsigned char> bytes(64, 0);
        bytes[0] = 0x7F, bytes[1] = 'E', bytes[2] = 'L', bytes[3] = 'F', bytes[4] = 1, bytes[5] = 1, bytes[18] = 3;
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete when create reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto host = std::make_shared<TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
    auto& factory = PluginFactory::instance();
    // As long as no bridge creator is set, the mismatch comes to the caller as an exception.
    EXPECT_THROW(factory.create(host, &parameters, path.string(), 0), processing::PluginArchitectureMissmatch);

    std::string bridged;
    // Any implementation will do, since only its pointer is compared with what create returns.
    auto stand = std::make_shared<gwl::processing::VSTPluginImpl>(host, &parameters, "");
    factory.setBridgeCreator([&](const std::shared_ptr<gwl::processing::IHostInfo>&,
                                 gwl::processing::APluginImpl::ParameterList*, const std::string& location) {
        bridged = location;
        return stand;
    });
    EXPECT_EQ(factory.create(host, &parameters, path.string(), 0), stand);
    EXPECT_EQ(bridged, path.string());

    // The creator is still set, yet it must not be used: a bridge process that bridged again would
    // start one process after another.
    factory.setBridgeProcess(true);
    try {
        factory.create(host, &parameters, path.string(), 0);
        ADD_FAILURE() << "no refusal inside the bridge";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "bridge: unsupportet architecture.");
    }
    // The factory is one shared instance. Its flag and its creator, which refers to local
    // variables of this test, are both put back for the tests that follow.
    factory.setBridgeProcess(false);
    factory.setBridgeCreator({});
}

TEST(PluginNode, NoImplementationIsRefused) {
    gwl::processing::registerPluginNodes();
    auto host = std::make_shared<TestHost>();
    PluginInfo vst3;
    vst3.location = fixture("gain");
    // The kind in the record wins over the ".so" extension. The type name therefore asks for a VST
    // 3 node, for which the factory has no implementation.
    vst3.plugin_type = PluginInfo::Vst3x;
    try {
        gwl::processing::ModelFactory::instance().create(vst3.getTypeName(), host);
        ADD_FAILURE() << "a node without implementation was made";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "try to creating plugin without impl.");
    }
    PluginInfo script;
    script.location = "/plugins/script.lua";  // no Lua implementation registered
    try {
        // The record states no kind, so it comes from the extension. Here a missing implementation
        // is an exception, unlike a library that fails to load, which only marks the record as
        // Failed.
        Plugin::readPluginInfo(host, script);
        ADD_FAILURE() << "no failure for a plug-in without implementation";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_EQ(std::string(e.what()), "failed to open /plugins/script.lua");
    }
}

TEST(VstImpl, ChunksAndTextsFromThePlugin) {
    auto host = std::make_shared<TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
    gwl::processing::VSTPluginImpl impl(host, &parameters, fixture("chunk"));
    impl.open();
    // The list starts empty and is filled by open.
    ASSERT_EQ(parameters.size(), 3u);
    auto [size, data] = impl.getChunk();
    // Three floats and one more byte, 13 bytes in all.
    ASSERT_EQ(size, 3 * sizeof(float) + 1);
    // Copied before the parameter changes, as the plug-in may write its next chunk into the same
    // memory.
    std::vector<char> saved(static_cast<char*>(data), static_cast<char*>(data) + size);
    parameters[1]->setValue(0.9f);
    // An empty chunk is ignored. Nodes of plug-ins without a chunk are saved with size 0, so this
    // call must not reset anything.
    impl.setChunk(0, nullptr);  // nothing changes
    EXPECT_FLOAT_EQ(parameters[1]->getValue(), 0.9f);
    impl.setChunk(saved.size(), saved.data());
    // The chunk was taken while this parameter stood at 0.1, so the 0.9 set since then is
    // overwritten.
    EXPECT_FLOAT_EQ(parameters[1]->getValue(), 0.1f);  // every parameter takes the plug-in's value
    EXPECT_FALSE(impl.canReceiveMidi());
    impl.close();

    // A separate list for the second plug-in. It is declared before the implementation, which gets
    // a pointer to it, and so is destroyed after it.
    gwl::processing::APluginImpl::ParameterList none;
    gwl::processing::VSTPluginImpl callbacks(host, &none, fixture("callbacks"));
    callbacks.open();
    PluginInfo info;
    callbacks.getPluginInfo(info);
    // The fixture's name fills the whole buffer, so reading has to stop at 2048 characters and not
    // wait for a terminating zero.
    EXPECT_EQ(info.name, std::string(2048, 'n'));  // ended at the buffer's end
    EXPECT_TRUE(callbacks.canReceiveMidi());
    EXPECT_EQ(callbacks.getInitialDelay(), 64);
    callbacks.close();
}

}  // namespace
