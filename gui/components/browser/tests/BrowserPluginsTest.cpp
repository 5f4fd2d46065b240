// ctest-label: subsystem-22
// Adding plug-ins from the scene browser on a running instance with a plug-in database of its own:
// a fixture plug-in gives its node, one history row and " added to scene.", and heads the history;
// three adds give "Favourites" a count of 3; a history row that cannot be written leaves the add
// done and reported; the shell fixture opens its titled window over the circuit's window with its
// plug-ins in order, a confirmed row adds the shell's location with "@" and the row's identifier
// (its history row on the shell's record), "Cancel" and "Ok" without a row add nothing, identifier
// 0 opens the shell again; a record whose file is gone and a "<FAILED>" one, added with the
// button, show "Error:" with the reason and leave circuit, model and history as they were; and
// the window on its own: title, rows, choices read twice.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlStatusBar.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "gui/components/browser/ShellPluginSelection.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"
#include "processing/IPluginAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/Button.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlMainBrowserCtrl;
using gwl::gui::components::ShellPluginSelection;
using PluginInfo = ::processing::PluginInfo;
using processing::testkit::fixture;
using processing::testkit::fourCC;

// Joins the controller rig and the plug-in database to one gtest fixture; `ctrl`, `rig`, `screen`,
// `window`, `columns` and `home` are inherited. A test stores a record, hands it to the controller
// or clicks through the columns, then reads the outcome back from four places: the circuit's pane,
// the graph, the history rows and the status text or error boxes. The helpers below read the pane
// and the model directly, so a message that claims success cannot hide a missing node.
class BrowserPlugins : public ::testing::Test,
                       public gwl::gui::testkit::BrowserCtrlRig,
                       public gwl::gui::testkit::BrowserDatabase {
protected:
    /// The locations of the plug-ins of the circuit's nodes, in the pane's order.
    std::vector<std::string> pluginLocations() {
        std::vector<std::string> found;
        // The pane lists its components weakly, so each is locked first; an expired entry or one
        // that is no `GwlComponent` gives a null cast and is skipped.
        for (const auto& weak : rig.view->getContentPane()->getComponents()) {
            auto component = std::dynamic_pointer_cast<GwlComponent>(weak.lock());
            if (!component) continue;
            auto plugin =
                std::dynamic_pointer_cast<gwl::processing::IPluginAdapter>(rig.map()->getModelObject(component));
            // Components whose model object is not a plug-in adapter are passed over, so an empty
            // result means no plug-in, not an empty pane.
            if (plugin) found.push_back(plugin->getLocation());
        }
        return found;
    }
    /// The shell window the controller opened, shown and laid out.
    std::shared_ptr<ShellPluginSelection> openedShellWindow() {
        // Null when the controller holds no shell window, which is why callers assert on the
        // result before they use it.
        std::shared_ptr<ShellPluginSelection> dialog = ctrl->getLastShellSelection();
        if (!dialog) return nullptr;
        screen.advance(100ms);
        dialog->validate();
        return dialog;
    }
    /// Selects the plug-in row `name` of "Add Plugin" and presses "add to scene", as a user does.
    void addFromTheButton(const std::string& name) {
        // The four selections go from the leftmost column to the right, since each row chosen
        // decides what the next column offers. A failed ASSERT here leaves only this helper and
        // not the calling test, so callers still have to check the outcome themselves.
        ASSERT_TRUE(select(0, "Main Scene"));
        ASSERT_TRUE(select(1, "Plugins"));
        ASSERT_TRUE(select(2, "Add Plugin"));
        ASSERT_TRUE(select(3, name));
        ASSERT_TRUE(window->getAddButton()->isEnabled());
        screen.click(window->getAddButton());
    }
    // Counts the model's side apart from the pane, so that a vertex left behind by a failed add
    // shows even when no component does.
    std::uint64_t graphVertices() { return rig.plug().getGraph()->getNumVertices(); }
    /// A copy of a fixture plug-in under a name of its own in the test's folder.
    std::string copiedFixture(const std::string& kind, const std::string& name) {
        const boost::filesystem::path copy = home / (name + ".so");
        // Tests may delete the copy or alter its record while the shared fixture file stays as it
        // is. Overwriting keeps a file of the same name from making the copy throw.
        boost::filesystem::copy_file(fixture(kind), copy, boost::filesystem::copy_options::overwrite_existing);
        return copy.string();
    }
    // Reads the list by index, so comparing the result with a vector checks the order as well as
    // the names.
    std::vector<std::string> rows(const std::shared_ptr<ShellPluginSelection>& dialog) {
        std::vector<std::string> names;
        auto list = dialog->getList();
        for (int i = 0; i < list->size(); ++i) names.push_back(list->getElementAt(i));
        return names;
    }
};

