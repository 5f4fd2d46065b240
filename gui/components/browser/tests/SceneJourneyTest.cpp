// ctest-label: subsystem-22
// A musician builds a circuit from the scene browser with the pointer where the toolkit takes it,
// in the editor opened in the host's window: a right click on the circuit's background opens the
// scene menu, "Modify Scene..." the scene browser, and Main Scene, Plugins, Internal, Volume and
// "add to scene" put a Volume into the circuit; a drag from the circuit's entry onto the volume's
// input and one from its output onto the exit wire it; its knob is turned by a drag. The project
// is saved; gridwell-host loads the chunk into a new instance of gridwellEffect.so, plays a sine
// through it and writes what its editor shows: the picture of the first editor and the volume's
// gain. Then a fixture plug-in's editor button opens its editor, which gets its idle calls, and
// closes it again. Both journeys run on the headless screen and, as real X windows with XTest's
// pointer, on a private Xvfb (skipped where there is none).
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerWindows.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/ProcessorDescriptions.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlPluginEditor.h"
#include "gui/components/GwlPluginEditorCtrl.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlSvgPluginUI.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "gui/testing/SkinRig.h"
#include "gui/testing/WindowWatchControl.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/host/WavFile.h"
#include "platform/vst2/EditorRequests.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlProcessorNode;
using gwl::gui::testkit::PointerJourney;
using tarsel::glint::Point2D;
using JourneyKnob = gwl::gui::components::GwlConcreteParameter<gwl::gui::components::contollerTypes::StdKnob>;
using JourneyEntry = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;
using JourneyExit = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Exit>;
using AudioConnection = gwl::gui::components::GwlConcreteConnection<gwl::gui::components::connectionTypes::IO>;

using tarsel::com::testing::fileBytes;
using tarsel::com::testing::TempFolder;

struct JourneyPictureDifference {
    int pixels = 0;     // pixels that differ at all
    int worstStep = 0;  // the largest difference of a channel
};

/// How two PNG files of one size differ; every pixel when they cannot be read or differ in size.
JourneyPictureDifference journeyPictureDifference(const fs::path& a, const fs::path& b) {
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    JourneyPictureDifference found;
    const int width = cairo_image_surface_get_width(first), height = cairo_image_surface_get_height(first);
    if (cairo_surface_status(first) != CAIRO_STATUS_SUCCESS || cairo_surface_status(second) != CAIRO_STATUS_SUCCESS ||
        width != cairo_image_surface_get_width(second) || height != cairo_image_surface_get_height(second)) {
        found = {std::max(width * height, 1), 255};
    } else {
        const unsigned char* one = cairo_image_surface_get_data(first);
        const unsigned char* other = cairo_image_surface_get_data(second);
        const int strideOne = cairo_image_surface_get_stride(first),
                  strideOther = cairo_image_surface_get_stride(second);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = one + std::ptrdiff_t{y} * strideOne + std::ptrdiff_t{4} * x;
                const unsigned char* q = other + std::ptrdiff_t{y} * strideOther + std::ptrdiff_t{4} * x;
                int step = 0;
                for (int c = 0; c < 4; ++c) step = std::max(step, std::abs(p[c] - q[c]));
                if (step > 0) ++found.pixels;
                found.worstStep = std::max(found.worstStep, step);
            }
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return found;
}

template <class T>
std::vector<std::shared_ptr<T>> allOnPane(const std::shared_ptr<GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto match = std::dynamic_pointer_cast<T>(child.lock())) found.push_back(match);
    return found;
}

/// gridwell-host loads the chunk, plays a sine into `name`.wav and writes the editor's picture into
/// `name`.png; its exit code.
int replayJourney(const fs::path& folder, const std::string& name) {
    const std::string command = std::string("'") + GRIDWELL_BINARY_DIR + "/main/gridwell-host' --load-chunk '" +
                                (folder / (name + ".chunk")).string() + "' -s sine:440:0.5 -l 1 -o '" +
                                (folder / (name + ".wav")).string() + "' --editor '" +
                                (folder / (name + ".png")).string() + "' '" + GRIDWELL_BINARY_DIR +
                                "/main/gridwellEffect.so' > /dev/null 2>&1";
    return std::system(command.c_str());
}

/// Installs the watching controller for the life of a journey.
struct InstalledWatch {
    std::shared_ptr<gwl::gui::testkit::WindowWatchControl> watch = gwl::gui::testkit::WindowWatchControl::install();
    ~InstalledWatch() { GwlControl::install(nullptr); }
};

