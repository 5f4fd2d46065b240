// ctest-label: subsystem-3
// The built-in processors made by their keys through the model factory and run in a graph, as
// the plug-in runs them; then written to an archive, read back into a new graph and run again.
#include <gtest/gtest.h>

#include <mutex>

#include "processing/Graph.h"
#include "processing/GraphIdleHandler.h"
#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using gwl::processing::ModelFactory;
using testkit::addAdapter;
using testkit::connect;
using testkit::runRamp;

constexpr std::uint32_t blockSize = 256;

std::shared_ptr<TestHostInfo> newHost() {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    host->blockSize = blockSize;
    return host;
}

std::shared_ptr<ProcessAdapter> create(const std::string& key, const std::shared_ptr<TestHostInfo>& host) {
    registerBuiltinProcessors();
    return ModelFactory::instance().create("gwl.processing." + key, host);
}

std::shared_ptr<parameter::Parameter> firstParameter(const std::shared_ptr<ProcessAdapter>& p) {
    return std::dynamic_pointer_cast<parameter::HasParameter>(p)->getParameter(0);
}

// start -> processor -> end.
std::shared_ptr<Graph> chain(const std::shared_ptr<TestHostInfo>& host, const std::shared_ptr<ProcessAdapter>& p) {
    auto graph = Graph::create(host);
    addAdapter(*graph, p);
    EXPECT_EQ(connect(*graph, graph->getStartNode(), p->getInputNode(0)), 0);
    EXPECT_EQ(connect(*graph, p->getOutputNode(0), graph->getEndNode()), 0);
    return graph;
}

// The test ramp: channel 0 is 1, 2, 3, ..., channel 1 its negative.
float ramp(std::uint64_t t) { return static_cast<float>(t + 1); }

TEST(ProcessorsInAGraph, VolumeRampsAndSettles) {
    auto host = newHost();
    auto volume = create("internal.Volume", host);
    auto graph = chain(host, volume);
    auto out = runRamp(*graph, {blockSize}, 2);
    for (std::uint64_t t = 0; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], ramp(t)) << t;
    firstParameter(volume)->setValue(0.5f);
    out = runRamp(*graph, {blockSize}, 2);
    EXPECT_EQ(out[0][0], 1.0f);  // the old gain on the first sample
    for (std::uint64_t t = 240; t < out[0].size(); ++t) ASSERT_EQ(out[0][t], 0.5f * ramp(t)) << t;
    for (std::uint64_t t = 240; t < out[1].size(); ++t) ASSERT_EQ(out[1][t], -0.5f * ramp(t)) << t;
}

TEST(ProcessorsInAGraph, PanWeightsTheChannels) {
    auto host = newHost();
    auto pan = create("internal.Pan", host);
    auto graph = chain(host, pan);
    firstParameter(pan)->setValue(0.25f);
    auto out = runRamp(*graph, {blockSize, 100}, 3);
    for (std::uint64_t t = 0; t < out[0].size(); ++t) {
        ASSERT_EQ(out[0][t], 0.75f * ramp(t)) << t;
        ASSERT_EQ(out[1][t], -0.25f * ramp(t)) << t;
    }
}

TEST(ProcessorsInAGraph, PeakTrackerSilencesAndMeasures) {
    auto host = newHost();
    auto tracker = create("internal.PeakTracker", host);
    auto graph = chain(host, tracker);
    auto out = runRamp(*graph, {blockSize}, 4);  // the counter reaches 1,024 on the fourth block
    for (float v : out[0]) ASSERT_EQ(v, 0.0f);
    for (float v : out[1]) ASSERT_EQ(v, 0.0f);
    // Left and right cancel: the mono level is 0, so the output is the offset alone.
    EXPECT_EQ(std::dynamic_pointer_cast<parameter::HasOutParameter>(tracker)->getOutParameter(0)->getValue(), 0.0f);
}

