// unity-build: off
// Compiled alone, so that only the programs that use the saved circuit link it: it pulls the
// plug-in's class registration, which registers the fade value for pointers and so makes every
// program that links it write fade values tracked (with object numbers). The processors' stored
// archives are written by a program without it.
#include "processing/testing/SavedCircuit.h"

#include <sstream>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/BoundedArchiveInput.h"
#include "processing/CheckedTextIArchive.h"
#include "processing/Janitor.h"
#include "processing/ModelArchiveTypes.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/StateTrailer.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"

namespace processing::testkit {

namespace {

// Null when the adapter is null, has no HasParameter side or holds no parameters.
std::shared_ptr<parameter::Parameter> firstParameter(const std::shared_ptr<ProcessAdapter>& adapter) {
    auto* holder = dynamic_cast<parameter::HasParameter*>(adapter.get());
    return holder && holder->numParameters() > 0 ? holder->getParameter(0) : nullptr;
}

}  // namespace

// Builds a graph with a chain of processors between start and end node, one processor outside the
// chain, and three host parameters linked to processors. The factory types are registered first
// because the processors are created by key.
std::shared_ptr<Graph> SavedCircuit::build(const std::shared_ptr<TestHostInfo>& host) {
    gwl::processing::registerModelFactoryTypes();
    auto& factory = gwl::processing::ModelFactory::instance();
    auto graph = Graph::create(host);
    // The order of the keys matters twice: it is the order of the wiring, and the links below pick
    // their targets by position, 0 for Volume, 1 for Pan and 3 for PeakTracker.
    std::vector<std::shared_ptr<ProcessAdapter>> chain;
    for (const char* type :
         {"gwl.processing.internal.Volume", "gwl.processing.internal.Pan", "gwl.processing.internal-private.DCTester",
          "gwl.processing.internal.PeakTracker", "gwl.processing.internal.ADSRTrigger",
          "gwl.processing.internal.InputSwitch", "gwl.processing.internal.OutputSwitch",
          "gwl.processing.internal.InputStep", "gwl.processing.internal.OutputStep"})
        chain.push_back(factory.create(type, host));
    // Kept out of `chain`, so it joins the graph but the wiring below gives it no connections.
    auto midi = factory.create("gwl.processing.internal.MidiProcessor", host);
    {
        auto janitor = graph->getJanitor();
        for (const auto& adapter : chain) janitor->addProcessAdapter(adapter);
        janitor->addProcessAdapter(midi);
        // Every output of one processor feeds every input of the next.
        std::vector<std::shared_ptr<ProcessorNode>> outputs{graph->getStartNode()};
        for (const auto& adapter : chain) {
            // A processor without inputs is passed over and `outputs` stays as it was, so the next
            // one with inputs is fed by the processor before the gap.
            if (adapter->getNumInputNodes() == 0) continue;
            // Two outputs meeting two inputs make four connections.
            for (const auto& from : outputs)
                for (const auto& pin : adapter->getInputNodes()) janitor->connect(from, pin);
            // Replaces the list, so only the latest wired processor feeds the next one, and the
            // last one wired feeds the end node.
            outputs.assign(adapter->getOutputNodes().begin(), adapter->getOutputNodes().end());
        }
        for (const auto& from : outputs) janitor->connect(from, graph->getEndNode());
    }
    // Three host parameters drive processors, each through operators.
    auto set = graph->getConnectionSet();
    auto volumeLink = parameter::ParameterConnection::create(graph->getHostParameter(0), firstParameter(chain[0]));
    volumeLink->addOperator(std::make_shared<parameter::InverseConnection>());
    auto panLink = parameter::ParameterConnection::create(graph->getHostParameter(1), firstParameter(chain[1]));
    // Held in a variable so that its own parameter can be set to 0.25; the multiplier added after
    // it keeps its initial values.
    auto offset = std::make_shared<parameter::OffsetConnection>();
    offset->getParameter(0)->setValue(0.25f);
    panLink->addOperator(offset);
    panLink->addOperator(std::make_shared<parameter::MultiplierConnection>());
    auto peakLink = parameter::ParameterConnection::create(graph->getHostParameter(2), firstParameter(chain[3]));
    peakLink->addOperator(std::make_shared<parameter::MinMaxConnection>());
    for (const auto& link : {volumeLink, panLink, peakLink}) set->insert(link);
    // Only host parameters 0 and 1 are given values here; parameter 2 stays as the graph created
    // it.
    graph->getHostParameter(0)->setValue(0.2f);
    graph->getHostParameter(1)->setValue(0.6f);
    return graph;
}

std::string SavedCircuit::save(const std::shared_ptr<TestHostInfo>& host, const std::shared_ptr<Graph>& graph) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        out.register_type<TestHostInfo>();
        gwl::processing::registerModelTypes(out, 2);
        // Written through the base pointer because load reads a shared_ptr to IHostInfo, and the
        // pointer types must match on both sides. Registering TestHostInfo lets the archive store
        // the derived class behind it.
        const std::shared_ptr<IHostInfo> info = host;
        out << info << graph;
    }
    return text.str();
}

// Mirrors save: the same registrations in the same order, with the same argument 2, then host
// before graph. A change to one side must be made in the other.
std::shared_ptr<Graph> SavedCircuit::load(std::string_view chunk, const TestHostInfo& facts,
                                          std::shared_ptr<IHostInfo>& hostBack) {
    gwl::processing::BoundedArchiveInput input(gwl::processing::StateTrailer::archiveText(chunk));
    gwl::processing::CheckedTextIArchive in(input);
    in.register_type<TestHostInfo>();
    gwl::processing::registerModelTypes(in, 2);
    std::shared_ptr<IHostInfo> host;
    in >> host;
    auto reader = std::dynamic_pointer_cast<TestHostInfo>(host);
    // Also catches a host that was read but is of another type, before any of the graph is loaded.
    if (!reader) throw gwl::processing::DamagedState("damaged state: no host info");
    // Must stand between the two reads, so that whatever the graph's loading asks of its host is
    // answered with `facts` and not with a fresh host's defaults.
    reader->copyFactsFrom(facts);
    std::shared_ptr<Graph> graph;
    in >> graph;
    if (!graph) throw gwl::processing::DamagedState("damaged state: no graph");
    // Set only after both checks, so a load that throws leaves the caller's pointer unchanged.
    hostBack = host;
    return graph;
}

}  // namespace processing::testkit
