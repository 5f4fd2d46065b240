// ctest-label: subsystem-24
// The example editor script on an instance's own controller, as a musician meets it: the start-up
// script runs scripts/examples/editor-circuit.lua from the plug-in's script folder when the editor
// opens; it wires entry, two volumes and exit through gwl.view, turns a knob, follows the view's
// events and gives the canvas its menu. The picture shows the circuit, the pointer's right click
// on the empty canvas shows the script's menu and its click on an item runs its action; the chunk
// carries the script's persistent texts into a second instance, whose start-up script reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"

namespace editorJourneyTest {

namespace fs = std::filesystem;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::PointerJourney;
using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::testkit::globalText;
using tarsel::glint::Point2D;
using namespace std::chrono_literals;

constexpr const char* runExample = "dofile(package.searchpath('examples.editor-circuit', package.path))\n";

/// The rig's editor with the instance's own controller, and the example in its script folder.
std::shared_ptr<PluginScriptCtrl> scriptedEditor(EditorRig& rig, const std::string& startup) {
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
    rig.editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    const fs::path examples = fs::path(rig.startupScriptPath()).parent_path() / "examples";
    fs::create_directories(examples);
    fs::copy_file(fs::path(GRIDWELL_SOURCE_DIR) / "scripts/examples/editor-circuit.lua",
                  examples / "editor-circuit.lua", fs::copy_options::overwrite_existing);
    rig.writeStartupScript(startup);
    return ctrl;
}

std::string scriptGlobal(const std::shared_ptr<PluginScriptCtrl>& ctrl, const std::string& name) {
    const auto lock = ctrl->getLock();
    return globalText(ctrl->getLuaState().get(), name);
}

template <class T>
std::vector<std::shared_ptr<T>> onPane(const std::shared_ptr<gwl::gui::components::GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (auto component = std::dynamic_pointer_cast<T>(reference.lock())) found.push_back(component);
    return found;
}

TEST(EditorJourney, TheExampleBuildsTheCircuitGivesTheCanvasItsMenuAndCarriesItsTexts) {
    std::vector<unsigned char> blank;
    {
        EditorRig plain;  // a new view: the entry and the exit
        plain.open();
        plain.settle();
        blank = plain.png("editor-journey-new-view.png");
    }
    std::vector<char> chunk;
    {
        EditorRig rig;
        const auto ctrl = scriptedEditor(rig, runExample);
        rig.open();
        rig.settle();
        const auto view = rig.editor().getCurrentView();
        ASSERT_TRUE(view);
        const auto volumes = onPane<gwl::gui::components::GwlProcessorNode>(view);
        ASSERT_EQ(volumes.size(), 2u) << "the script added two volumes";
        EXPECT_EQ(onPane<gwl::gui::components::GwlConnection>(view).size() >= 3, true);
        ctrl->executeString(
            "knob = gwl.view:getByName('first volume'):getParameters()[1]:getValue()\n"
            "wires = #gwl.view:getByType('connection.IO')\n"
            "texts = table.concat(gwl.getPersistData('editor-circuit'), ',')");
        EXPECT_EQ(scriptGlobal(ctrl, "knob"), "0.5");
        EXPECT_EQ(scriptGlobal(ctrl, "wires"), "3");
        EXPECT_EQ(scriptGlobal(ctrl, "texts").rfind("built,", 0), 0u);

        // The picture shows more than the entry and the exit of a new view.
        rig.settle();
        const auto shown = rig.png("editor-journey.png");
        ASSERT_FALSE(blank.empty());
        EXPECT_FALSE(shown.empty());
        EXPECT_NE(shown, blank);

        // A right click on the empty canvas, left of the circuit (the entry lies 417 pixels right
        // of the shown area's corner): the script's menu is shown; a click on an item runs its
        // action.
        PointerJourney pointer(rig.screen);
        pointer.click(PointerJourney::onShownCanvas(view, Point2D(60, 60)), PointerJourney::Button::Right);
        const auto menu = view->getComponentPopupMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->isPopupVisible()) << "the script's menu is shown";
        ASSERT_EQ(menu->getComponentCount(), 6u);
        // The scene menu's entries first: the browser and the setup stay within the mouse's reach.
        for (const auto& [index, text] :
             {std::pair<int, const char*>{0, "Modify Scene..."}, {1, "Open Setup Dialog..."}, {2, "About..."}}) {
            const auto entry =
                std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(index));
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->getText(), text);
        }
        const auto add = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(4));
        ASSERT_TRUE(add);
        EXPECT_EQ(add->getText(), "Add a volume");
        pointer.click(PointerJourney::centreOf(add));
        EXPECT_FALSE(menu->isPopupVisible());
        EXPECT_EQ(onPane<gwl::gui::components::GwlProcessorNode>(view).size(), 3u) << "the item ran its action";
        ctrl->executeString("addedVolumes = editorCircuitAdded['internal.Volume']");
        EXPECT_EQ(scriptGlobal(ctrl, "addedVolumes"), "1") << "the view listener heard the new volume";
        chunk = rig.host.getChunk();
    }
    ASSERT_FALSE(chunk.empty());

    EditorRig second;
    const auto ctrl = scriptedEditor(second, "carried = table.concat(gwl.getPersistData('editor-circuit'), ',')\n");
    ASSERT_NE(second.host.setChunk(chunk), 0);
    second.open();
    second.settle();
    EXPECT_EQ(scriptGlobal(ctrl, "carried").rfind("built,", 0), 0u) << scriptGlobal(ctrl, "carried");
}

}  // namespace editorJourneyTest
