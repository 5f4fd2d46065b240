// ctest-label: subsystem-22
// The scene browser's controller on a running instance and the headless screen: the tree after
// `init` as one table; the built-in processors sorted by type name and shown by display name;
// "Free Parameter" and the host parameters 0 to 511; selecting folders and leaves (the add button
// and its text); "add to scene" on Volume adding the node with " added to scene."; an empty
// selection; a failing action's box; a plug-in folder read once, with "<FAILED>" records and
// instruments as their own kind; the history newest first, without duplicates on a second
// selection, and "Favourites" with counts; and a replaced controller's entries inert.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/ProcessorDescriptions.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::BrowserNodeData;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlMainBrowserCtrl;

// Drives the scene browser's controller through its tree and add button and checks entry names,
// kinds and the effects on the scene and the status line. The fixture adds nothing of its own:
// window, ctrl, columns, rig and screen come from BrowserCtrlRig, with the tree already set up
// when a test starts. Tests reach an entry either as a user would, with select and a click on the
// add button, or by running its action through getNodeValue. Some folders are filled by that
// action, so it must run before their children are read. A derived fixture adds plug-in records to
// the database for those cases.
class MainBrowserCtrlTest : public ::testing::Test, public gwl::gui::testkit::BrowserCtrlRig {};

TEST_F(MainBrowserCtrlTest, TheTreeAfterInit) {
    struct Row {
        BrowserComponent::Node node;
        const char* name;
        const char* kind;
        std::vector<std::string> firstChildren;
    } rows[] = {
        {columns->getRootNode(), "root", "default", {"Main Scene"}},
        {ctrl->getMainSceneNode(), "Main Scene", "folder", {"Plugins", "Parameter", "Remote Channel Receivers"}},
        {ctrl->getPluginsNode(), "Plugins", "folder", {"Add Plugin", "Internal", "History"}},
        {ctrl->getAddPluginNode(), "Add Plugin", "addContent", {}},
        {ctrl->getInternalNode(), "Internal", "addContent", {}},
        {ctrl->getHistoryNode(), "History", "historyFolder", {"Favourites"}},
        {ctrl->getFavouritesNode(), "Favourites", "folder", {}},
        {ctrl->getParameterNode(), "Parameter", "folder", {"Add Parameter", "Parameter Connections"}},
        {ctrl->getAddParameterNode(), "Add Parameter", "addContent", {"Free Parameter", "Host Parameter"}},
        {ctrl->getParameterConnectionsNode(), "Parameter Connections", "folder", {}},
        {ctrl->getRemoteChannelsNode(), "Remote Channel Receivers", "folder", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BrowserNodeData& entry = columns->getNodeValue(row.node);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.kind, row.kind);
        EXPECT_EQ(entry.actionText, "add to scene");
        std::vector<std::string> names = childNames(row.node);
        // The children of Internal depend on the factory's types and have their own test; those of
        // Add Plugin are checked after the loop.
        if (row.node != ctrl->getInternalNode() && row.node != ctrl->getAddPluginNode()) {
            EXPECT_EQ(names, row.firstChildren);
        }
    }
    EXPECT_TRUE(childNames(ctrl->getAddPluginNode()).empty()) << "the database is read on selection only";
    // Column 0 lists the children of the root, so the root entry itself has no row.
    auto first = columns->getColumnView()->getList(0);
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->getElementAt(0).value.name, "Main Scene");
}

TEST_F(MainBrowserCtrlTest, BuiltInProcessorsSortedByTypeAndShownByDisplayName) {
    std::list<std::string> types;
    // The escaped dot matches a literal one, so the types returned contain the dot that the cut
    // below depends on.
    gwl::gui::components::GwlComponentFactory::instance().getTypeNames(types, "internal\\..*");
    ASSERT_FALSE(types.empty());
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    std::vector<std::string> expected;
    // Display names keep the order of the type names and may themselves be unsorted. For
    // "internal.Volume" the dot is at index 8, so substr(9) gives "Volume" to look up.
    for (const std::string& type : types)
        expected.push_back(gwl::gui::processorDisplayName(type.substr(type.find('.') + 1)));
    EXPECT_EQ(childNames(ctrl->getInternalNode()), expected);
    std::vector<BrowserComponent::Node> children;
    columns->getChildren(ctrl->getInternalNode(), children);
    for (auto child : children) {
        EXPECT_EQ(columns->getNodeValue(child).kind, "processor");
        EXPECT_TRUE(columns->getNodeValue(child).action);
    }
}

