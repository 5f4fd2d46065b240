// ctest-label: subsystem-4
// The class order of the saved state. A text archive numbers its classes in registration order
// and names stored objects by those numbers, so the order is the saved form: one object of every
// class, written with the registration, must come out as the archive stored beside this test.
// Also: a model and graph written and read with that registration, and a first-generation state
// (version 0), written by a writer of this test, read into the first-generation classes and run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ModelArchiveTypes.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/Plugin.h"
#include "processing/PluginAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Tweens.h"
#include "processing/concreteAdapter/Volume.h"
#include "processing/interprocess/RemoteChReceiver.h"
#include "processing/legacy/VSTPlugin2x.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/HostFakes.h"
#include "tarsel/com/testing/TestFiles.h"

namespace modelarchivetest {

// A class registered after the model's: its number shows how many came before it.
class Sentinel : public com::Serializable {
public:
    int value = 7;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & value;
    }
};

}  // namespace modelarchivetest

namespace {

using namespace gwl::processing;
using modelarchivetest::Sentinel;
using ::processing::testkit::TestHostInfo;

const std::string fixtureGain = std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/gain.so";

// The first generation's order (version 0), written only by this test: the graph's classes, the
// processors with the first-generation VST node, then the fade value and the model's classes.
void registerLegacyTable(boost::archive::text_oarchive& ar) {
    ar.register_type<::processing::parameter::Parameter>();
    ar.register_type<::processing::parameter::InverseConnection>();
    ar.register_type<::processing::parameter::ExpConnection>();
    ar.register_type<::processing::parameter::LogConnection>();
    ar.register_type<::processing::parameter::OffsetConnection>();
    ar.register_type<::processing::parameter::MultiplierConnection>();
    ar.register_type<::processing::parameter::MinMaxConnection>();
    ar.register_type<::processing::NOPNode>();
    ar.register_type<::processing::ProcessAdapter::OutputNode>();
    ar.register_type<::processing::ProcessAdapter::InputNode>();
    ar.register_type<::processing::StartNode>();
    ar.register_type<::processing::EndNode>();
    ar.register_type<::processing::ProcessAdapterNode>();
    ar.register_type<::processing::Volume>();         // 14
    ar.register_type<::processing::VSTPlugin>();      // 15
    ar.register_type<::processing::Pan>();            // 16
    ar.register_type<::processing::OutputStep>();     // 17
    ar.register_type<::processing::InputStep>();      // 18
    ar.register_type<::processing::OutputSwitch>();   // 19
    ar.register_type<::processing::InputSwitch>();    // 20
    ar.register_type<::processing::PeakTracker>();    // 21
    ar.register_type<::processing::ADSRTrigger>();    // 22
    ar.register_type<::processing::MidiProcessor>();  // 23
    ar.register_type<interprocess::RemoteChReceiver>();
    ar.register_type<::processing::DCTester>();  // 25
    ar.register_type<::processing::FadeValueImpl<::processing::Tweens>>();
    ar.register_type<ProcessorAdapter>();
    ar.register_type<PluginAdapter>();
    ar.register_type<ParameterConnection>();
    ar.register_type<ParameterAdapter>();
    ar.register_type<NodeAdapter>();
    ar.register_type<NodeConnection>();  // 32
}

std::shared_ptr<TestHostInfo> makeHost() {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    host->blockSize = 64;
    return host;
}

std::shared_ptr<::processing::ProcessAdapter> create(const std::string& typeName,
                                                     const std::shared_ptr<TestHostInfo>& host) {
    registerModelFactoryTypes();
    return ModelFactory::instance().create(typeName, host);
}

// One object of every class of the saved order, each written through a pointer to its own class, then
// the sentinel. Every object lives until the archive is done: the archive tracks objects by
// address, and a new object at a freed one's address would be written as a reference to it.
void writeOneOfEach(boost::archive::text_oarchive& out, const std::shared_ptr<TestHostInfo>& host,
                    std::vector<std::shared_ptr<void>>& keep) {
    auto put = [&out, &keep](auto object) {
        keep.push_back(object);
        out << object;
    };
    put(std::shared_ptr<gwl::processing::IHostInfo>(host));
    put(::processing::parameter::Parameter::create(0));
    put(std::make_shared<::processing::parameter::InverseConnection>());
    put(std::make_shared<::processing::parameter::ExpConnection>());
    put(std::make_shared<::processing::parameter::LogConnection>());
    put(std::make_shared<::processing::parameter::OffsetConnection>());
    put(std::make_shared<::processing::parameter::MultiplierConnection>());
    put(std::make_shared<::processing::parameter::MinMaxConnection>());
    put(::processing::makePObject<::processing::NOPNode>("nop"));
    put(::processing::makePObject<::processing::ProcessAdapter::OutputNode>());
    put(::processing::makePObject<::processing::ProcessAdapter::InputNode>());
    put(::processing::makePObject<::processing::StartNode>());
    put(::processing::makePObject<::processing::EndNode>());
    put(::processing::makePObject<::processing::ProcessAdapterNode>());
    put(std::make_shared<::processing::FadeValueImpl<::processing::Tweens>>());
    // The adapters without processors: an adapter's parameter groups are ordered by address, so
    // their text differs from run to run.
    put(makeModelObject<ProcessorAdapter>());
    put(makeModelObject<PluginAdapter>());
    auto legacy = create("gwl.processing.legacy.VST2xPlugin('/nonexistent/order.so')", host);
    auto source = ParameterAdapter::create(::processing::parameter::Parameter::create(0));
    auto destination = ParameterAdapter::create(::processing::parameter::Parameter::create(1));
    put(ParameterConnection::create(source, destination));
    put(source);
    auto in = NodeAdapter::create(::processing::makePObject<::processing::StartNode>());
    auto outNode = NodeAdapter::create(::processing::makePObject<::processing::EndNode>());
    put(in);
    put(NodeConnection::create(in, outNode));
    for (const char* name : {"internal-private.DCTester", "internal.ADSRTrigger", "internal.InputStep",
                             "internal.InputSwitch", "internal.MidiProcessor", "internal.OutputStep",
                             "internal.OutputSwitch", "internal.Pan", "internal.PeakTracker", "internal.Volume"})
        put(create(std::string("gwl.processing.") + name, host));
    put(::processing::makePObject<interprocess::RemoteChReceiver>());
    put(legacy);
    put(create("gwl.processing.vst2x.Plugin('/nonexistent/order.so')", host));
    put(std::make_shared<Sentinel>());
}

template <class Register>
std::string writeWith(Register registerClasses) {
    auto host = makeHost();
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        out.register_type<TestHostInfo>();  // the caller's own classes come first
        registerClasses(out);
        out.register_type<Sentinel>();
        std::vector<std::shared_ptr<void>> keep;
        writeOneOfEach(out, host, keep);
    }
    // A new parameter is named after the number of live ones, which other threads' objects move.
    static const std::regex liveName("[0-9]+ Parameter:[0-9]+");
    return std::regex_replace(text.str(), liveName, "P");
}

