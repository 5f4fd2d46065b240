// ctest-label: subsystem-6
// The whole circuit comes back from the host's chunk: every built-in processor, a hosted plug-in
// with its own chunk, and host parameters driving processor parameters through operator chains.
// The connections live in model objects that the view-model map keeps; they are written with the
// map and work again in the second instance. The view text keeps the version it was written with.
#include <gtest/gtest.h>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gui/testing/RecordedDialogs.h"
#include "gui/testing/ShellHost.h"
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffect.h"
#include "processing/GridwellPlug.h"
#include "processing/HostInfoAdapter.h"
#include "processing/IModelController.h"
#include "processing/IPlugEditor.h"
#include "processing/ModelArchiveTypes.h"
#include "processing/ModelInterfaces.h"
#include "processing/ParameterConnection.h"
#include "processing/ProcessorAdapter.h"
#include "processing/StateTrailer.h"
#include "processing/ViewModelMap.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

using gwl::gui::testkit::RecordedDialogs;
using gwl::gui::testkit::ShellHost;
namespace model = gwl::processing;

constexpr std::int32_t roundTripFrames = 128;

std::string roundTripFixture(const std::string& kind) {
    return std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/" + kind + ".so";
}

/// `blocks` blocks of a fixed noise through the instance; both output channels, one after the other.
std::vector<float> playRoundTrip(ShellHost& host, int blocks, unsigned seed = 5) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> all;
    std::vector<float> inL(roundTripFrames), inR(roundTripFrames), outL(roundTripFrames), outR(roundTripFrames);
    for (int b = 0; b < blocks; ++b) {
        for (auto& x : inL) x = value(random);
        for (auto& x : inR) x = value(random);
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        host.process(in, out, roundTripFrames);
        all.insert(all.end(), outL.begin(), outL.end());
        all.insert(all.end(), outR.begin(), outR.end());
    }
    return all;
}

std::shared_ptr<model::ViewModelMap> modelMap(ShellHost& host) {
    return std::dynamic_pointer_cast<model::ViewModelMap>(host.plug().getViewModelMap());
}

model::IPlugEditor* plugEditor(ShellHost& host) {
    auto* wrapper = static_cast<AudioEffect*>(host.effect()->object);
    return dynamic_cast<model::IPlugEditor*>(wrapper->getEditor());
}

std::shared_ptr<::processing::parameter::Parameter> parameterOf(const std::shared_ptr<model::IProcessor>& processor,
                                                                std::uint64_t index) {
    auto adapter = std::dynamic_pointer_cast<model::ProcessorAdapter>(processor);
    auto owner = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(adapter->getProcessAdapter());
    return owner && index < owner->numParameters() ? owner->getParameter(index) : nullptr;
}

/// Host parameter `index` drives the processor's parameter through the named operators; the map
/// keeps the connection.
void driveFromHost(ShellHost& host, std::int32_t index, const std::shared_ptr<model::IProcessor>& processor,
                   std::uint64_t parameter, const std::vector<std::string>& operators) {
    auto controller = host.plug().getModelController();
    auto adapter = std::dynamic_pointer_cast<model::ProcessorAdapter>(processor);
    auto connection = controller->connectParameters(controller->getHostParameter(index),
                                                    adapter->getParameterAdapter(parameterOf(processor, parameter)));
    ASSERT_TRUE(connection);
    for (const auto& name : operators) controller->addOperator(connection, name);
    modelMap(host)->keep(connection);
}

/// Every built-in processor and the chunk fixture between the entry and the exit, three host
/// parameters connected through operator chains, and parameters set away from their defaults.
/// The processors that pass sound on form one chain; those that do not each sit on a branch of
/// their own from the entry to the exit: the peak tracker and the ADSR trigger turn what they hear
/// into a parameter value and send silence on, and the steps are silent until their first change
/// of step. The MIDI processor, which has no audio pins, stands beside them.
void buildEveryProcessor(ShellHost& host) {
    auto controller = host.plug().getModelController();
    const std::vector<std::string> chained = {
        "internal.Volume",           "internal.Pan",
        "internal.InputSwitch",      "internal.OutputSwitch",
        "internal-private.DCTester", "vst2x.Plugin('" + roundTripFixture("chunk") + "')"};
    const std::vector<std::string> branches = {"internal.PeakTracker", "internal.ADSRTrigger", "internal.InputStep",
                                               "internal.OutputStep"};
    std::vector<std::shared_ptr<model::IProcessor>> made;
    auto previous = controller->getEntryNode();
    for (const auto& key : chained) {
        auto processor = controller->createNode("gwl.processing." + key, false);
        ASSERT_TRUE(processor) << key;
        ASSERT_TRUE(controller->connectNodes(previous, processor->getInput(0))) << key;
        previous = processor->getOutput(0);
        made.push_back(processor);
    }
    ASSERT_TRUE(controller->connectNodes(previous, controller->getExitNode()));
    for (const auto& key : branches) {
        auto processor = controller->createNode("gwl.processing." + key, false);
        ASSERT_TRUE(processor) << key;
        ASSERT_TRUE(controller->connectNodes(controller->getEntryNode(), processor->getInput(0))) << key;
        ASSERT_TRUE(controller->connectNodes(processor->getOutput(0), controller->getExitNode())) << key;
    }
    ASSERT_TRUE(controller->createNode("gwl.processing.internal.MidiProcessor", false));

    // The plug-in's own chunk holds its parameters.
    auto plugin = made.back();
    parameterOf(plugin, 0)->setValue(0.35f);
    parameterOf(plugin, 2)->setValue(0.6f);
    parameterOf(made[1], 0)->setValue(0.3f);

    driveFromHost(host, 3, made[0], 0, {"Multiplier Operator", "Offset Operator"});
    driveFromHost(host, 4, made[1], 0, {"Inverse Operator", "MinMax Operator"});
    driveFromHost(host, 5, plugin, 0, {"EXP Operator", "LOG Operator"});
    host.setParameter(3, 0.4f);
    host.setParameter(4, 0.2f);
    host.setParameter(5, 0.7f);
}

