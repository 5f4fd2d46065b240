// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/Graph.h"
#include "processing/GraphArchiveClasses.h"
#include "processing/IMidiEventProcessor.h"
#include "processing/Janitor.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using parameter::Parameter;
using parameter::ParameterConnection;

/// Scales its input by its "gain" parameter (times 2) after `latency` samples; both are archived.
class GainAdapter : public ProcessAdapter, public parameter::HasParameter, public com::Serializable {
public:
    // The 0.5 set below and the factor 2 in process() multiply to 1, so a newly made adapter
    // changes no sample until its parameter moves.
    GainAdapter(const std::shared_ptr<IHostInfo>& host, std::uint64_t latency)
        : ProcessAdapter(host, 1, 1), gain(Parameter::create(0)), latency(latency) {
        gain->setName("gain");
        gain->setValue(0.5f);
    }
    // Boost builds the object with this constructor when it reads one through a pointer. gain is
    // null from here until serialize() has read it, so nothing may ask for the parameter in
    // between.
    GainAdapter() = default;
    std::uint64_t getLatency() override { return latency; }
    // The index is ignored: whatever is asked for, the one parameter comes back.
    std::shared_ptr<Parameter> getParameter(std::uint64_t) override { return gain; }
    std::uint64_t numParameters() override { return 1; }
    // Stores the new latency before it notifies, so a listener that answers by calling
    // getLatency() gets the new value and not the old one.
    void announceLatency(std::uint64_t samples) {
        std::uint64_t old = latency;
        latency = samples;
        PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged("process delay", old, samples));
    }
    void process(std::uint32_t n) override {
        Frames* block = inputNodes[0]->popFrames();
        // Read once per block, so a change of the parameter during a block is heard from the next
        // one on.
        const float g = 2.0f * gain->getValue();
        for (int c = 0; c < 2; ++c) {
            float* s = block->getChannel(c);
            for (std::uint32_t k = 0; k < n; ++k) {
                // The sample goes in before the size is tested. With latency 1 the first sample
                // makes the size 1 and gives 0; the second makes it 2 and gives the first. With
                // latency 0 the sample just pushed is itself the front and leaves at once. The
                // gain is applied on the way in, so samples already waiting keep the gain they
                // entered with.
                line[c].push_back(s[k] * g);
                s[k] = line[c].size() > latency ? line[c].front() : 0.0f;
                if (line[c].size() > latency) line[c].pop_front();
            }
        }
        outputNodes[0]->PushAndCopy(block, n);
    }
    // One function serves both directions: the operator writes with an output archive and reads
    // with an input archive. The order of the three lines is therefore the format.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // Apart from archiving the base part, base_object registers how the two classes are
        // related, which Boost needs to handle the adapter through a pointer to its base.
        ar & boost::serialization::base_object<ProcessAdapter>(*this);
        // Archived as a shared_ptr, so Boost tracks the object: a connection that points to this
        // parameter gets the same object on reading, not a second copy.
        ar & gain;
        ar & latency;
    }

private:
    std::shared_ptr<Parameter> gain;
    std::uint64_t latency = 0;
    // Samples in flight, one queue per channel. They are not archived, so an adapter that was read
    // back begins with empty queues.
    std::deque<float> line[2];
};

/// A MIDI object without pins: counts what it receives and can send.
class MidiAdapter : public ProcessAdapter, public IMidiEventProcessor, public com::Serializable {
public:
    explicit MidiAdapter(const std::shared_ptr<IHostInfo>& host) : ProcessAdapter(host, 0, 0) {}
    MidiAdapter() = default;
    void process(std::uint32_t) override {}
    // Counts calls, not events, so a call with an empty list adds one as well.
    void processMidiEvents(tarsel::dsp::IMidiEvents*) override { received.fetch_add(1); }
    boost::signals2::connection addMidiEventListener(const MidiEventListener& listener) override {
        return output.connect(listener);
    }
    boost::signals2::connection addTrackedMidiEventListener(const MidiEventListener& listener,
                                                            const std::weak_ptr<void>& owner) override {
        decltype(output)::slot_type slot(listener);
        // The slot holds the owner weakly: the signal locks it for the time of a call and drops
        // the connection once the owner is gone.
        slot.track_foreign(owner);
        return output.connect(slot);
    }
    // The sender goes along as the first argument. Converted to void*, it is the address of the
    // MidiAdapter, which need not equal that of its IMidiEventProcessor part.
    void send(tarsel::dsp::IMidiEvents* events) { output(this, events); }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // Neither the count nor the listeners are archived. After reading, the count is 0 and
        // output has no slots, so whoever wants the events has to connect again.
        ar & boost::serialization::base_object<ProcessAdapter>(*this);
    }

    std::atomic<int> received{0};

private:
    boost::signals2::signal<void(void*, tarsel::dsp::IMidiEvents* const&)> output;
};

