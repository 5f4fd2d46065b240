// ctest-label: subsystem-3
// A circuit of every built-in processor, built in an edit session, with parameter connections
// from a MIDI controller and a host parameter, saved as the plug-in saves its state (host info,
// then the graph) with the model factory's registrars, and read back: the read circuit sounds
// the same and its connections and handlers work.
#include <gtest/gtest.h>

#include <algorithm>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using gwl::processing::ModelFactory;
using parameter::Parameter;
using parameter::ParameterConnection;
using testkit::runRamp;

struct Circuit {
    std::shared_ptr<IHostInfo> host;  // owned here as the plug-in object owns it; the graph holds it weakly
    std::shared_ptr<Graph> graph;
    std::shared_ptr<ProcessAdapter> volume, pan, tester, tracker;
    std::shared_ptr<MidiProcessor> midi;

    std::shared_ptr<ProcessAdapter> find(const std::string& name) const {
        auto& objects = graph->getObjects();
        auto it = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o->getName() == name; });
        return it == objects.end() ? nullptr : std::dynamic_pointer_cast<ProcessAdapter>(*it);
    }
    void findAll() {
        volume = find("Volume");
        pan = find("Pan");
        tester = find("DC_Tester");
        tracker = find("PeakTracker");
        midi = std::dynamic_pointer_cast<MidiProcessor>(find("midi_receiver"));
    }
};

std::shared_ptr<Parameter> parameterOf(const std::shared_ptr<ProcessAdapter>& p) {
    return std::dynamic_pointer_cast<parameter::HasParameter>(p)->getParameter(0);
}

void sendControl(Graph& graph, unsigned char controller, unsigned char value) {
    tarsel::dsp::DefaultMidiEvents events;
    const unsigned char bytes[] = {0xB0, controller, value};
    events.addEvent(tarsel::dsp::MidiEvent{3, 0, bytes});
    graph.broadcastMidi(&events);
}