// Registering twice changes nothing: the second run finds every class known, and the next class
// gets the same number.
TEST(ModelArchiveTypes, RegisteringTwiceGivesTheNextClassTheSameNumber) {
    registerModelFactoryTypes();
    auto sentinelAfter = [](int runs) {
        std::ostringstream text;
        boost::archive::text_oarchive out(text);
        for (int i = 0; i < runs; ++i) registerModelTypes(out, 2);
        out.register_type<Sentinel>();
        out << std::make_shared<Sentinel>();
        return text.str();
    };
    EXPECT_EQ(sentinelAfter(2), sentinelAfter(1));
}

// Projects in the field hold these class numbers: one object of every class, written with the
// current order, must come out as the archive stored beside this test. Written anew only on
// purpose (a change of the saved form breaks every saved project):
//     GRIDWELL_WRITE_STORED_ARCHIVES=1 ./test_processing_tests_subsystem4 --gtest_filter='*StoredOne'
TEST(ModelArchiveTypes, TheClassNumbersOfTheSavedStateAreTheStoredOne) {
    registerModelFactoryTypes();
    const std::string written = writeWith([](auto& out) { registerModelTypes(out, 2); });
    const std::string path = std::string(GRIDWELL_SOURCE_DIR) + "/processing/tests/data/saved-class-order.txt";
    if (std::getenv("GRIDWELL_WRITE_STORED_ARCHIVES")) std::ofstream(path, std::ios::binary) << written;
    ASSERT_TRUE(std::ifstream(path)) << path;
    const std::string stored = tarsel::com::testing::fileText(path);
    EXPECT_EQ(written, stored);
}

