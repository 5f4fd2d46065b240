// ctest-label: subsystem-22
// A musician builds a circuit from the scene browser with the pointer where the toolkit takes it,
// in the editor opened in the host's window: a right click on the circuit's background opens the
// scene menu, "Modify Scene..." the scene browser, and Main Scene, Plugins, Internal, Volume and
// "add to scene" put a Volume into the circuit; a drag from the circuit's entry onto the volume's
// input and one from its output onto the exit wire it; its knob is turned by a drag. The project
// is saved; gridwell-host loads the chunk into a new instance of gridwellEffect.so, plays a sine
// through it and writes what its editor shows: the picture of the first editor and the volume's
// gain. Then a fixture plug-in's editor button opens its editor, which gets its idle calls, and
// closes it again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "tarsel/glint/components/Viewport.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlSvgPluginUI.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/SkinRig.h"
#include "gui/testing/WindowWatchControl.h"
#include "platform/host/WavFile.h"
#include "platform/vst2/EditorRequests.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlProcessorNode;
using tarsel::glint::Point2D;
using JourneyKnob = gwl::gui::components::GwlConcreteParameter<gwl::gui::components::contollerTypes::StdKnob>;
using JourneyEntry = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;
using JourneyExit = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Exit>;
using AudioConnection = gwl::gui::components::GwlConcreteConnection<gwl::gui::components::connectionTypes::IO>;

struct SceneJourneyFolder {
    const fs::path path = fs::temp_directory_path() / ("gw-scene-journey-" + std::to_string(::getpid()));
    SceneJourneyFolder() { fs::create_directories(path); }
    ~SceneJourneyFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::vector<char> journeyBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
std::vector<std::shared_ptr<T>> allOnPane(const std::shared_ptr<GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto match = std::dynamic_pointer_cast<T>(child.lock())) found.push_back(match);
    return found;
}

/// The pointer of the journey: it clicks and drags on the headless screen, letting the GUI run.
class JourneyPointer {
public:
    explicit JourneyPointer(gwl::gui::testkit::EditorRig& rig) : rig(rig) {}
    static Point2D centreOf(const std::shared_ptr<tarsel::glint::components::AComponent>& c) {
        return c->pointToScreen(Point2D(c->getWidth() / 2, c->getHeight() / 2));
    }
    void click(const Point2D& at, int button = 1) {
        rig.screen.movePointer(at);
        rig.settle();
        rig.screen.headless()->pressButton(button);
        rig.screen.headless()->releaseButton(button);
        for (int i = 0; i < 8; ++i) rig.settle();  // columns scroll in an animation: let it end
    }
    void drag(const Point2D& from, const Point2D& to) {
        rig.screen.movePointer(from);
        rig.settle();
        rig.screen.pressLeft();
        for (int step = 1; step <= 4; ++step)
            rig.screen.movePointer(
                Point2D(from.x() + (to.x() - from.x()) * step / 4.0, from.y() + (to.y() - from.y()) * step / 4.0));
        rig.screen.releaseLeft();
        rig.settle();
    }
    /// Clicks the row of that name in column `index` of the browser.
    bool clickRow(const std::shared_ptr<GwlMainBrowser>& window, int index, const std::string& name) {
        auto list = window->getBrowserComponent()->getColumnView()->getList(index);
        if (!list) return false;
        for (int i = 0; i < list->size(); ++i) {
            if (list->getElementAt(i).value.name != name) continue;
            list->ensureIndexIsVisible(i);
            window->validate();
            const tarsel::glint::Rectangle cell = list->getCellBounds(i, i);
            click(list->pointToScreen(Point2D(cell.x + cell.width / 2, cell.y + cell.height / 2)));
            return list->getSelectedIndex() == i;
        }
        return false;
    }

private:
    gwl::gui::testkit::EditorRig& rig;
};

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