TEST(StateRoundTrip, EveryProcessorAPluginAndOperatorChainsSoundTheSameInASecondInstance) {
    RecordedDialogs dialogs;
    ShellHost first;
    first.start(48000.0f, roundTripFrames);
    buildEveryProcessor(first);
    if (HasFatalFailure()) return;
    const auto chunk = first.getChunk();
    ASSERT_FALSE(chunk.empty());

    ShellHost second;
    second.start(48000.0f, roundTripFrames);
    ASSERT_EQ(second.setChunk(chunk), static_cast<intptr_t>(chunk.size()));
    EXPECT_TRUE(dialogs.recorder->shown.empty());
    ASSERT_TRUE(modelMap(second));
    ASSERT_EQ(modelMap(second)->getModelList().size(), 3u);

    // The loaded connections keep their operator chains.
    std::vector<std::uint32_t> operatorCounts;
    for (const auto& object : modelMap(second)->getModelList()) {
        auto connection = std::dynamic_pointer_cast<model::ParameterConnection>(object);
        ASSERT_TRUE(connection);
        operatorCounts.push_back(connection->getNumOperators());
        EXPECT_EQ(connection->getProcessingConnection()->getOperators()->size(), connection->getNumOperators());
    }
    EXPECT_EQ(operatorCounts, (std::vector<std::uint32_t>{2, 2, 2}));

    // Volumes fade in after a load: compare once both have settled.
    playRoundTrip(first, 60);
    playRoundTrip(second, 60);
    const auto before = playRoundTrip(first, 6, 9);
    EXPECT_EQ(playRoundTrip(second, 6, 9), before);
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](float x) { return x != 0.0f; }));

    // The host parameters still drive the circuit through their operators, in both alike.
    for (ShellHost* host : {&first, &second}) {
        host->setParameter(3, 0.9f);
        host->setParameter(4, 0.75f);
        host->setParameter(5, 0.1f);
        playRoundTrip(*host, 60);
    }
    const auto after = playRoundTrip(first, 6, 9);
    EXPECT_EQ(playRoundTrip(second, 6, 9), after);
    EXPECT_NE(after, before);

    // A state written by the second instance reads back in a third the same way.
    ShellHost third;
    third.start(48000.0f, roundTripFrames);
    ASSERT_GT(third.setChunk(second.getChunk()), 0);
    EXPECT_EQ(modelMap(third)->getModelList().size(), 3u);
    playRoundTrip(third, 60);
    EXPECT_EQ(playRoundTrip(third, 6, 9), after);
    EXPECT_TRUE(dialogs.recorder->shown.empty());
}

TEST(StateRoundTrip, AConnectionTheMapLetGoIsNotSaved) {
    ShellHost first;
    first.start(48000.0f, roundTripFrames);
    auto made = gwl::gui::testkit::chain(first.plug(), {"internal.Volume"});
    driveFromHost(first, 2, made[0].processor, 0, {"Offset Operator"});
    auto map = modelMap(first);
    ASSERT_EQ(map->getModelList().size(), 1u);
    const auto kept = map->getModelList().front();
    EXPECT_TRUE(map->release(kept));
    EXPECT_FALSE(map->release(kept));

    ShellHost second;
    second.start(48000.0f, roundTripFrames);
    ASSERT_GT(second.setChunk(first.getChunk()), 0);
    EXPECT_TRUE(modelMap(second)->getModelList().empty());
}