TEST(ModelArchiveTypes, WritingWithAnotherVersionThrowsBeforeRegisteringAnything) {
    auto writeParameter = [](int version, bool& threw) {
        std::ostringstream text;
        boost::archive::text_oarchive out(text);
        out.register_type<TestHostInfo>();
        threw = false;
        if (version >= 0) {
            try {
                registerModelTypes(out, version);
            } catch (const std::runtime_error& e) {
                threw = true;
                EXPECT_EQ(std::string(e.what()), "registering an invalid archive version");
            }
        }
        out.register_type<Sentinel>();
        out << std::make_shared<Sentinel>();
        return text.str();
    };
    bool threw = false;
    const std::string nothing = writeParameter(-1, threw);
    for (int version : {0, 1, 3}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(writeParameter(version, threw), nothing);
        EXPECT_TRUE(threw);
    }
}

// start -> volume -> pan -> end, host parameter 0 -> the volume, and the model objects over them.
struct TypedCircuit {
    std::shared_ptr<TestHostInfo> host;
    std::shared_ptr<::processing::Graph> graph;
    std::vector<std::shared_ptr<ModelObject>> model;
};

TypedCircuit makeCircuit() {
    TypedCircuit c;
    c.host = makeHost();
    c.graph = ::processing::Graph::create(c.host);
    auto volume = create("gwl.processing.internal.Volume", c.host);
    auto pan = create("gwl.processing.internal.Pan", c.host);
    {
        auto j = c.graph->getJanitor();
        j->addProcessAdapter(volume);
        j->addProcessAdapter(pan);
        j->connect(c.graph->getStartNode(), volume->getInputNode(0));
        j->connect(volume->getOutputNode(0), pan->getInputNode(0));
        j->connect(pan->getOutputNode(0), c.graph->getEndNode());
    }
    auto volumeParameter = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(volume)->getParameter(0);
    volumeParameter->setValue(0.5f);
    auto volumeAdapter = makeModelObject<ProcessorAdapter>();
    volumeAdapter->setProcessAdapter(volume);
    auto entry = NodeAdapter::create(c.graph->getStartNode());
    auto hostKnob = ParameterAdapter::create(c.graph->getHostParameter(0), true);
    auto knob = volumeAdapter->getParameterAdapter(volumeParameter);
    c.model = {volumeAdapter, entry,
               NodeConnection::create(entry, std::dynamic_pointer_cast<NodeAdapter>(volumeAdapter->getInput(0))),
               hostKnob, ParameterConnection::create(hostKnob, knob)};
    hostKnob->setValue(0.5f);  // through the connection to the volume
    return c;
}

std::string saveCircuit(const TypedCircuit& c) {
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    out.register_type<TestHostInfo>();
    registerModelTypes(out, 2);
    const std::shared_ptr<gwl::processing::IHostInfo> info = c.host;
    out << info << c.graph << c.model;
    return text.str();
}

TypedCircuit readCircuit(const std::string& saved, int version) {
    TypedCircuit c;
    std::istringstream text(saved);
    boost::archive::text_iarchive in(text);
    in.register_type<TestHostInfo>();
    registerModelTypes(in, version);
    std::shared_ptr<gwl::processing::IHostInfo> info;
    in >> info;
    c.host = std::dynamic_pointer_cast<TestHostInfo>(info);
    c.host->copyFactsFrom(*makeHost());
    in >> c.graph >> c.model;
    return c;
}

