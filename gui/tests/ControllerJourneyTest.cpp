// ctest-label: subsystem-18
// A circuit built as the editor builds it, without drawing anything: the entry and the exit, a
// Volume and a Pan made by the component factory and added by the controller, wired by the
// controller, their knobs turned. Saved and played by gridwell-host, it sounds exactly like the
// same circuit built directly on the model controller.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/testing/ShownCircuit.h"
#include "platform/host/WavFile.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui {
namespace journeyTest {

namespace fs = std::filesystem;
using components::GwlProcessorNode;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;

constexpr float volume = 0.5f, pan = 0.25f;

using tarsel::com::testing::TempFolder;

/// gridwell-host plays the chunk over a sine into `out`; its exit code.
int play(const fs::path& chunk, const fs::path& out) {
    const std::string command = std::string("'") + GRIDWELL_BINARY_DIR + "/main/gridwell-host' --load-chunk '" +
                                chunk.string() + "' -s sine:440:0.5 -l 1 -o '" + out.string() + "' '" +
                                GRIDWELL_BINARY_DIR + "/main/gridwellEffect.so' > /dev/null 2>&1";
    return std::system(command.c_str());
}

/// The knob that the controller made for the node's first parameter.
std::shared_ptr<Knob> firstKnob(testkit::ShownCircuit& circuit, const std::shared_ptr<GwlProcessorNode>& node) {
    processing::ModelObject::ParameterList parameters;
    getModelObject<processing::IProcessor>(circuit.view(), node)->getParameters("*", parameters);
    if (parameters.empty()) return nullptr;
    return std::dynamic_pointer_cast<Knob>(circuit.rig.map()->getViewObject(parameters[0]));
}

TEST(ControllerJourney, ACircuitMadeThroughTheControllerSoundsLikeOneMadeOnTheModel) {
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    const fs::path plugin = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(host) || !fs::exists(plugin)) GTEST_SKIP() << "gridwell-host or gridwellEffect.so is not built";
    TempFolder folder("gw-journey");

    std::vector<char> drawnChunk;
    {
        testkit::ShownCircuit circuit;
        auto view = circuit.view();
        auto control = circuit.control();
        auto [entry, exit] = control->createEntryAndExit(view);
        auto& factory = components::GwlComponentFactory::instance(view);
        auto volumeNode =
            std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Volume")(view));
        auto panNode = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Pan")(view));
        ASSERT_TRUE(volumeNode && panNode);
        control->addProcessor(view, volumeNode);
        control->addProcessor(view, panNode);
        ASSERT_TRUE(control->connect(view, entry, volumeNode->getInput(0)));
        ASSERT_TRUE(control->connect(view, panNode->getInput(0), volumeNode->getOutput(0)));
        ASSERT_TRUE(control->connect(view, exit, panNode->getOutput(0)));

        // Turning a knob writes its parameter.
        auto volumeKnob = firstKnob(circuit, volumeNode), panKnob = firstKnob(circuit, panNode);
        ASSERT_TRUE(volumeKnob && panKnob);
        volumeKnob->getRangeModel()->setValue(volume);
        panKnob->getRangeModel()->setValue(pan);
        EXPECT_EQ(getModelObject<processing::IParameter>(view, volumeKnob)->getValue(), volume);
        EXPECT_EQ(getModelObject<processing::IParameter>(view, panKnob)->getValue(), pan);
        drawnChunk = circuit.rig.host.getChunk();
    }
    std::vector<char> modelChunk;
    {
        testkit::ShellHost direct;
        direct.start(44100.0f, 64);
        auto made = testkit::chain(direct.plug(), {"internal.Volume", "internal.Pan"});
        made[0].parameter->setValue(volume);
        made[1].parameter->setValue(pan);
        modelChunk = direct.getChunk();
    }
    ASSERT_FALSE(drawnChunk.empty());
    ASSERT_FALSE(modelChunk.empty());
    folder.write("drawn.chunk", drawnChunk);
    folder.write("model.chunk", modelChunk);
    ASSERT_EQ(play(folder.path / "drawn.chunk", folder.path / "drawn.wav"), 0);
    ASSERT_EQ(play(folder.path / "model.chunk", folder.path / "model.wav"), 0);

    const auto drawn = gridwell::host::WavFile::read((folder.path / "drawn.wav").string());
    const auto model = gridwell::host::WavFile::read((folder.path / "model.wav").string());
    ASSERT_EQ(drawn.channels.size(), 2u);
    ASSERT_EQ(drawn.frames(), model.frames());
    EXPECT_EQ(drawn.channels, model.channels);
    // And it is the circuit asked for: the input at the gains of the volume and the pan, once the
    // volume's fade-in from silence is over.
    const std::size_t last = drawn.frames() - 1;
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (std::size_t k = drawn.frames() / 2; k <= last; ++k) {
        peakLeft = std::max(peakLeft, std::abs(drawn.channels[0][k]));
        peakRight = std::max(peakRight, std::abs(drawn.channels[1][k]));
    }
    EXPECT_NEAR(peakLeft, 0.5f * volume * (1.0f - pan), 1e-3f);
    EXPECT_NEAR(peakRight, 0.5f * volume * pan, 1e-3f);
}

}  // namespace journeyTest
}  // namespace gwl::gui