// Boost numbers registered classes in the order of these calls, so writer and reader must make the
// same calls in the same order. roundTrip() uses this one function for both. A new archived test
// class belongs here.
template <class Archive>
void registerArchiveTypes(Archive& ar) {
    registerGraphArchiveClasses(ar);
    ar.template register_type<TestHostInfo>();
    ar.template register_type<GainAdapter>();
    ar.template register_type<MidiAdapter>();
}

/// The host info, then the graph, as the plug-in writes its state; read back the same way.
std::shared_ptr<Graph> roundTrip(const std::shared_ptr<TestHostInfo>& host, const std::shared_ptr<Graph>& graph,
                                 std::shared_ptr<IHostInfo>& hostBack) {
    std::stringstream text;
    {
        // The inner block ends the output archive, and with it the text, before the input archive
        // starts to read.
        boost::archive::text_oarchive out(text);
        registerArchiveTypes(out);
        // Written through the interface type because it is read into a shared_ptr<IHostInfo>; the
        // static types on both sides have to match.
        const std::shared_ptr<IHostInfo> info = host;
        out << info << graph;
    }
    std::shared_ptr<Graph> back;
    {
        boost::archive::text_iarchive in(text);
        registerArchiveTypes(in);
        in >> hostBack;
        // The test host does not archive its facts.
        auto reader = std::dynamic_pointer_cast<TestHostInfo>(hostBack);
        // Filled in between the two reads, so the figures are in place before the graph is read.
        reader->sampleRate = host->sampleRate;
        reader->blockSize = host->blockSize;
        in >> back;
    }
    return back;
}

// Keeps the order of the objects, so equal results mean the same names in the same places.
std::vector<std::string> names(const Graph& graph) {
    std::vector<std::string> result;
    for (const auto& object : graph.getObjects()) result.push_back(object->getName());
    return result;
}

// The pairs hold vertex numbers, not pointers, which makes the lists of two graphs comparable.
// They are equal only if the numbering and the order of the edges came back too.
std::vector<std::pair<std::uint64_t, std::uint64_t>> edgeList(Graph& graph) { return graph.getEdges(); }

// Two adapters side by side between the start and the end node, with latencies 5 and 1. The
// graph's delay is that of the longer path, 5.
struct ArchiveFixture : ::testing::Test {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::shared_ptr<GainAdapter> slow, fast;
    std::shared_ptr<ParameterConnection> connection;

    void SetUp() override {
        slow = makePObject<GainAdapter>(host, 5);
        fast = makePObject<GainAdapter>(host, 1);
        slow->setName("slow");
        fast->setName("fast");
        // The session stays open to the end of SetUp(), so the order is rebuilt before a test body
        // runs.
        auto j = graph->getJanitor();
        for (auto& a : {slow, fast}) {
            ASSERT_EQ(j->addProcessAdapter(a), 0);
            ASSERT_EQ(j->connect(graph->getStartNode(), a->getInputNode(0)), 0);
            ASSERT_EQ(j->connect(a->getOutputNode(0), graph->getEndNode()), 0);
        }
        // Host parameter 1 drives the slow adapter's gain through a non-trivial chain.
        connection = ParameterConnection::create(graph->getHostParameter(0), slow->getParameter(0));
        connection->addOperator(std::make_shared<parameter::InverseConnection>());
        auto offset = std::make_shared<parameter::OffsetConnection>();
        offset->getParameter(0)->setValue(0.4f);
        connection->addOperator(offset);
        graph->setConnectionSet(std::make_shared<parameter::ParameterConnectionSet>());
        graph->getConnectionSet()->insert(connection);
        // Index 0 is the parameter the connection starts from. It is set once the connection
        // stands, so the change has a road to the adapter.
        graph->getHostParameter(0)->setValue(0.25f);
    }
};

TEST_F(ArchiveFixture, AGraphReadBackProcessesAsTheOriginal) {
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, graph, hostBack);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getHostInfo(), hostBack);
    EXPECT_EQ(back->getDelay(), graph->getDelay());
    // Rebuilt before the first block: the order is there.
    EXPECT_EQ(back->getProcessingOrder().size(), graph->getProcessingOrder().size());

    // The original has not played before this line, so both graphs start with empty delay queues,
    // and the samples can be compared from the first one on.
    EXPECT_EQ(runRamp(*back, {64, 17}, 6), runRamp(*graph, {64, 17}, 6));
    // The parameter connection came back alive.
    graph->getHostParameter(0)->setValue(0.7f);
    back->getHostParameter(0)->setValue(0.7f);
    auto backSlow = std::dynamic_pointer_cast<GainAdapter>(*std::find_if(
        back->getObjects().begin(), back->getObjects().end(), [](const auto& o) { return o->getName() == "slow"; }));
    ASSERT_NE(backSlow, nullptr);
    // Both host parameters were moved after the reading, so equal gains show that the chain of
    // operators works in the read graph and not just that a stored value was copied.
    EXPECT_FLOAT_EQ(backSlow->getParameter(0)->getValue(), slow->getParameter(0)->getValue());
    // Both graphs have played the same blocks by now, so their delay queues match and the
    // comparison can go on without a reset.
    EXPECT_EQ(runRamp(*back, {64}, 4), runRamp(*graph, {64}, 4));
}

