// ctest-label: subsystem-2
// A save of a graph that plays: what blocks change is copied at one block boundary and written
// from the copy while blocks go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>

#include "processing/Graph.h"
#include "processing/GraphArchiveClasses.h"
#include "processing/GraphRunningCapture.h"
#include "processing/Janitor.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "processing/parameter/RunningState.h"
#include "processing/parameter/ValueWrites.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"

namespace {

using processing::Graph;
using processing::RunningState;
using processing::parameter::Parameter;
using processing::parameter::ValueWrites;
using processing::testkit::TestHostInfo;

/// The value of the gains before block b, one of its own for each block of a run.
float gainOfBlock(std::uint64_t b) { return static_cast<float>(b % 4000 + 1) / 4096.0f; }

/// Passes its block on and counts the blocks it processed (a field of the audio thread alone, as
/// a processor's envelope or count-down is); both the count and its gain are saved. One that
/// saves slowly waits in its save until the graph processed some blocks more, as the writing of a
/// large circuit takes its time.
class CountingAdapter : public processing::ProcessAdapter,
                        public processing::parameter::HasParameter,
                        public com::Serializable,
                        public RunningState {
public:
    static constexpr int blocksToWaitFor = 20;

    CountingAdapter(const std::shared_ptr<processing::IHostInfo>& host, bool savesSlowly)
        : ProcessAdapter(host, 1, 1), gain(Parameter::create(0)), savesSlowly(savesSlowly) {}
    CountingAdapter() = default;

    std::shared_ptr<Parameter> getParameter(std::uint64_t) override { return gain; }
    std::uint64_t numParameters() override { return 1; }
    void process(std::uint32_t n) override {
        ++steps;
        processed.fetch_add(1, std::memory_order_release);
        outputNodes[0]->PushAndCopy(inputNodes[0]->popFrames(), n);
    }

    bool captureRunning() noexcept override {
        capturedSteps.capture(steps);
        return true;
    }
    void releaseRunning() noexcept override { capturedSteps.release(); }

    std::uint64_t getSteps() const { return steps; }
    int blocksSeenWhileSaving() const { return seenWhileSaving.load(); }

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        if (savesSlowly) waitForBlocks();
        ar << boost::serialization::base_object<ProcessAdapter>(*this);
        ar << gain;
        const std::uint64_t saved = capturedSteps.savedOr(steps);
        ar << saved;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        ar >> boost::serialization::base_object<ProcessAdapter>(*this);
        ar >> gain;
        ar >> steps;
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void waitForBlocks() const {
        const int start = processed.load(std::memory_order_acquire);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (processed.load(std::memory_order_acquire) < start + blocksToWaitFor &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        seenWhileSaving.store(processed.load(std::memory_order_acquire) - start);
    }

    std::shared_ptr<Parameter> gain;
    std::uint64_t steps = 0;
    processing::CapturedCopy<std::uint64_t> capturedSteps;
    bool savesSlowly = false;
    std::atomic<int> processed{0};
    mutable std::atomic<int> seenWhileSaving{-1};
};

template <class Archive>
void registerCountingTypes(Archive& ar) {
    processing::registerGraphArchiveClasses(ar);
    ar.template register_type<TestHostInfo>();
    ar.template register_type<CountingAdapter>();
}

/// entry → a chain of counting adapters → exit; host parameter 0 drives the first one's gain.
struct CountingCircuit {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<Graph> graph = Graph::create(host);
    std::vector<std::shared_ptr<CountingAdapter>> adapters;

    explicit CountingCircuit(int count, bool lastSavesSlowly) {
        auto session = graph->getJanitor();
        session->updateAudioSetup();
        std::shared_ptr<processing::ProcessorNode> previous = graph->getStartNode();
        for (int i = 0; i < count; ++i) {
            auto adapter = processing::makePObject<CountingAdapter>(host, lastSavesSlowly && i == count - 1);
            session->addProcessAdapter(adapter);
            session->connect(previous, adapter->getInputNode(0));
            previous = adapter->getOutputNode(0);
            adapters.push_back(adapter);
        }
        session->connect(previous, graph->getEndNode());
        graph->setConnectionSet(std::make_shared<processing::parameter::ParameterConnectionSet>());
        graph->getConnectionSet()->insert(processing::parameter::ParameterConnection::create(
            graph->getHostParameter(0), adapters[0]->getParameter(0)));
    }

    /// What the host automates before block b: every gain, the first one through host parameter 0.
    void automate(std::uint64_t b) {
        graph->getHostParameter(0)->setValue(gainOfBlock(b));
        for (std::size_t i = 1; i < adapters.size(); ++i) adapters[i]->getParameter(0)->setValue(gainOfBlock(b));
    }

    /// The graph's state as the plug-in writes it: in a session opened to read, from the copy of
    /// one block boundary.
    std::string save() {
        auto session = graph->getJanitor(Graph::SessionUse::read);
        const std::unique_ptr<Graph::RunningCapture> capture = session->captureRunningState();
        EXPECT_TRUE(capture);
        const RunningState::CapturedWriting writing(capture != nullptr, capture.get());
        return write();
    }
    /// The host info and the graph, as this thread writes them now.
    std::string write() {
        std::stringstream text;
        {
            boost::archive::text_oarchive out(text);
            registerCountingTypes(out);
            const std::shared_ptr<processing::IHostInfo> info = host;
            out << info << graph;
        }
        return text.str();
    }
};

std::shared_ptr<Graph> loadCounting(const std::string& saved) {
    std::istringstream text(saved);
    boost::archive::text_iarchive in(text);
    registerCountingTypes(in);
    std::shared_ptr<processing::IHostInfo> info;
    std::shared_ptr<Graph> graph;
    in >> info >> graph;
    return graph;
}

std::vector<CountingAdapter*> countingAdapters(const Graph& graph) {
    std::vector<CountingAdapter*> found;
    for (const auto& object : graph.getObjects())
        if (auto* adapter = dynamic_cast<CountingAdapter*>(object.get())) found.push_back(adapter);
    return found;
}

TEST(GraphSaveWhilePlaying, BlocksGoOnWhileTheGraphIsWrittenAndTheStateIsThatOfOneBlockBoundary) {
    CountingCircuit circuit(3, true);
    std::atomic<bool> playing{true};
    std::atomic<std::uint64_t> done{0};
    std::thread audio([&] {
        std::vector<float> inL(64, 0.5f), inR(64, -0.5f), outL(64), outR(64);
        for (std::uint64_t b = 0; playing.load(); ++b) {
            circuit.automate(b);
            processing::testkit::runBlock(*circuit.graph, inL, inR, outL, outR, 64);
            done.store(b + 1, std::memory_order_release);
        }
    });
    while (done.load(std::memory_order_acquire) < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::uint64_t before = done.load(std::memory_order_acquire);
    const std::uint64_t rebuildsBefore = processing::testkit::GraphAccess::rebuilds(*circuit.graph);
    const std::string saved = circuit.save();
    playing.store(false);
    audio.join();

    // One block made the copy (unless none came within the save's patience, on a machine this
    // busy), and the save's session left the order as it was.
    const std::uint64_t copies = circuit.graph->getBlockCaptures();
    EXPECT_LE(copies, 1u);
    if (copies == 1) {
        EXPECT_GT(circuit.graph->getLastBlockCaptureNanoseconds(), 0);
    }
    EXPECT_EQ(processing::testkit::GraphAccess::rebuilds(*circuit.graph), rebuildsBefore);

    // The slow writer saw the blocks it waited for: processing was not held for the writing.
    EXPECT_GE(circuit.adapters.back()->blocksSeenWhileSaving(), CountingAdapter::blocksToWaitFor);
    auto back = loadCounting(saved);
    ASSERT_TRUE(back);
    const auto loaded = countingAdapters(*back);
    ASSERT_EQ(loaded.size(), 3u);
    // Every adapter counted the same blocks, and every gain is the one set before the next block.
    const std::uint64_t boundary = loaded[0]->getSteps();
    EXPECT_GE(boundary, before);
    for (CountingAdapter* adapter : loaded) {
        EXPECT_EQ(adapter->getSteps(), boundary);
        EXPECT_EQ(adapter->getParameter(0)->getValue(), gainOfBlock(boundary));
    }
    EXPECT_EQ(back->getHostParameter(0)->getValue(), gainOfBlock(boundary));
}

TEST(GraphSaveWhilePlaying, WithoutBlocksTheSaveCopiesTheStateItselfAndTheCopyEndsWithTheSave) {
    CountingCircuit circuit(2, false);
    std::vector<float> inL(64), inR(64), outL(64), outR(64);
    for (std::uint64_t b = 0; b < 3; ++b) {
        circuit.automate(b);
        processing::testkit::runBlock(*circuit.graph, inL, inR, outL, outR, 64);
    }
    circuit.automate(3);
    {
        auto session = circuit.graph->getJanitor();
        const auto capture = session->captureRunningState();
        ASSERT_TRUE(capture);
        EXPECT_TRUE(capture->isTaken());
        // Every parameter of the graph is in it, once: the 512 host parameters, the two gains and
        // the connection's own (its inertia).
        const auto connection = circuit.graph->getConnectionSet()->getConnections().at(0);
        EXPECT_EQ(capture->numParameters(), circuit.graph->getNumHostParameters() + 2 + connection->numParameters());
        EXPECT_EQ(capture->numObjects(), 2u);
        // A change after the copy (another thread's) is not written by this save.
        circuit.automate(7);
        const RunningState::CapturedWriting writing(true, capture.get());
        const auto back = loadCounting(circuit.write());
        ASSERT_TRUE(back);
        for (CountingAdapter* adapter : countingAdapters(*back)) {
            EXPECT_EQ(adapter->getSteps(), 3u);
            EXPECT_EQ(adapter->getParameter(0)->getValue(), gainOfBlock(3));
        }
    }
    // The copy was made here, not by a block.
    EXPECT_EQ(circuit.graph->getBlockCaptures(), 0u);
    // The capture ended with its save: the next save writes the state as it is now.
    const auto back = loadCounting(circuit.save());
    ASSERT_TRUE(back);
    for (CountingAdapter* adapter : countingAdapters(*back))
        EXPECT_EQ(adapter->getParameter(0)->getValue(), gainOfBlock(7));
}

TEST(GraphSaveWhilePlaying, TheBlockThatTakesTheCopyReadsAgainTheValuesSetAfterTheSaverCopiedThem) {
    // The saving thread copies every value ahead; what is set between that copy and the block
    // that takes it (the host's automation before the block) is read again by the block, from
    // the record of the sets, or wholly when more were set than the record holds.
    struct Case {
        const char* what;
        std::uint64_t setsOfAnother;
    };
    for (const Case& c : {Case{"recorded", 3}, Case{"the record written over", ValueWrites::capacity + 1}}) {
        SCOPED_TRACE(c.what);
        CountingCircuit circuit(2, false);
        std::vector<float> inL(64), inR(64), outL(64), outR(64);
        circuit.automate(0);
        processing::testkit::runBlock(*circuit.graph, inL, inR, outL, outR, 64);
        const auto other = circuit.graph->getHostParameter(1);
        Graph::RunningCapture capture(*circuit.graph);
        capture.copyValuesAhead();
        circuit.automate(1);
        for (std::uint64_t i = 0; i < c.setsOfAnother; ++i) other->setValue(gainOfBlock(i));
        capture.takeAtBlockStart();
        ASSERT_TRUE(capture.isTaken());
        const auto copied = [&](const std::shared_ptr<Parameter>& p) { return *capture.find(p.get()); };
        EXPECT_EQ(copied(circuit.graph->getHostParameter(0)), gainOfBlock(1));
        for (const auto& adapter : circuit.adapters) EXPECT_EQ(copied(adapter->getParameter(0)), gainOfBlock(1));
        EXPECT_EQ(copied(other), other->getValue());
        // What is set after the block took the copy is not in it.
        circuit.automate(2);
        EXPECT_EQ(copied(circuit.adapters[1]->getParameter(0)), gainOfBlock(1));
    }
}

TEST(GraphSaveWhilePlaying, ASessionThatHoldsProcessingCopiesAtOnceWhileBlocksAreWaiting) {
    CountingCircuit circuit(1, false);
    std::atomic<bool> playing{true};
    std::atomic<std::uint64_t> done{0};
    std::thread audio([&] {
        std::vector<float> inL(64), inR(64), outL(64), outR(64);
        while (playing.load()) {
            processing::testkit::runBlock(*circuit.graph, inL, inR, outL, outR, 64);
            done.fetch_add(1, std::memory_order_release);
        }
    });
    while (done.load(std::memory_order_acquire) < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        auto session = circuit.graph->getJanitor();
        session->holdProcessing();
        // No block can take the copy now: the session makes it itself, without waiting for one.
        const auto begin = std::chrono::steady_clock::now();
        const auto capture = session->captureRunningState();
        ASSERT_TRUE(capture);
        EXPECT_TRUE(capture->isTaken());
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(150));
    }
    playing.store(false);
    audio.join();
}

}  // namespace