/// The journeys run on each screen.
class SceneJourney : public ::testing::TestWithParam<gwl::gui::testkit::EditorRig::Screen> {};

TEST_P(SceneJourney, FromTheSceneMenuToAWiredTurnedVolumeThatASecondInstancePlays) {
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    const fs::path plugin = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(host) || !fs::exists(plugin)) GTEST_SKIP() << "gridwell-host or gridwellEffect.so is not built";
    TempFolder folder("gw-scene-journey");
    float gain = 0.0f;
    {
        gwl::gui::testkit::EditorRig rig(GetParam(), gwl::gui::testkit::CircuitViewRig::Background::Missing);
        if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
        InstalledWatch installed;
        ASSERT_EQ(rig.open(), 1);
        rig.settle();
        if (rig.screen.server()) {
            EXPECT_EQ(gwl::gui::testkit::xvfb::childWindowCount(*rig.screen.server(), rig.hostWindow), 1u)
                << "the editor is an X window in the host's";
        }
        PointerJourney pointer(rig.screen);
        auto view = rig.editor().getCurrentView();

        // A right click on the background: the scene menu; its first entry, clicked, opens the
        // browser.
        pointer.click(PointerJourney::onShownCanvas(view, Point2D(150, 120)), PointerJourney::Button::Right);
        auto menu = view->getComponentPopupMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->isPopupVisible());
        auto modify = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(0));
        ASSERT_TRUE(modify);
        ASSERT_EQ(modify->getText(), "Modify Scene...");
        pointer.click(PointerJourney::centreOf(modify));
        EXPECT_FALSE(menu->isPopupVisible());
        auto browsers = installed.watch->windows<GwlMainBrowser>();
        ASSERT_EQ(browsers.size(), 1u);
        auto browser = browsers[0];
        EXPECT_EQ(browser->getTitle(), "Scene Browser:");
        browser->validate();

        const std::string volume = gwl::gui::processorDisplayName("Volume");
        ASSERT_TRUE(pointer.clickRow(browser, 0, "Main Scene"));
        ASSERT_TRUE(pointer.clickRow(browser, 1, "Plugins"));
        ASSERT_TRUE(pointer.clickRow(browser, 2, "Internal"));
        ASSERT_TRUE(pointer.clickRow(browser, 3, volume));
        ASSERT_TRUE(browser->getAddButton()->isEnabled());
        pointer.click(PointerJourney::centreOf(browser->getAddButton()));
        const auto nodes = allOnPane<GwlProcessorNode>(view);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(browser->getStatusBar()->getLabel()->getText(), "Volume added to scene.");
        auto node = nodes[0];
        browser->close();
        view->getSelection()->clearSelection();
        rig.settle();

        // Wiring by drags: entry onto the input, output onto the exit.
        auto entries = allOnPane<JourneyEntry>(view);
        auto exits = allOnPane<JourneyExit>(view);
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_EQ(exits.size(), 1u);
        pointer.drag(PointerJourney::centreOf(entries[0]), PointerJourney::centreOf(node->getInput(0)));
        pointer.drag(PointerJourney::centreOf(node->getOutput(0)), PointerJourney::centreOf(exits[0]));
        const auto wires = allOnPane<AudioConnection>(view);
        ASSERT_EQ(wires.size(), 2u) << "both drags wired";

        // The knob turned by a drag, 40 pixels down from its centre.
        auto knobs = allOnPane<JourneyKnob>(view);
        ASSERT_EQ(knobs.size(), 1u);
        auto parameter = std::dynamic_pointer_cast<gwl::processing::IParameter>(
            rig.host.plug().getViewModelMap()->getModelObject(knobs[0]));
        ASSERT_TRUE(parameter);
        const float before = parameter->getValue();
        const Point2D knobCentre = PointerJourney::centreOf(knobs[0]);
        pointer.drag(knobCentre, Point2D(knobCentre.x(), knobCentre.y() + 40));
        gain = parameter->getValue();
        EXPECT_NE(gain, before) << "the drag turned the knob";
        view->getSelection()->clearSelection();
        // The status bar's last hint is no part of the saved circuit: a new instance says "Ready".
        view->showHint("Ready");
        rig.settle();

        const std::string first = (folder.path / "first.png").string();
        ASSERT_EQ(rig.host.dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                                    const_cast<char*>(first.c_str())),
                  1);
        // What the screen shows of the editor's window, read back from it.
        const auto shown = rig.picture();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->writeToPng((folder.path / "shown.png").string()), 0);
        const std::vector<char> chunk = rig.host.getChunk();
        folder.write("saved.chunk", chunk);
    }
    ASSERT_EQ(replayJourney(folder.path, "saved"), 0);
    const std::vector<char> picture = fileBytes(folder.path / "saved.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(picture == fileBytes(folder.path / "first.png")) << "the second instance shows the first's circuit";
    // The window was drawn in parts, as the journey changed it: the edges of a few shapes are
    // blended a little otherwise than in one drawing of the whole.
    const JourneyPictureDifference onScreen =
        journeyPictureDifference(folder.path / "saved.png", folder.path / "shown.png");
    EXPECT_LE(onScreen.worstStep, 16) << "the first instance showed the same circuit on the screen";
    EXPECT_LT(onScreen.pixels, 800 * 600 / 200);
    const auto played = gridwell::host::WavFile::read((folder.path / "saved.wav").string());
    ASSERT_EQ(played.channels.size(), 2u);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (std::size_t k = played.frames() / 2; k < played.frames(); ++k) {
        peakLeft = std::max(peakLeft, std::abs(played.channels[0][k]));
        peakRight = std::max(peakRight, std::abs(played.channels[1][k]));
    }
    EXPECT_NEAR(peakLeft, 0.5f * gain, 1e-3f) << "the turned volume";
    EXPECT_NEAR(peakRight, 0.5f * gain, 1e-3f);
}