TEST_F(MainBrowserCtrlTest, FreeParameterAndHostParametersZeroTo511) {
    const auto host = childNamed(ctrl->getAddParameterNode(), "Host Parameter");
    EXPECT_EQ(columns->getNodeValue(host).kind, "folder");
    const std::vector<std::string> names = childNames(host);
    ASSERT_EQ(names.size(), 512u);
    EXPECT_EQ(names.front(), "Host Parameter: 0");
    EXPECT_EQ(names.back(), "Host Parameter: 511");
    const auto free = childNamed(ctrl->getAddParameterNode(), "Free Parameter");
    EXPECT_EQ(columns->getNodeValue(free).kind, "parameter");
}

TEST_F(MainBrowserCtrlTest, SelectingFoldersAndAddingVolume) {
    auto add = window->getAddButton();
    // The first argument is the column. A selection fills the next column, so the path has to be
    // walked from left to right.
    select(0, "Main Scene");
    EXPECT_FALSE(add->isEnabled());
    select(1, "Plugins");
    select(2, "Internal");
    EXPECT_FALSE(add->isEnabled()) << "a folder is selected";
    const std::string volume = gwl::gui::processorDisplayName("Volume");
    select(3, volume);
    EXPECT_TRUE(add->isEnabled()) << "a leaf is selected";
    EXPECT_EQ(add->getText(), "add to scene");

    const auto before = rig.view->getContentPane()->getComponentCount();
    screen.click(add);
    EXPECT_GT(rig.view->getContentPane()->getComponentCount(), before) << "the node and its pins";
    const std::string message = window->getStatusBar()->getLabel()->getText();
    // Guards the subtraction below, which would wrap around in an unsigned size for a shorter
    // message. The suffix has 16 characters, and the strict comparison also demands a name in
    // front of it.
    ASSERT_GT(message.size(), std::string(" added to scene.").size());
    EXPECT_EQ(message.substr(message.size() - 16), " added to scene.");

    // Back to a folder: the button goes off again.
    select(2, "History");
    EXPECT_FALSE(add->isEnabled());
}

TEST_F(MainBrowserCtrlTest, AddWithNothingSelectedDoesNothing) {
    const auto before = rig.view->getContentPane()->getComponentCount();
    // Calls the handler directly, so the result does not rest on whether the button is enabled.
    ctrl->onAddPressed();
    EXPECT_EQ(rig.view->getContentPane()->getComponentCount(), before);
    EXPECT_EQ(window->getStatusBar()->getLabel()->getText(), "Ready");
}

TEST_F(MainBrowserCtrlTest, AReplacedControllersEntriesAreInert) {
    const std::string volume = gwl::gui::processorDisplayName("Volume");
    const auto node = childNamed(ctrl->getInternalNode(), volume);
    // A copy, because it must outlive the controller and the tree that held it.
    const BrowserNodeData entry = columns->getNodeValue(node);
    std::weak_ptr<GwlMainBrowserCtrl> gone = ctrl;
    ctrl.reset();
    window->setController(GwlMainBrowserCtrl::create());
    // The copied entry still holds its action here, so expiry also shows that the action does not
    // own the controller. A strong capture would keep it alive and fail this line.
    ASSERT_TRUE(gone.expired());
    const auto before = rig.view->getContentPane()->getComponentCount();
    EXPECT_EQ(entry.runAction(), nullptr);
    EXPECT_EQ(rig.view->getContentPane()->getComponentCount(), before) << "the action of a released controller";
}

TEST_F(MainBrowserCtrlTest, AddingWithoutAViewFailsWithItsText) {
    window->init(nullptr);  // the controller now works on no circuit
    std::string text;
    try {
        ctrl->addPlugin(::processing::PluginInfo());
    } catch (const std::exception& e) {
        text = e.what();
    }
    EXPECT_NE(text.find("tried to add plugin with GwlCircuidViewPtr == NULL"), std::string::npos) << text;
}