TEST(SceneJourney, FromTheSceneMenuToAWiredTurnedVolumeThatASecondInstancePlays) {
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    const fs::path plugin = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(host) || !fs::exists(plugin)) GTEST_SKIP() << "gridwell-host or gridwellEffect.so is not built";
    SceneJourneyFolder folder;
    float gain = 0.0f;
    {
        gwl::gui::testkit::EditorRig rig(gwl::gui::testkit::CircuitViewRig::Background::Missing);
        InstalledWatch installed;
        ASSERT_EQ(rig.open(), 1);
        rig.settle();
        JourneyPointer pointer(rig);
        auto view = rig.editor().getCurrentView();

        // A right click on the background, handed to the controller as the background's mouse
        // listener hands it: the scene menu; its first entry, clicked, opens the browser.
        const Point2D origin = view->getViewport()->getViewPosition();
        const Point2D onPane(origin.x() + 150, origin.y() + 120);
        tarsel::glint::components::events::MouseEvent rightClick(
            view->getContentPane(), onPane, tarsel::glint::components::events::MouseEvent::BUTTON_RIGHT,
            tarsel::glint::components::events::MouseEvent::GLINT_MOUSE_CLICKED);
        GwlControl::instance(view)->handleMouseEvent(rightClick);
        rig.settle();
        auto menu = view->getComponentPopupMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->isPopupVisible());
        auto modify = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(0));
        ASSERT_TRUE(modify);
        ASSERT_EQ(modify->getText(), "Modify Scene...");
        pointer.click(JourneyPointer::centreOf(modify));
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
        pointer.click(JourneyPointer::centreOf(browser->getAddButton()));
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
        pointer.drag(JourneyPointer::centreOf(entries[0]), JourneyPointer::centreOf(node->getInput(0)));
        pointer.drag(JourneyPointer::centreOf(node->getOutput(0)), JourneyPointer::centreOf(exits[0]));
        const auto wires = allOnPane<AudioConnection>(view);
        ASSERT_EQ(wires.size(), 2u) << "both drags wired";

        // The knob turned by a drag, 40 pixels down from its centre.
        auto knobs = allOnPane<JourneyKnob>(view);
        ASSERT_EQ(knobs.size(), 1u);
        auto parameter = std::dynamic_pointer_cast<gwl::processing::IParameter>(
            rig.host.plug().getViewModelMap()->getModelObject(knobs[0]));
        ASSERT_TRUE(parameter);
        const float before = parameter->getValue();
        const Point2D knobCentre = JourneyPointer::centreOf(knobs[0]);
        pointer.drag(knobCentre, Point2D(knobCentre.x(), knobCentre.y() + 40));
        gain = parameter->getValue();
        EXPECT_NE(gain, before) << "the drag turned the knob";
        view->getSelection()->clearSelection();
        rig.settle();

        const std::string first = (folder.path / "first.png").string();
        ASSERT_EQ(rig.host.dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                                    const_cast<char*>(first.c_str())),
                  1);
        const std::vector<char> chunk = rig.host.getChunk();
        std::ofstream(folder.path / "saved.chunk", std::ios::binary)
            .write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    ASSERT_EQ(replayJourney(folder.path, "saved"), 0);
    const std::vector<char> picture = journeyBytes(folder.path / "saved.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(picture == journeyBytes(folder.path / "first.png")) << "the second instance shows the first's circuit";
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

TEST(SceneJourney, APluginsEditorButtonOpensItsEditorWithIdleCallsAndClosesIt) {
    gwl::gui::testkit::EditorRig rig;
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
    JourneyPointer pointer(rig);
    pointer.click(JourneyPointer::centreOf(handles.front()));
    auto open = gwl::gui::controllerWindows::openEditorOf(node);
    ASSERT_TRUE(open) << "the click opened the plug-in's editor";
    EXPECT_EQ(open->getTitle(), node->getName() + " editor");
    auto editorCtrl = std::dynamic_pointer_cast<gwl::gui::components::GwlPluginEditorCtrl>(open->getController());
    ASSERT_TRUE(editorCtrl);
    EXPECT_TRUE(editorCtrl->isEditorOpen());
    ASSERT_TRUE(editorCtrl->getIdleTimer());
    EXPECT_TRUE(editorCtrl->getIdleTimer()->isRunning()) << "the hosted editor gets its idle calls";
    pointer.click(JourneyPointer::centreOf(handles.front()));
    EXPECT_FALSE(gwl::gui::controllerWindows::openEditorOf(node)) << "the second click closed it";
    EXPECT_FALSE(editorCtrl->isEditorOpen());
    EXPECT_FALSE(editorCtrl->getIdleTimer()->isRunning());
    EXPECT_TRUE(rig.dialogTexts().empty());
}

}  // namespace