TEST_F(ArchiveFixture, StructureAndSharedObjectsComeBackTheSame) {
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, graph, hostBack);
    EXPECT_EQ(names(*back), names(*graph));
    EXPECT_EQ(edgeList(*back), edgeList(*graph));
    // An assertion that stops the test, since the loop uses the same index in both graphs.
    ASSERT_EQ(back->getNumVertices(), graph->getNumVertices());
    for (std::size_t v = 0; v < back->getNumVertices(); ++v) {
        auto node = back->getNode(v);
        EXPECT_EQ(node->getName(), graph->getNode(v)->getName());
        EXPECT_EQ(node->getVertex(), v);
        EXPECT_TRUE(back->contains(node));  // the vertex's node is the listed object
        EXPECT_EQ(node->getCopyBufferCount(), graph->getNode(v)->getCopyBufferCount());
    }
    EXPECT_EQ(back->getNode(0), back->getStartNode());
    EXPECT_EQ(back->getNode(1), back->getEndNode());
    ASSERT_EQ(back->getNumHostParameters(), 512u);
    // ASSERT ends the test at the first missing parameter instead of reporting up to 512 of them.
    for (std::uint64_t i = 0; i < 512; ++i) ASSERT_TRUE(back->contains(back->getHostParameter(i)));
    EXPECT_EQ(back->getSelf().lock(), back);

    ASSERT_EQ(back->getConnectionSet()->size(), 1u);
    auto c = back->getConnectionSet()->getConnections().front();
    EXPECT_EQ(c->getSource(), back->getHostParameter(0));
    std::shared_ptr<GainAdapter> backSlow;
    for (const auto& o : back->getObjects())
        if (o->getName() == "slow") backSlow = std::dynamic_pointer_cast<GainAdapter>(o);
    ASSERT_NE(backSlow, nullptr);
    // Compares pointers: the connection has to drive the adapter's own parameter, not an equal
    // copy of it.
    EXPECT_EQ(c->getTarget(), backSlow->getParameter(0));
    EXPECT_EQ(backSlow->getNode()->getAdapter(), backSlow.get());
    EXPECT_EQ(backSlow->getInputNode(0)->getProcessAdapter(), backSlow);
    EXPECT_EQ(back->getNode(backSlow->getNode()->getVertex()), backSlow->getNode());
}

// Starts from max(5, 1) = 5. Raising the fast adapter to 9 makes its path the longer one, so the
// graph must report 9, which it can only learn if it listens to the adapters it has read.
TEST_F(ArchiveFixture, ReadAdaptersStillReportTheirDelay) {
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, graph, hostBack);
    ASSERT_EQ(back->getDelay(), 5u);
    for (const auto& o : back->getObjects())
        if (o->getName() == "fast") std::dynamic_pointer_cast<GainAdapter>(o)->announceLatency(9);
    // Polled, so the new delay need not be there at the moment announceLatency() returns.
    EXPECT_TRUE(waitFor([&] { return back->getDelay() == 9u; }));
}

TEST(GraphArchive, ReadMidiObjectsReceiveAndForward) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    {
        // The block closes the session before the graph is written.
        auto j = graph->getJanitor();
        j->addProcessAdapter(makePObject<MidiAdapter>(host));
        j->addProcessAdapter(makePObject<MidiAdapter>(host));
    }
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, graph, hostBack);
    std::vector<std::shared_ptr<MidiAdapter>> midi;
    for (const auto& o : back->getObjects())
        if (auto m = std::dynamic_pointer_cast<MidiAdapter>(o)) midi.push_back(m);
    ASSERT_EQ(midi.size(), 2u);
    tarsel::dsp::DefaultMidiEvents events;
    back->broadcastMidi(&events);
    EXPECT_EQ(midi[0]->received.load(), 1);
    EXPECT_EQ(midi[1]->received.load(), 1);
    // The broadcast brought both counts to 1. What the first object sends must reach the second,
    // which goes to 2, and must not come back to the sender, which stays at 1.
    midi[0]->send(&events);
    EXPECT_EQ(midi[0]->received.load(), 1);
    EXPECT_EQ(midi[1]->received.load(), 2);
}

TEST(GraphArchive, AGraphWithoutConnectionsReadsBack) {
    auto host = std::make_shared<TestHostInfo>();
    auto graph = Graph::create(host);
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, graph, hostBack);
    ASSERT_NE(back->getConnectionSet(), nullptr);
    EXPECT_EQ(back->getConnectionSet()->size(), 0u);
    // Reading must not leave the processing lock held, or the first block or edit would find it
    // taken.
    EXPECT_FALSE(GraphAccess::processingMutex(*back).isHeld());
    EXPECT_EQ(names(*back), names(*graph));
}

}  // namespace
