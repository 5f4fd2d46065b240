// ctest-label: subsystem-3
// Saved states written by earlier builds must keep reading: every built-in processor and a
// circuit holding the graph's own classes (nodes, pins, parameters, all six connection operators)
// were written once and stored beside this test. Each is read back and written again; the text
// must come out byte for byte the same. A change of a class's archive body or of the class order
// shows up here first.
//
// The files are written anew only on purpose (a deliberate change of the saved form, which breaks
// every saved state in the field):
//     GRIDWELL_WRITE_STORED_ARCHIVES=1 ./test_processing_concreteAdapter_tests_subsystem3
//         --gtest_filter='StoredArchive*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

using namespace processing;
using gwl::processing::ModelFactory;
using testkit::TestHostInfo;
using Objects = std::vector<std::shared_ptr<PObject>>;

// The class order of the saved state: the test host first (the plug-in's own host info is not
// part of this order), then the factory's registration (the graph's classes, then the
// processors in key order).
template <class Archive>
void registerStoredOrder(Archive& ar) {
    ar.template register_type<TestHostInfo>();
    ModelFactory::instance().registerTypes(ar);
}

std::shared_ptr<TestHostInfo> makeHost() {
    auto host = std::make_shared<TestHostInfo>();
    host->sampleRate = 48000.0f;
    host->blockSize = 128;
    return host;
}

std::string storedPath(const std::string& name) {
    return std::string(GRIDWELL_SOURCE_DIR) + "/processing/concreteAdapter/tests/data/" + name + ".txt";
}

bool writingStoredArchives() {
    const char* flag = std::getenv("GRIDWELL_WRITE_STORED_ARCHIVES");
    return flag && std::string(flag) == "1";
}

// The host info, then the payload, as the plug-in writes its state.
template <class Payload>
std::string write(const std::shared_ptr<IHostInfo>& host, const Payload& payload) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        registerStoredOrder(out);
        out << host << payload;
    }
    return text.str();
}

template <class Payload>
std::string readAndWriteAgain(const std::string& stored) {
    std::istringstream text(stored);
    std::shared_ptr<IHostInfo> host;
    Payload payload;
    {
        boost::archive::text_iarchive in(text);
        registerStoredOrder(in);
        in >> host;
        auto facts = std::dynamic_pointer_cast<TestHostInfo>(host);
        if (facts) {
            facts->sampleRate = 48000.0f;
            facts->blockSize = 128;
        }
        in >> payload;
    }
    return write(host, payload);
}

// Every parameter a processor takes gets a value other than its default, so that the stored
// text holds values, not only defaults.
void moveParameters(ProcessAdapter& p) {
    if (auto has = dynamic_cast<parameter::HasParameter*>(&p))
        if (has->numParameters() > 0)
            if (auto first = has->getParameter(0)) first->setValue(0.375f);
}

struct StoredProcessor {
    const char* file;
    const char* typeName;
};

const StoredProcessor storedProcessors[] = {
    {"volume", "gwl.processing.internal.Volume"},
    {"pan", "gwl.processing.internal.Pan"},
    {"peak-tracker", "gwl.processing.internal.PeakTracker"},
    {"midi-processor", "gwl.processing.internal.MidiProcessor"},
    {"dc-tester", "gwl.processing.internal-private.DCTester"},
    {"adsr-trigger", "gwl.processing.internal.ADSRTrigger"},
    {"input-switch", "gwl.processing.internal.InputSwitch(3, 0)"},
    {"output-switch", "gwl.processing.internal.OutputSwitch(0, 3)"},
    {"input-step", "gwl.processing.internal.InputStep(3, 0)"},
    {"output-step", "gwl.processing.internal.OutputStep(0, 4)"},
};

class StoredArchive : public ::testing::TestWithParam<StoredProcessor> {
protected:
    void SetUp() override { registerBuiltinProcessors(); }
};

