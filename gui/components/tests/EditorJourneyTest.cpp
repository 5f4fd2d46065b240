// ctest-label: subsystem-17
// A musician's first session: the editor opens in the host's window, the circuit start -> Volume
// -> Pan -> end is built in it with the knobs turned, and the project is saved twice, once with
// the editor open and once after it closed. gridwell-host loads each chunk into a new instance of
// gridwellEffect.so, opens that instance's editor and writes what it shows: both show the picture
// the first editor showed, and both play the circuit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/EditorRig.h"
#include "platform/host/WavFile.h"
#include "platform/vst2/EditorRequests.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui::editorJourneyTest {

namespace fs = std::filesystem;
using components::GwlProcessorNode;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;
using Entry = components::GwlConcreteIO<components::ioTypes::Entry>;
using Exit = components::GwlConcreteIO<components::ioTypes::Exit>;

constexpr float volume = 0.5f, pan = 0.25f;

using tarsel::com::testing::fileBytes;
using tarsel::com::testing::TempFolder;

/// gridwell-host loads the chunk, plays a sine into `name`.wav and writes the editor's picture into
/// `name`.png; its exit code.
int replay(const fs::path& folder, const std::string& name) {
    const std::string command = std::string("'") + GRIDWELL_BINARY_DIR + "/main/gridwell-host' --load-chunk '" +
                                (folder / (name + ".chunk")).string() + "' -s sine:440:0.5 -l 1 -o '" +
                                (folder / (name + ".wav")).string() + "' --editor '" +
                                (folder / (name + ".png")).string() + "' '" + GRIDWELL_BINARY_DIR +
                                "/main/gridwellEffect.so' > /dev/null 2>&1";
    return std::system(command.c_str());
}

template <class T>
std::shared_ptr<T> firstOnPane(const std::shared_ptr<components::GwlCircuidView>& view) {
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto found = std::dynamic_pointer_cast<T>(child.lock())) return found;
    return nullptr;
}

std::shared_ptr<Knob> firstKnob(testkit::EditorRig& rig, const std::shared_ptr<GwlProcessorNode>& node) {
    auto map = rig.host.plug().getViewModelMap();
    auto processor = std::dynamic_pointer_cast<processing::IProcessor>(map->getModelObject(node));
    if (!processor) return nullptr;
    processing::ModelObject::ParameterList parameters;
    processor->getParameters("*", parameters);
    if (parameters.empty()) return nullptr;
    return std::dynamic_pointer_cast<Knob>(map->getViewObject(parameters[0]));
}

TEST(EditorJourney, ACircuitBuiltInTheEditorComesBackInANewInstanceSavedOpenOrClosed) {
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    const fs::path plugin = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(host) || !fs::exists(plugin)) GTEST_SKIP() << "gridwell-host or gridwellEffect.so is not built";
    TempFolder folder("gw-editor-journey");
    {
        // The background of the plug-in's own folder in the build, which has no styles: the
        // built-in one, as gridwell-host's instances show it.
        testkit::EditorRig rig(testkit::CircuitViewRig::Background::Missing);
        ASSERT_EQ(rig.open(), 1);
        auto view = rig.editor().getCurrentView();
        auto control = GwlControl::instance(view);
        auto& factory = components::GwlComponentFactory::instance(view);
        auto volumeNode =
            std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Volume")(view));
        auto panNode = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Pan")(view));
        ASSERT_TRUE(volumeNode && panNode);
        control->addProcessor(view, volumeNode);
        control->addProcessor(view, panNode);
        ASSERT_TRUE(control->connect(view, firstOnPane<Entry>(view), volumeNode->getInput(0)));
        ASSERT_TRUE(control->connect(view, panNode->getInput(0), volumeNode->getOutput(0)));
        ASSERT_TRUE(control->connect(view, firstOnPane<Exit>(view), panNode->getOutput(0)));
        auto volumeKnob = firstKnob(rig, volumeNode), panKnob = firstKnob(rig, panNode);
        ASSERT_TRUE(volumeKnob && panKnob);
        volumeKnob->getRangeModel()->setValue(volume);
        panKnob->getRangeModel()->setValue(pan);
        view->getSelection()->clearSelection();
        rig.settle();

        const std::string first = (folder.path / "first.png").string();
        ASSERT_EQ(rig.host.dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                                    const_cast<char*>(first.c_str())),
                  1);
        folder.write("open.chunk", rig.host.getChunk());
        EXPECT_TRUE(rig.editor().isOpen());
        rig.close();
        folder.write("closed.chunk", rig.host.getChunk());
    }
    for (const char* name : {"open", "closed"}) {
        ASSERT_EQ(replay(folder.path, name), 0) << name;
        const std::vector<char> picture = fileBytes(folder.path / (std::string(name) + ".png"));
        ASSERT_FALSE(picture.empty()) << name;
        EXPECT_TRUE(picture == fileBytes(folder.path / "first.png")) << name << ": not the first editor's picture";
    }
    const auto open = gridwell::host::WavFile::read((folder.path / "open.wav").string());
    const auto closed = gridwell::host::WavFile::read((folder.path / "closed.wav").string());
    ASSERT_EQ(open.channels.size(), 2u);
    EXPECT_EQ(open.channels, closed.channels);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (std::size_t k = open.frames() / 2; k < open.frames(); ++k) {
        peakLeft = std::max(peakLeft, std::abs(open.channels[0][k]));
        peakRight = std::max(peakRight, std::abs(open.channels[1][k]));
    }
    EXPECT_NEAR(peakLeft, 0.5f * volume * (1.0f - pan), 1e-3f);
    EXPECT_NEAR(peakRight, 0.5f * volume * pan, 1e-3f);
}

}  // namespace gwl::gui::editorJourneyTest