TEST_F(BrowserPlugins, AFixtureGivesItsNodeAHistoryRowAndItsMessage) {
    const PluginInfo gain = addPlugin(fixture("gain"), "Gain");
    ASSERT_GE(gain.id, 0);
    ctrl->addPlugin(gain);
    EXPECT_EQ(pluginLocations(), (std::vector<std::string>{fixture("gain")}));
    EXPECT_EQ(historyRows(), 1);
    const std::string message = status();
    // Guards the `substr` below: 16 is the length of " added to scene.", and with a shorter
    // message `size() - 16` would wrap round and `substr` would throw. Being strictly greater also
    // demands a name in front of the text.
    ASSERT_GT(message.size(), 16u);
    EXPECT_EQ(message.substr(message.size() - 16), " added to scene.");

    // The node's action is run after the add and before its children are read, so that the names
    // reflect the new history row.
    columns->getNodeValue(ctrl->getHistoryNode()).runAction();
    std::vector<std::string> names = childNames(ctrl->getHistoryNode());
    // One history row gives two children, because the plug-in's entry stands second, behind
    // another one.
    ASSERT_EQ(names.size(), 2u);
    // `rfind` with position 0 can match only at the start, so this is a prefix test; what follows
    // the bracket is left open.
    EXPECT_EQ(names[1].rfind("gain.so [", 0), 0u) << names[1];
}

TEST_F(BrowserPlugins, APluginThatCannotLoadAddsNothingAndSaysWhy) {
    // A record whose file went after the scan, and one the scan could not open ("<FAILED>").
    const std::string vanishing = copiedFixture("gain", "vanishing");
    // The record has to be made while the file still exists; removing it afterwards leaves a
    // record that points at nothing.
    addPlugin(vanishing, "vanishing");
    boost::filesystem::remove(vanishing);
    const std::string throws = copiedFixture("gain", "throws");
    addPlugin(throws, "throws");
    // Only the record changes here, the file stays where it is. With access 2 the browser lists
    // the row as "throws.so<FAILED>", the name the second case selects.
    run("UPDATE plugins SET access=2 WHERE location='" + throws + "';");
    struct Case {
        std::string row;
        std::string location;
    };
    const std::vector<Case> cases = {{"vanishing.so", vanishing}, {"throws.so<FAILED>", throws}};
    // Both baselines are taken once before the loop, so anything the first failure left behind
    // would also fail the second pass.
    const std::size_t children = paneChildren();
    const std::uint64_t vertices = graphVertices();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.row);
        addFromTheButton(c.row);
        // Boxes add up over the passes: one after the first case, two after the second. The ASSERT
        // also protects the calls to `back()` that follow.
        ASSERT_EQ(shownBoxes().size(), i + 1) << "the failure is shown";
        EXPECT_EQ(shownBoxes().back().title, "Error:");
        EXPECT_NE(shownBoxes().back().text.find("could not load " + c.location), std::string::npos)
            << shownBoxes().back().text;
        EXPECT_EQ(status().find(" added to scene."), std::string::npos) << status();
        EXPECT_EQ(paneChildren(), children) << "no node, no flag, no pin";
        EXPECT_TRUE(pluginLocations().empty());
        EXPECT_EQ(graphVertices(), vertices) << "nothing in the model either";
        EXPECT_EQ(historyRows(), 0);
    }
    // The browser goes on: a plug-in that loads is added after them.
    addPlugin(fixture("gain"), "Gain");
    // Goes through the controller with the record read from the database, after two failures on
    // the same instance, to show that neither left it unable to add.
    ctrl->addPlugin(stored(fixture("gain")));
    EXPECT_EQ(pluginLocations(), (std::vector<std::string>{fixture("gain")}));
    EXPECT_EQ(historyRows(), 1);
}