// start -> Volume -> Pan -> DC tester -> end, start -> peak tracker -> end, the MIDI processor
// on its own; cc 7 drives the volume, host parameter 1 the pan.
Circuit build(const std::shared_ptr<TestHostInfo>& host) {
    registerBuiltinProcessors();
    ModelFactory& factory = ModelFactory::instance();
    Circuit c;
    c.host = host;
    c.graph = Graph::create(host);
    {
        auto j = c.graph->getJanitor();
        c.volume = factory.create("gwl.processing.internal.Volume", host);
        c.pan = factory.create("gwl.processing.internal.Pan", host);
        c.tester = factory.create("gwl.processing.internal-private.DCTester", host);
        c.tracker = factory.create("gwl.processing.internal.PeakTracker", host);
        c.midi =
            std::dynamic_pointer_cast<MidiProcessor>(factory.create("gwl.processing.internal.MidiProcessor", host));
        for (const auto& p : {c.volume, c.pan, c.tester, c.tracker, std::shared_ptr<ProcessAdapter>(c.midi)})
            EXPECT_EQ(j->addProcessAdapter(p), 0);
        EXPECT_EQ(j->connect(c.graph->getStartNode(), c.volume->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(c.volume->getOutputNode(0), c.pan->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(c.pan->getOutputNode(0), c.tester->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(c.tester->getOutputNode(0), c.graph->getEndNode()), 0);
        EXPECT_EQ(j->connect(c.graph->getStartNode(), c.tracker->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(c.tracker->getOutputNode(0), c.graph->getEndNode()), 0);
    }
    c.graph->setConnectionSet(std::make_shared<parameter::ParameterConnectionSet>());
    c.graph->getConnectionSet()->insert(ParameterConnection::create(c.midi->getParameter(8), parameterOf(c.volume)));
    c.graph->getConnectionSet()->insert(ParameterConnection::create(c.graph->getHostParameter(0), parameterOf(c.pan)));
    parameterOf(c.tester)->setValue(0.004f);  // 131 samples: announced, rebuilt by a graph task
    parameterOf(c.tracker)->setValue(0.125f);
    c.midi->getChannelParameter()->setValue(0.0f);
    return c;
}

Circuit roundTrip(const std::shared_ptr<TestHostInfo>& host, const Circuit& circuit) {
    std::stringstream text;
    {
        boost::archive::text_oarchive out(text);
        registerArchiveClasses(out);
        const std::shared_ptr<IHostInfo> info = host;
        out << info << circuit.graph;
    }
    Circuit back;
    std::shared_ptr<IHostInfo>& hostBack = back.host;
    {
        boost::archive::text_iarchive in(text);
        registerArchiveClasses(in);
        in >> hostBack;
        handFactsOn(host, hostBack);
        in >> back.graph;
    }
    back.findAll();
    return back;
}

TEST(SavedCircuit, ReadBackSoundsTheSameAndStaysConnected) {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    host->blockSize = 128;
    Circuit circuit = build(host);
    ASSERT_TRUE(testkit::waitFor([&] { return circuit.graph->getDelay() == 131u; }));
    sendControl(*circuit.graph, 7, 64);                   // volume 64 / 127
    circuit.graph->getHostParameter(0)->setValue(0.25f);  // pan
    EXPECT_EQ(parameterOf(circuit.volume)->getValue(), 64 / 127.0f);
    EXPECT_EQ(parameterOf(circuit.pan)->getValue(), 0.25f);
    runRamp(*circuit.graph, {128}, 12);

    Circuit back = roundTrip(host, circuit);
    ASSERT_TRUE(back.volume && back.pan && back.tester && back.tracker && back.midi);
    EXPECT_EQ(back.graph->getDelay(), 131u);
    EXPECT_EQ(parameterOf(back.volume)->getValue(), 64 / 127.0f);
    EXPECT_EQ(parameterOf(back.pan)->getValue(), 0.25f);
    EXPECT_EQ(back.tester->getLatency(), 131u);
    EXPECT_EQ(back.midi->getChannelIndex(), 0);
    EXPECT_EQ(back.midi->getParameter(8)->getValue(), 64 / 127.0f);
    EXPECT_EQ(back.graph->getConnectionSet()->size(), 2u);

    // Both silent for 1,024 samples (the restored fade, the delay line and the tracker's counter
    // run out), then the same ramp gives the same output.
    auto silence = [](Graph& g) {
        for (int b = 0; b < 8; ++b) {
            std::vector<float> inL(128), inR(128), outL(128), outR(128);
            testkit::runBlock(g, inL, inR, outL, outR, 128);
        }
    };
    silence(*circuit.graph);
    silence(*back.graph);
    EXPECT_EQ(runRamp(*back.graph, {128, 77}, 10), runRamp(*circuit.graph, {128, 77}, 10));
    EXPECT_EQ(std::dynamic_pointer_cast<parameter::HasOutParameter>(back.tracker)->getOutParameter(0)->getValue(),
              std::dynamic_pointer_cast<parameter::HasOutParameter>(circuit.tracker)->getOutParameter(0)->getValue());

    // The read MIDI processor takes the graph's MIDI, its connection drives the read volume and
    // the volume's handler ramps to it.
    sendControl(*back.graph, 7, 127);
    sendControl(*circuit.graph, 7, 127);
    EXPECT_EQ(parameterOf(back.volume)->getValue(), 1.0f);
    back.graph->getHostParameter(0)->setValue(0.5f);
    circuit.graph->getHostParameter(0)->setValue(0.5f);
    EXPECT_EQ(runRamp(*back.graph, {128}, 6), runRamp(*circuit.graph, {128}, 6));

    // The read tester announces its new delay and the read graph follows.
    parameterOf(back.tester)->setValue(0.008f);
    ASSERT_TRUE(testkit::waitFor([&] { return back.graph->getDelay() == 262u; }));
}

}  // namespace