TEST_P(SceneJourney, APluginsEditorButtonOpensItsEditorWithIdleCallsAndClosesIt) {
    gwl::gui::testkit::EditorRig rig(GetParam());
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    InstalledWatch installed;
    // Our skin of the plug-in node, which carries the editor button.
    const std::string skin = "gwl.gui.vst2x.Plugin.svg";
    fs::copy_file(gwl::gui::testkit::SkinRig::ourStyleFolder() / skin,
                  rig.circuit.folder() / "styles" / "default" / skin, fs::copy_options::overwrite_existing);
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    auto view = rig.editor().getCurrentView();
    auto node = gwl::gui::testkit::addPluginNode(view, "gain");
    ASSERT_TRUE(node);
    view->getSelection()->clearSelection();
    rig.settle();
    // The node's skin carries the editor button: the pointer clicks its handle.
    auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(node->getUI());
    ASSERT_TRUE(dual);
    auto skinned = std::dynamic_pointer_cast<gwl::gui::components::ui::GwlSvgPluginUI>(dual->getCurrentUI());
    ASSERT_TRUE(skinned) << "the plug-in node is drawn from its skin";
    tarsel::glint::components::SvgComponent::DummyList handles;
    skinned->getImageComponent()->getDummiesByClass(".glint-button-handle", handles);
    ASSERT_EQ(handles.size(), 1u);
    PointerJourney pointer(rig.screen);
    pointer.click(PointerJourney::centreOf(handles.front()));
    auto open = gwl::gui::controllerWindows::openEditorOf(node);
    ASSERT_TRUE(open) << "the click opened the plug-in's editor";
    EXPECT_EQ(open->getTitle(), node->getName() + " editor");
    auto editorCtrl = std::dynamic_pointer_cast<gwl::gui::components::GwlPluginEditorCtrl>(open->getController());
    ASSERT_TRUE(editorCtrl);
    EXPECT_TRUE(editorCtrl->isEditorOpen());
    ASSERT_TRUE(editorCtrl->getIdleTimer());
    EXPECT_TRUE(editorCtrl->getIdleTimer()->isRunning()) << "the hosted editor gets its idle calls";
    pointer.click(PointerJourney::centreOf(handles.front()));
    EXPECT_FALSE(gwl::gui::controllerWindows::openEditorOf(node)) << "the second click closed it";
    EXPECT_FALSE(editorCtrl->isEditorOpen());
    EXPECT_FALSE(editorCtrl->getIdleTimer()->isRunning());
    EXPECT_TRUE(rig.dialogTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(OnEachScreen, SceneJourney,
                         ::testing::Values(gwl::gui::testkit::EditorRig::Screen::Headless,
                                           gwl::gui::testkit::EditorRig::Screen::Xvfb),
                         [](const ::testing::TestParamInfo<gwl::gui::testkit::EditorRig::Screen>& screen) {
                             return screen.param == gwl::gui::testkit::EditorRig::Screen::Xvfb ? "Xvfb" : "Headless";
                         });

}  // namespace