TEST_F(BrowserPlugins, DebiansPluginsAreAddedWithTheirSkinAndTheirMessage) {
    // One plug-in of each Debian package, recorded as a fast scan records them (kind left open).
    const std::vector<std::string> wanted = {"/usr/lib/vst/MVerb-vst.so", "/usr/lib/vst/lsp-plugins/comp-delay-mono.so",
                                             "/usr/lib/vst/ZynReverb.so"};
    // Only the files found on this machine are tested, so one installed package is enough to run
    // the test and none skips it.
    std::vector<std::string> present;
    for (const std::string& location : wanted)
        if (boost::filesystem::exists(location)) present.push_back(location);
    if (present.empty()) GTEST_SKIP() << "no plug-in of dpf-plugins-vst, lsp-plugins-vst or zynaddsubfx-vst";
    for (const std::string& location : present) {
        addPlugin(location, boost::filesystem::path(location).stem().string());
        // Sets kind and access to 0 whatever `addPlugin` stored, so the kind has to be found when
        // the plug-in is loaded.
        run("UPDATE plugins SET plugin_type=0, access=0 WHERE location='" + location + "';");
    }
    // Runs on across the passes because history rows stay when a node is removed: 1, 2, then 3
    // with every plug-in present. Inside this test the name hides the fixture's `rows()` helper.
    int rows = 0;
    for (const std::string& location : present) {
        SCOPED_TRACE(location);
        const std::size_t children = paneChildren();
        addFromTheButton(boost::filesystem::path(location).filename().string());
        EXPECT_TRUE(shownBoxes().empty()) << (shownBoxes().empty() ? "" : shownBoxes().back().text);
        std::shared_ptr<gwl::gui::components::GwlProcessorNode> made;
        // The last processor node found wins, which is unambiguous only because each pass removes
        // its own node at the end.
        for (const auto& weak : rig.view->getContentPane()->getComponents())
            if (auto node = std::dynamic_pointer_cast<gwl::gui::components::GwlProcessorNode>(weak.lock())) made = node;
        ASSERT_TRUE(made);
        // Compared with "greater" and not "plus one", as an add may bring more components than the
        // node itself.
        EXPECT_GT(paneChildren(), children);
        EXPECT_EQ(made->getTypeId(), "gwl.gui.vst2x.Plugin") << "the skin of its kind";
        EXPECT_EQ(status(), made->getName() + " added to scene.");
        EXPECT_EQ(historyRows(), ++rows);
        // Clears the circuit for the next plug-in; otherwise the search for `made` could meet
        // nodes of earlier passes.
        gwl::gui::GwlControl::instance(rig.view)->removeComponents(rig.view, made);
    }
}

TEST_F(BrowserPlugins, ThreeAddsMakeAFavouriteOfThree) {
    const PluginInfo gain = addPlugin(fixture("gain"), "Gain");
    // The same record is added three times: each add makes a node of its own, while "Favourites"
    // gathers them in a single row with the count.
    for (int i = 0; i < 3; ++i) ctrl->addPlugin(gain);
    EXPECT_EQ(pluginLocations().size(), 3u);
    columns->getNodeValue(ctrl->getFavouritesNode()).runAction();
    EXPECT_EQ(childNames(ctrl->getFavouritesNode()), (std::vector<std::string>{"gain.so [3]"}));
}

TEST_F(BrowserPlugins, AHistoryRowThatFailsLeavesTheAddDone) {
    const PluginInfo gain = addPlugin(fixture("gain"), "Gain");
    // The table is dropped after the plug-in's record is stored, so loading still works and only
    // the history write can fail.
    run("DROP TABLE history;");
    EXPECT_NO_THROW(ctrl->addPlugin(gain));
    EXPECT_EQ(pluginLocations().size(), 1u);
    const std::string message = status();
    ASSERT_GT(message.size(), 16u);
    EXPECT_EQ(message.substr(message.size() - 16), " added to scene.") << "the add is reported as done";
    // The failed history write must not reach the user as an error box either.
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(BrowserPlugins, AShellOpensItsWindowAndAConfirmedRowIsAdded) {
    addPlugin(fixture("shell"), "Bundle");
    // The scan stores a shell without its kind.
    run("UPDATE plugins SET plugin_type=0 WHERE location='" + fixture("shell") + "';");
    // Read again from the database, since the value `addPlugin` returned predates the UPDATE.
    const PluginInfo shell = stored(fixture("shell"));
    // A stored kind of 0 reads as `Unknown`, so the record itself does not tell the controller
    // that it is dealing with a shell.
    ASSERT_EQ(shell.plugin_type, PluginInfo::Unknown);
    ctrl->addPlugin(shell);
    EXPECT_TRUE(pluginLocations().empty()) << "nothing is added until a row is confirmed";
    EXPECT_EQ(historyRows(), 0);
    auto dialog = openedShellWindow();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isWindowOpen());
    EXPECT_EQ(dialog->getTitle(), "Bundle is a shell plugin, select a plugin to open:");
    EXPECT_EQ(dialog->getParentWindow(), circuitWindow);
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{"Alpha", "Beta"})) << "the shell's order";

    // Index 1 is "Beta", whose identifier is the four characters "SubB"; the location expected
    // below carries it as a decimal number after the "@".
    dialog->getList()->setSelectedIndex(1);
    screen.click(dialog->getOkButton());
    // Checked straight after the click, without moving the clock: the add is done within the
    // click, whereas the window's closing is looked at only after 100 ms.
    EXPECT_EQ(pluginLocations(),
              (std::vector<std::string>{fixture("shell") + "@" + std::to_string(fourCC('S', 'u', 'b', 'B'))}));
    EXPECT_EQ(historyRows(), 1) << "on the shell's record";
    // The node of the sub-plug-in is a plug-in node with the skin of its kind.
    std::vector<std::string> typeIds;
    for (const auto& weak : rig.view->getContentPane()->getComponents())
        if (auto node = std::dynamic_pointer_cast<gwl::gui::components::GwlProcessorNode>(weak.lock()))
            typeIds.push_back(node->getTypeId());
    EXPECT_EQ(typeIds, (std::vector<std::string>{"gwl.gui.vst2x.Plugin"}));
    screen.advance(100ms);
    EXPECT_FALSE(dialog->isWindowOpen());
    EXPECT_TRUE(shownBoxes().empty());
}