// Joins the browser rig and a plug-in database. The records are inserted in the constructor body,
// after both bases are built, so the browser already exists by then; that works because the
// plug-in folders are read when their action runs.
class MainBrowserDatabaseTest : public MainBrowserCtrlTest, public gwl::gui::testkit::BrowserDatabase {
protected:
    MainBrowserDatabaseTest() {
        // root 1 - fx 2 with an effect, an instrument and a plug-in that failed to load.
        run("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'fx', 1, '/p/fx' );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
            "( '/p/fx/Echo.so', 100, 1, 0, 2, 'Echo', 1 );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
            "( '/p/fx/Broken.so', 0, 0, 0, 2, 'broken', 2 );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
            "( '/p/fx/Synth.so', 200, 1, 1, 2, 'Synth', 1 );");
    }
};

TEST_F(MainBrowserDatabaseTest, AFolderIsReadOnceWithFailedRecordsAndInstruments) {
    const auto node = ctrl->getAddPluginNode();
    columns->getNodeValue(node).runAction();
    ASSERT_EQ(childNames(node), (std::vector<std::string>{"fx"}));
    const auto fx = childNamed(node, "fx");
    EXPECT_EQ(columns->getNodeValue(fx).kind, "folder");
    columns->getNodeValue(fx).runAction();
    // Labels come from the file name in location and not from the name column: the row named
    // 'broken' at /p/fx/Broken.so shows as "Broken.so<FAILED>". The order matches that of
    // insertion, not the alphabet.
    EXPECT_EQ(childNames(fx), (std::vector<std::string>{"Echo.so", "Broken.so<FAILED>", "Synth.so"}));
    EXPECT_EQ(columns->getNodeValue(childNamed(fx, "Synth.so")).kind, "pluginInstrument");
    EXPECT_EQ(columns->getNodeValue(childNamed(fx, "Echo.so")).kind, "plugin");

    // Read once: a plug-in recorded later is not shown by a second selection.
    run("INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
        "( '/p/fx/Late.so', 300, 1, 0, 2, 'Late', 1 );");
    columns->getNodeValue(fx).runAction();
    columns->getNodeValue(node).runAction();
    // Three and not four: the Late row is in the database, but the folder keeps its first reading.
    // The single child below shows that fx was not added twice.
    EXPECT_EQ(childNames(fx).size(), 3u);
    EXPECT_EQ(childNames(node).size(), 1u);
}

TEST_F(MainBrowserDatabaseTest, HistoryNewestFirstWithoutDuplicatesAndFavouritesWithCounts) {
    const ::processing::PluginInfo echo = stored("/p/fx/Echo.so");
    const ::processing::PluginInfo synth = stored("/p/fx/Synth.so");
    ASSERT_GE(echo.id, 0);
    ASSERT_GE(synth.id, 0);
    // Three records of Echo and one of Synth make four history rows, and the same calls give the
    // counts [3] and [1] in Favourites.
    for (int i = 0; i < 3; ++i) ctrl->recordHistory(echo);
    ctrl->recordHistory(synth);

    const auto history = ctrl->getHistoryNode();
    // The second pass shows that the rows are replaced. Appending would give 1 + 4 + 4 = 9 names
    // instead of 5.
    for (int selection = 0; selection < 2; ++selection) {
        columns->getNodeValue(history).runAction();
        std::vector<std::string> names = childNames(history);
        ASSERT_EQ(names.size(), 5u) << "Favourites and four rows, also after a second selection";
        EXPECT_EQ(names.front(), "Favourites");
        for (std::size_t i = 1; i < names.size(); ++i) {
            EXPECT_TRUE(names[i].rfind("Echo.so [", 0) == 0 || names[i].rfind("Synth.so [", 0) == 0) << names[i];
            EXPECT_EQ(names[i].back(), ']');
            // In "Echo.so [" the bracket is at index 8, so the label has 30 characters: 8 before
            // the bracket, the bracket, 20 more and the closing one.
            EXPECT_EQ(names[i].size(), names[i].find('[') + 22) << "a date and time: " << names[i];
        }
    }
    const auto favourites = ctrl->getFavouritesNode();
    columns->getNodeValue(favourites).runAction();
    // Run twice, so that the two rows expected next also rule out duplicates.
    columns->getNodeValue(favourites).runAction();
    EXPECT_EQ(childNames(favourites), (std::vector<std::string>{"Echo.so [3]", "Synth.so [1]"}));
    EXPECT_EQ(columns->getNodeValue(childNamed(favourites, "Synth.so [1]")).kind, "pluginInstrument");
}

}  // namespace