TEST(StateRoundTrip, AStateOfAnEarlierBuildStillLoads) {
    // Written before the map kept model objects: no map, no view version after the scripts' data.
    const std::vector<char> old = tarsel::com::testing::fileBytes(std::string(GRIDWELL_SOURCE_DIR) +
                                                                  "/gui/tests/data/state-before-model-list.chunk");
    ASSERT_FALSE(old.empty());
    RecordedDialogs dialogs;
    ShellHost host;
    host.start(48000.0f, roundTripFrames);
    EXPECT_EQ(host.setChunk(old), static_cast<intptr_t>(old.size()));
    EXPECT_TRUE(dialogs.recorder->shown.empty());
    // The instance has a map again, and keeps what it is given.
    ASSERT_TRUE(modelMap(host));
    EXPECT_TRUE(modelMap(host)->getModelList().empty());
    EXPECT_EQ(plugEditor(host)->getKeptViewStateVersion(), 2);
    auto made = gwl::gui::testkit::chain(host.plug(), {"internal.Volume"});
    driveFromHost(host, 1, made[0].processor, 0, {});
    EXPECT_EQ(modelMap(host)->getModelList().size(), 1u);
}

TEST(StateRoundTrip, AKeptViewTextKeepsItsVersionWhenSavedAgain) {
    struct Case {
        int version;
        std::string text;
        int expected;
    };
    // An empty text has no classes to disagree on: it goes as the current version.
    const std::vector<Case> cases = {{1, "22 serialization::archive 18 view one", 1},
                                     {0, "22 serialization::archive 18 view zero", 0},
                                     {2, "22 serialization::archive 18 view two", 2},
                                     {1, "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ShellHost first;
        first.start(48000.0f, roundTripFrames);
        plugEditor(first)->keepViewState(c.text, c.version);
        const auto chunk = first.getChunk();

        ShellHost second;
        second.start(48000.0f, roundTripFrames);
        ASSERT_GT(second.setChunk(chunk), 0);
        EXPECT_EQ(plugEditor(second)->getKeptViewState(), c.text);
        EXPECT_EQ(plugEditor(second)->getKeptViewStateVersion(), c.expected);
        // And once more through a third instance.
        ShellHost third;
        third.start(48000.0f, roundTripFrames);
        ASSERT_GT(third.setChunk(second.getChunk()), 0);
        EXPECT_EQ(plugEditor(third)->getKeptViewState(), c.text);
        EXPECT_EQ(plugEditor(third)->getKeptViewStateVersion(), c.expected);
    }
}

/// A state whose graph is not a graph: the host-info adapter, then, where the graph belongs, the
/// model object of host parameter 4 (which keeps the parameter it stands for).
std::string stateWithAModelObjectForTheGraph(ShellHost& host) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        out.register_type<model::HostInfoAdapter>();
        model::registerModelTypes(out, 2);
        const std::shared_ptr<model::IHostInfo> info = std::make_shared<model::HostInfoAdapter>(nullptr, 2);
        out << info;
        const std::shared_ptr<model::ModelObject> misplaced = host.plug().getModelController()->getHostParameter(4);
        out << misplaced;
    }
    return text.str();
}

TEST(StateRoundTrip, ARefusedStateLeavesNothingItReadAlive) {
    // The archive library makes an object, reads it and only then finds that it does not belong
    // where the state put it (or, for a cut state, fails half-way): every object it made must go
    // with the refusal. The parameters those objects hold tell whether they went.
    RecordedDialogs dialogs;
    ShellHost first;
    first.start(48000.0f, roundTripFrames);
    auto made = gwl::gui::testkit::chain(first.plug(), {"internal.Volume"});
    driveFromHost(first, 2, made[0].processor, 0, {"Offset Operator", "Multiplier Operator"});
    const auto chunk = first.getChunk();
    const std::string archive(model::StateTrailer::archiveText(std::string_view(chunk.data(), chunk.size())));

    ShellHost second;
    second.start(48000.0f, roundTripFrames);
    const auto graphBefore = second.plug().getGraph();
    const auto mapBefore = second.plug().getViewModelMap();
    const auto alive = ::processing::parameter::Parameter::getLiveCount();

    const std::string misplaced = stateWithAModelObjectForTheGraph(first);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(second.setChunk(std::vector<char>(misplaced.begin(), misplaced.end())), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::processing::parameter::Parameter::getLiveCount(), alive) << "the misplaced model object";
    EXPECT_TRUE(dialogs.recorder->shown.empty());
    EXPECT_NE(said.find("Gridwell: serialization failed:"), std::string::npos) << said;

    // Cut anywhere in the last part of the state (the view text, the map with its connection, the
    // scripts' data): refused or loaded, nothing of a refused read stays.
    const std::size_t from = archive.size() - std::min<std::size_t>(archive.size(), 1200);
    int refused = 0;
    for (std::size_t cut = from; cut < archive.size(); cut += 2) {
        const std::vector<char> damaged(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut));
        if (second.setChunk(damaged) != 0) continue;
        ++refused;
        ASSERT_EQ(::processing::parameter::Parameter::getLiveCount(), alive) << "a cut at " << cut;
        ASSERT_EQ(second.plug().getGraph(), graphBefore) << "a cut at " << cut;
        ASSERT_EQ(second.plug().getViewModelMap(), mapBefore) << "a cut at " << cut;
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