TEST_F(BrowserPlugins, CancelAndOkWithoutARowAddNothing) {
    const PluginInfo shell = addPlugin(fixture("shell"), "Bundle");
    ctrl->addPlugin(shell);
    auto cancelled = openedShellWindow();
    ASSERT_TRUE(cancelled);
    // A row is chosen on purpose, so the test shows that "Cancel" drops a valid choice and not
    // merely that there was none.
    cancelled->getList()->setSelectedIndex(0);
    screen.click(cancelled->getCancelButton());
    screen.advance(100ms);
    EXPECT_FALSE(cancelled->isWindowOpen());

    ctrl->addPlugin(shell);
    auto unchosen = openedShellWindow();
    ASSERT_TRUE(unchosen);
    // Makes sure the controller opened a fresh window; a stale pointer to the cancelled one would
    // make the checks below pass for nothing.
    ASSERT_NE(unchosen, cancelled);
    // No row is selected in this window, so the chosen location is empty and confirming must be a
    // quiet no-op.
    screen.click(unchosen->getOkButton());
    screen.advance(100ms);
    EXPECT_FALSE(unchosen->isWindowOpen());
    EXPECT_TRUE(pluginLocations().empty());
    EXPECT_EQ(historyRows(), 0);
}

TEST_F(BrowserPlugins, IdentifierZeroOpensTheShellAgain) {
    const PluginInfo shell = addPlugin(fixture("shell"), "Bundle");
    // Built by hand because the shell's own list offers no entry with identifier 0. The window is
    // never opened; the handler is called directly.
    auto dialog = ShellPluginSelection::create(circuitWindow);
    dialog->addEntry({"the shell itself", 0});
    dialog->setPluginInfo(shell);
    dialog->getList()->setSelectedIndex(0);
    // The event's source is the dialog, and that is how the handler gets at the chosen row and the
    // shell's record.
    ctrl->onShellPluginChosen(tarsel::glint::components::events::ActionEvent(dialog));
    auto again = ctrl->getLastShellSelection();
    ASSERT_TRUE(again) << "the location is the shell's: its window again";
    EXPECT_NE(again, dialog);
    EXPECT_EQ(rows(again), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_TRUE(pluginLocations().empty());
    // The handler really opened this window, so the test closes it before the rig goes down.
    again->close();
}

TEST_F(BrowserPlugins, AConfirmedPluginThatFailsShowsItsBox) {
    const PluginInfo shell = addPlugin(fixture("shell"), "Bundle");
    auto dialog = ShellPluginSelection::create(circuitWindow);
    dialog->addEntry({"Alpha", fourCC('S', 'u', 'b', 'A')});
    dialog->setPluginInfo(shell);
    dialog->getList()->setSelectedIndex(0);
    // The circuit went while the window was open.
    rig.unregisterView();
    circuitWindow->getContentPane()->remove(rig.view);
    // The view dies only when the pane and this pointer have both let go; were either still
    // holding it, the add would find a living circuit and succeed.
    rig.view.reset();
    // The handler turns the failure into a box instead of passing it on. A direct `addPlugin`
    // throws the same text, as `ADestroyedViewRefusesTheAdd` shows.
    EXPECT_NO_THROW(ctrl->onShellPluginChosen(tarsel::glint::components::events::ActionEvent(dialog)));
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0].title, "Error:");
    EXPECT_NE(shownBoxes()[0].text.find("tried to add plugin with GwlCircuidViewPtr == NULL"), std::string::npos);
    EXPECT_EQ(historyRows(), 0);
}