// The graph lines a direct path up with the tester's delay: start -> tester -> end and
// start -> end sum to twice the input, delayed by D.
TEST(ProcessorsInAGraph, DCTesterIsCompensated) {
    auto host = newHost();
    auto tester = create("internal-private.DCTester", host);
    firstParameter(tester)->setValue(0.01f);  // 327 samples
    auto graph = chain(host, tester);
    ASSERT_EQ(connect(*graph, graph->getStartNode(), graph->getEndNode()), 0);
    EXPECT_EQ(graph->getDelay(), 327u);
    auto out = runRamp(*graph, {blockSize}, 4);
    for (std::uint64_t t = 0; t < out[0].size(); ++t) {
        const float expected = t < 327 ? 0.0f : 2.0f * ramp(t - 327);
        ASSERT_EQ(out[0][t], expected) << t;
        ASSERT_EQ(out[1][t], -expected) << t;
    }
    // A new delay reaches the graph through "process delay" and an asynchronous rebuild.
    std::mutex seenLock;
    std::vector<std::uint64_t> seen;
    graph->addEventListener([&](void*, const GraphDelayChanged& e) {
        std::lock_guard<std::mutex> guard(seenLock);
        seen.push_back(e.delay);
    });
    firstParameter(tester)->setValue(0.02f);  // 655
    ASSERT_TRUE(testkit::waitFor([&] { return graph->getDelay() == 655u; }));
    ASSERT_TRUE(testkit::waitFor([&] {
        std::lock_guard<std::mutex> guard(seenLock);
        return !seen.empty() && seen.back() == 655u;
    }));
}

TEST(ProcessorsInAGraph, MidiProcessorTakesTheGraphsMidi) {
    auto host = newHost();
    auto midi = create("internal.MidiProcessor", host);
    auto graph = Graph::create(host);
    addAdapter(*graph, midi);
    EXPECT_EQ(graph->getDelay(), 0u);
    tarsel::dsp::DefaultMidiEvents events;
    const unsigned char bytes[] = {0xB0, 0x07, 0x7F};
    events.addEvent(tarsel::dsp::MidiEvent{3, 0, bytes});
    graph->broadcastMidi(&events);
    EXPECT_EQ(firstParameter(midi)->getName(), "pitchbend");
    EXPECT_EQ(std::dynamic_pointer_cast<MidiProcessor>(midi)->getParameter(8)->getValue(), 1.0f);
    runRamp(*graph, {blockSize}, 1);  // no pins: never processed, and the road runs on
}

// Each processor, made by key, run in a graph, written to an archive with the factory's
// registrars, read back into a graph of its own: the same parameters and, once the state that is
// not stored has run out, the same output.
TEST(ProcessorsInAGraph, ArchivedProcessorsRunTheSame) {
    auto host = newHost();
    struct Setting {
        const char* key;
        float value;
    };
    const Setting settings[] = {{"internal.Volume", 0.5f},
                                {"internal.Pan", 0.75f},
                                {"internal.PeakTracker", 0.25f},
                                {"internal-private.DCTester", 0.005f}};
    std::vector<std::shared_ptr<PObject>> originals;
    std::vector<std::shared_ptr<Graph>> graphs;
    for (const Setting& s : settings) {
        auto p = create(s.key, host);
        firstParameter(p)->setValue(s.value);
        graphs.push_back(chain(host, p));
        runRamp(*graphs.back(), {blockSize}, 2);
        originals.push_back(p);
    }
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, originals, hostBack);
    auto readHost = std::dynamic_pointer_cast<TestHostInfo>(hostBack);
    ASSERT_TRUE(readHost);
    for (std::size_t i = 0; i < back.size(); ++i) {
        auto loaded = std::dynamic_pointer_cast<ProcessAdapter>(back[i]);
        ASSERT_TRUE(loaded) << settings[i].key;
        // They were written while a graph owned them; the new graph takes them over.
        loaded->setOwned(false);
        loaded->getNode()->setOwned(false);
        loaded->getInputNode(0)->setOwned(false);
        loaded->getOutputNode(0)->setOwned(false);
        EXPECT_EQ(firstParameter(loaded)->getValue(), settings[i].value) << settings[i].key;
        auto graph = chain(readHost, loaded);
        // 1,024 samples let the restored fade, delay line and counter run out; silence in between.
        runRamp(*graph, {blockSize}, 4);
        runRamp(*graphs[i], {blockSize}, 4);
        auto a = runRamp(*graphs[i], {blockSize}, 8);
        auto b = runRamp(*graph, {blockSize}, 8);
        EXPECT_EQ(a, b) << settings[i].key;
        if (auto produced = std::dynamic_pointer_cast<parameter::HasOutParameter>(loaded)) {
            auto original = std::dynamic_pointer_cast<parameter::HasOutParameter>(originals[i]);
            EXPECT_EQ(produced->getOutParameter(0)->getValue(), 0.25f);  // the offset: left and right cancel
            EXPECT_EQ(produced->getOutParameter(0)->getValue(), original->getOutParameter(0)->getValue());
        }
        EXPECT_EQ(graph->getDelay(), graphs[i]->getDelay()) << settings[i].key;
    }
}

}  // namespace