std::vector<float> runBlock(::processing::Graph& graph, float level) {
    std::vector<float> inL(64, level), inR(64, level), outL(64, 9.0f), outR(64, 9.0f);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    ::processing::Frames input(inputs, 64);
    graph.processBlock(&input, outputs, 64);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

TEST(ModelArchiveTypes, AModelAndItsGraphReadBackWithTheCurrentOrder) {
    registerModelFactoryTypes();
    TypedCircuit written = makeCircuit();
    const std::string saved = saveCircuit(written);
    // Past the volume's fade-in, the circuit gives its steady output.
    auto settled = [](::processing::Graph& graph) {
        std::vector<float> out;
        for (int block = 0; block < 8; ++block) out = runBlock(graph, 0.5f);
        return out;
    };
    const std::vector<float> expected = settled(*written.graph);
    EXPECT_NE(expected, std::vector<float>(128, 0.0f));
    // Version 1 reads with the current order too; only version 0 selects the first generation's.
    for (int version : {2, 1}) {
        SCOPED_TRACE(version);
        TypedCircuit back = readCircuit(saved, version);
        ASSERT_TRUE(back.graph);
        ASSERT_EQ(back.model.size(), 5u);
        auto volumeAdapter = std::dynamic_pointer_cast<ProcessorAdapter>(back.model[0]);
        ASSERT_TRUE(volumeAdapter);
        auto volume = std::dynamic_pointer_cast<::processing::Volume>(volumeAdapter->getProcessAdapter());
        ASSERT_TRUE(volume);
        auto entry = std::dynamic_pointer_cast<NodeAdapter>(back.model[1]);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->getNode(), back.graph->getStartNode());
        auto wire = std::dynamic_pointer_cast<NodeConnection>(back.model[2]);
        ASSERT_TRUE(wire);
        EXPECT_EQ(wire->getDestinationNode(), volume->getInputNode(0));
        auto hostKnob = std::dynamic_pointer_cast<ParameterAdapter>(back.model[3]);
        ASSERT_TRUE(hostKnob);
        EXPECT_EQ(hostKnob->getParameter(), back.graph->getHostParameter(0));
        ASSERT_TRUE(std::dynamic_pointer_cast<ParameterConnection>(back.model[4]));
        EXPECT_EQ(settled(*back.graph), expected);
        // The parameter connection drives the read volume from the read host parameter.
        hostKnob->setValue(1.0f);
        EXPECT_FLOAT_EQ(volume->getParameter(0)->getValue(), 1.0f);
    }
}

// A first-generation state: the test host, then start -> volume -> legacy VST node (the gain
// fixture) -> end, in the first generation's class order.
std::string writeLegacyState(float gain) {
    registerModelFactoryTypes();
    auto host = makeHost();
    auto graph = ::processing::Graph::create(host);
    auto volume = create("gwl.processing.internal.Volume", host);
    auto vst = std::dynamic_pointer_cast<::processing::VSTPlugin>(
        create("gwl.processing.legacy.VST2xPlugin('" + fixtureGain + "')", host));
    EXPECT_TRUE(vst && vst->isValid());
    vst->getParameter(0)->setValue(gain);
    {
        auto j = graph->getJanitor();
        j->addProcessAdapter(volume);
        j->addProcessAdapter(vst);
        j->connect(graph->getStartNode(), volume->getInputNode(0));
        j->connect(volume->getOutputNode(0), vst->getInputNode(0));
        j->connect(vst->getOutputNode(0), graph->getEndNode());
    }
    auto adapter = makeModelObject<PluginAdapter>();
    adapter->setProcessAdapter(vst);
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    out.register_type<TestHostInfo>();
    registerLegacyTable(out);
    const std::shared_ptr<gwl::processing::IHostInfo> info = host;
    const std::vector<std::shared_ptr<ModelObject>> model{adapter};
    out << info << graph << model;
    return text.str();
}

TEST(ModelArchiveTypes, AFirstGenerationStateReadsIntoTheLegacyClassesAndRuns) {
    const std::string saved = writeLegacyState(0.25f);
    TypedCircuit back = readCircuit(saved, 0);
    ASSERT_TRUE(back.graph);
    std::shared_ptr<::processing::VSTPlugin> vst;
    for (const auto& object : back.graph->getObjects())
        if (auto node = std::dynamic_pointer_cast<::processing::VSTPlugin>(object)) vst = node;
    ASSERT_TRUE(vst);
    EXPECT_TRUE(vst->isValid());
    EXPECT_EQ(vst->getName(), "Fixture gain");
    EXPECT_FLOAT_EQ(vst->getParameter(0)->getValue(), 0.25f);
    ASSERT_EQ(back.model.size(), 1u);
    auto adapter = std::dynamic_pointer_cast<PluginAdapter>(back.model[0]);
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->getProcessAdapter(), vst);
    EXPECT_EQ(adapter->getLocation(), "");  // a legacy node has no implementation
    // Volume 1 (once its fade-in is over), then the plug-in's gain 2 * 0.25.
    std::vector<float> out;
    for (int block = 0; block < 8; ++block) out = runBlock(*back.graph, 0.8f);
    EXPECT_EQ(out, std::vector<float>(128, 0.4f));
}

}  // namespace