TEST_F(BrowserPlugins, ADestroyedViewRefusesTheAdd) {
    const PluginInfo gain = addPlugin(fixture("gain"), "Gain");
    rig.unregisterView();
    circuitWindow->getContentPane()->remove(rig.view);
    rig.view.reset();
    // Stays empty if nothing is thrown, so the search below fails in that case too and no separate
    // check for the exception is needed.
    std::string text;
    try {
        ctrl->addPlugin(gain);
    } catch (const std::exception& e) {
        text = e.what();
    }
    EXPECT_NE(text.find("tried to add plugin with GwlCircuidViewPtr == NULL"), std::string::npos) << text;
    EXPECT_EQ(historyRows(), 0);
    // Unlike `addPlugin`, this call does not throw without a circuit; it returns and leaves no
    // window behind.
    ctrl->chooseShellPlugin(gain, {{1, "one"}});
    EXPECT_FALSE(ctrl->getLastShellSelection()) << "no window without a circuit";
}

// Needs no controller, circuit or database: these tests drive the selection window alone, with a
// null parent and made-up entries.
class ShellWindow : public ::testing::Test {
protected:
    gwl::gui::testkit::BrowserScreen screen;
};

TEST_F(ShellWindow, TitleRowsAndChoices) {
    auto dialog = ShellPluginSelection::create(nullptr);
    PluginInfo bundle;
    bundle.name = "Bundle";
    bundle.location = "/p/Bundle.so";
    bundle.id = 42;
    // The third entry has identifier 0 to cover the case in which no "@" suffix is appended.
    for (const auto& [name, id] : std::vector<std::pair<std::string, int>>{{"first", 11}, {"second", 12}, {"third", 0}})
        dialog->addEntry({name, id});
    dialog->setPluginInfo(bundle);
    EXPECT_EQ(dialog->getTitle(), "Bundle is a shell plugin, select a plugin to open:");
    ASSERT_EQ(dialog->getList()->size(), 3);
    EXPECT_EQ(dialog->getList()->getElementAt(0), "first");
    EXPECT_EQ(dialog->getList()->getElementAt(2), "third");

    struct Case {
        int row;
        const char* location;
    } cases[] = {{-1, ""}, {1, "/p/Bundle.so@12"}, {0, "/p/Bundle.so@11"}, {2, "/p/Bundle.so"}, {1, "/p/Bundle.so@12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        dialog->getList()->setSelectedIndex(c.row);
        const PluginInfo chosen = dialog->getSelectedPlugin();
        EXPECT_EQ(chosen.location, c.location);
        // Were the suffix written into the stored record, the second call would return
        // "/p/Bundle.so@12@12".
        EXPECT_EQ(dialog->getSelectedPlugin().location, c.location) << "asked twice: the same";
        // Identifier and name stay the shell's even with no row selected; only the location
        // depends on the choice.
        EXPECT_EQ(chosen.id, 42) << "the shell's record";
        EXPECT_EQ(chosen.name, "Bundle");
    }
}

TEST_F(ShellWindow, OkSendsItsEventAndClosesCancelOnlyCloses) {
    auto dialog = ShellPluginSelection::create(nullptr);
    dialog->addEntry({"only", 5});
    int events = 0;
    std::shared_ptr<tarsel::glint::components::AComponent> source;
    // The listener captures the test's locals by reference, which holds because the clicks that
    // fire it all happen inside this test.
    dialog->actionEvents().addEventListener([&](void*, const tarsel::glint::components::events::ActionEvent& event) {
        ++events;
        source = event.getSource();
    });
    dialog->pack();
    // Lower bounds only, since title, buttons and borders may add to what the scroll pane asks
    // for.
    EXPECT_GE(dialog->getWidth(), 450) << "the list's scroll pane asks for 450 × 300";
    EXPECT_GE(dialog->getHeight(), 300);
    dialog->open();
    screen.advance(100ms);
    dialog->validate();
    screen.click(dialog->getCancelButton());
    screen.advance(100ms);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(dialog->isWindowOpen());

    // The same window is opened a second time, so closing it by "Cancel" must leave it usable. The
    // counter is not reset: the final 1 covers both rounds.
    dialog->open();
    screen.advance(100ms);
    dialog->validate();
    screen.click(dialog->getOkButton());
    screen.advance(100ms);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(source, dialog);
    EXPECT_FALSE(dialog->isWindowOpen());
}

}  // namespace