// Writes the file when asked to, else checks the stored text against a read and a second write.
template <class Payload>
void checkStored(const std::string& name, const std::function<std::string()>& writeNow) {
    const std::string path = storedPath(name);
    if (writingStoredArchives()) {
        std::ofstream(path, std::ios::binary) << writeNow();
        GTEST_SKIP() << "written " << path;
    }
    const std::string stored = tarsel::com::testing::fileText(path);
    ASSERT_FALSE(stored.empty()) << "no stored archive at " << path;
    EXPECT_EQ(readAndWriteAgain<Payload>(stored), stored)
        << name << ": the saved form changed; states saved by earlier builds no longer read the same";
}

TEST_P(StoredArchive, AProcessorReadsBackAndWritesTheSameText) {
    const StoredProcessor& stored = GetParam();
    checkStored<Objects>(stored.file, [&] {
        auto host = makeHost();
        auto processor = ModelFactory::instance().create(stored.typeName, host);
        moveParameters(*processor);
        return write(host, Objects{processor});
    });
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltinProcessor, StoredArchive, ::testing::ValuesIn(storedProcessors),
                         [](const auto& test) {
                             std::string name = test.param.file;
                             std::erase(name, '-');
                             return name;
                         });

// start -> Volume -> Pan -> end, start -> input switch -> output step -> end, and host parameter 1
// driving the volume through all six operators.
std::shared_ptr<Graph> buildCircuit(const std::shared_ptr<TestHostInfo>& host) {
    ModelFactory& factory = ModelFactory::instance();
    auto graph = Graph::create(host);
    auto volume = factory.create("gwl.processing.internal.Volume", host);
    auto pan = factory.create("gwl.processing.internal.Pan", host);
    auto inputSwitch = factory.create("gwl.processing.internal.InputSwitch(2, 0)", host);
    auto outputStep = factory.create("gwl.processing.internal.OutputStep(0, 2)", host);
    {
        auto j = graph->getJanitor();
        for (const auto& p : {volume, pan, inputSwitch, outputStep}) EXPECT_EQ(j->addProcessAdapter(p), 0);
        EXPECT_EQ(j->connect(graph->getStartNode(), volume->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(volume->getOutputNode(0), pan->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(pan->getOutputNode(0), graph->getEndNode()), 0);
        EXPECT_EQ(j->connect(graph->getStartNode(), inputSwitch->getInputNode(1)), 0);
        EXPECT_EQ(j->connect(inputSwitch->getOutputNode(0), outputStep->getInputNode(0)), 0);
        EXPECT_EQ(j->connect(outputStep->getOutputNode(1), graph->getEndNode()), 0);
    }
    auto volumeParameter = std::dynamic_pointer_cast<parameter::HasParameter>(volume)->getParameter(0);
    auto connection = parameter::ParameterConnection::create(graph->getHostParameter(0), volumeParameter);
    connection->addOperator(std::make_shared<parameter::InverseConnection>());
    auto offset = std::make_shared<parameter::OffsetConnection>();
    offset->getParameter(0)->setValue(0.4f);
    connection->addOperator(offset);
    connection->addOperator(std::make_shared<parameter::ExpConnection>());
    connection->addOperator(std::make_shared<parameter::LogConnection>());
    auto multiplier = std::make_shared<parameter::MultiplierConnection>();
    multiplier->getParameter(0)->setValue(0.75f);
    connection->addOperator(multiplier);
    auto minMax = std::make_shared<parameter::MinMaxConnection>();
    minMax->getParameter(0)->setValue(0.125f);
    minMax->getParameter(1)->setValue(0.875f);
    connection->addOperator(minMax);
    // One connection only: the set's order is a hash order, not a stored one.
    graph->setConnectionSet(std::make_shared<parameter::ParameterConnectionSet>());
    graph->getConnectionSet()->insert(connection);
    graph->getHostParameter(0)->setValue(0.25f);
    return graph;
}

TEST(StoredArchiveCircuit, ACircuitWithEveryGraphClassReadsBackAndWritesTheSameText) {
    registerBuiltinProcessors();
    checkStored<std::shared_ptr<Graph>>("circuit", [] {
        auto host = makeHost();
        auto graph = buildCircuit(host);
        return write(std::shared_ptr<IHostInfo>(host), graph);
    });
}

}  // namespace
