// ctest-label: subsystem-18
// The controller's extra windows on a running instance whose circuit view fills a headless window
// at (100, 50) of 1000 × 700, with the test's clock: "Modify Scene..." twice gives two 800 × 400
// scene browsers centred on that window; `openSceneBrowser` selects its path 100 ms later (a
// table of paths; nothing once the window is gone) and remembers the selection when it closes,
// a browser of the scene menu does not; a removed node closes its details and editor windows; a
// replaced view closes the browsers, details and editors it opened, the setup and about windows
// stay and the setup follows the view shown; the editor toggle as a table
// (twice, a plug-in without editor, a built-in processor, after the user closed the window); off
// the GUI thread every window operation refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gui/ControllerMenus.h"
#include "gui/ControllerWindows.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/About.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlPluginEditor.h"
#include "gui/components/GwlPluginEditorCtrl.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/SetupCtrl.h"
#include "gui/components/SetupWindow.h"
#include "gui/components/browser/GwlDetailsBrowserCtrl.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/testing/BrowserScreen.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/ControllerRig.h"
#include "gui/testing/WindowWatchControl.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace gwl::gui {
namespace controllerWindowsTest {

using namespace std::chrono_literals;
using components::GwlMainBrowser;
using components::GwlPluginEditor;
using components::GwlProcessorNode;
using tarsel::glint::Rectangle;
using tarsel::glint::components::Window;

using WindowWatch = testkit::WindowWatchControl;

// Members are built in the order they are declared and destroyed in reverse, so the screen with
// its clock is there before the rig and outlives it. The watch is installed before any test body
// runs, so the windows a test opens are announced to it.
class ControllerWindows : public ::testing::Test {
protected:
    // The view has to sit in an open window before a test starts: the tests expect new windows to
    // be centred on that window and to have it as their parent. The last advance runs what opening
    // it left on the test's clock.
    ControllerWindows() {
        circuitWindow = Window::create();
        circuitWindow->setWindowBounds(Rectangle(100, 50, 1000, 700));
        rig.view->setBounds(Rectangle(0, 0, 1000, 700));
        circuitWindow->getContentPane()->add(rig.view);
        circuitWindow->open();
        screen.advance(100ms);
    }
    // Runs after a failed ASSERT too, so windows a test left open are closed here. The watch
    // refers to them weakly, hence the `lock()`: one that has already gone is skipped. The circuit
    // window follows, then the clock moves on so that the closed windows can be let go, and the
    // control is taken out last, when no window is left to need it.
    ~ControllerWindows() override {
        for (const auto& a : watch->announced)
            if (auto w = a.window.lock()) w->close();
        circuitWindow->close();
        screen.advance(100ms);
        GwlControl::install(nullptr);
    }

    std::shared_ptr<IGwlControl> control() { return GwlControl::instance(rig.view); }
    std::shared_ptr<GwlProcessorNode> addedProcessor(const std::string& type) {
        return testkit::addProcessorNode(rig.view, type);
    }
    std::shared_ptr<GwlProcessorNode> addedPlugin(const std::string& kind) {
        return testkit::addPluginNode(rig.view, kind);
    }
    /// Chooses "Modify Scene..." in the view's scene menu.
    void modifyScene() {
        // The entry is taken by position, and the text check below catches a reordered menu. A
        // failed ASSERT leaves this helper only; the calling test goes on and fails at its own
        // checks.
        auto menu = controllerMenus::createSceneMenu(rig.view);
        auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(0));
        ASSERT_TRUE(item);
        ASSERT_EQ(item->getText(), "Modify Scene...");
        item->fireActionPerformed(tarsel::glint::components::events::ActionEvent(item));
    }
    // Walks from the newest window backwards. The details browsers of processors and connections
    // can turn up among the main browsers, so they are skipped by type. Null when no scene browser
    // is alive.
    std::shared_ptr<GwlMainBrowser> lastSceneBrowser() const {
        auto all = watch->windows<GwlMainBrowser>();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!std::dynamic_pointer_cast<components::GwlProcessorBrowser>(*it) &&
                !std::dynamic_pointer_cast<components::GwlConnectionBrowser>(*it))
                return *it;
        return nullptr;
    }

    // Declared first on purpose: the rig, the watch and the circuit window are all destroyed while
    // this screen still exists.
    testkit::BrowserScreen screen;
    testkit::ControllerRig rig;
    std::shared_ptr<WindowWatch> watch = WindowWatch::install();
    std::shared_ptr<Window> circuitWindow;
};

TEST_F(ControllerWindows, ModifySceneTwiceGivesTwoCentredSceneBrowsers) {
    modifyScene();
    modifyScene();
    // Lets the work that opening put on the clock run before the windows are measured.
    screen.advance(60ms);
    auto browsers = watch->windows<GwlMainBrowser>();
    ASSERT_EQ(browsers.size(), 2u);
    // A second choice must not bring the first browser to the front again: each one makes a window
    // of its own.
    EXPECT_NE(browsers[0], browsers[1]);
    for (const auto& browser : browsers) {
        EXPECT_EQ(browser->getTitle(), "Scene Browser:");
        EXPECT_TRUE(controllerWindows::isShowing(browser));
        // Worked out, both come to 200: x is 100 + (1000 - 800) / 2 and y is 50 + (700 - 400) / 2.
        // The circuit window's own position is part of the sum, so centring on the screen's origin
        // instead would show up here.
        const Rectangle bounds = browser->getWindowBounds();
        EXPECT_DOUBLE_EQ(bounds.width, 800.0);
        EXPECT_DOUBLE_EQ(bounds.height, 400.0);
        EXPECT_DOUBLE_EQ(bounds.x, 100.0 + (1000.0 - 800.0) / 2) << "centred on the editor's window";
        EXPECT_DOUBLE_EQ(bounds.y, 50.0 + (700.0 - 400.0) / 2);
        EXPECT_EQ(browser->getParentWindow(), circuitWindow);
        auto ctrl = std::dynamic_pointer_cast<components::GwlMainBrowserCtrl>(browser->getController());
        ASSERT_TRUE(ctrl);
        // The browser has to work on the host of the instance it was opened from, not on one of
        // its own.
        EXPECT_EQ(ctrl->getHostInfo(), rig.model()->getHostInfo());
        EXPECT_EQ(browser->getBrowserComponent()->getColumnView()->getList(0)->getElementAt(0).value.name,
                  "Main Scene");
    }
    // Scene browsers are announced under this key, while details and editors are announced with an
    // empty one, as the removal test checks.
    for (const auto& a : watch->announced) EXPECT_EQ(a.key, "GwlControl.extraWindow");
}

TEST_F(ControllerWindows, TheGivenPathIsSelected100msLater) {
    struct Case {
        const char* path;
        const char* selected;
    };
    // The selection goes as deep as the names match and stops at the first unknown one. "Main
    // Scene/Plugins/Internal/nothing" ends at Internal; "Main Scene/nothing/Plugins" ends at Main
    // Scene, although Plugins exists there. A leading slash makes the first name empty, which
    // matches nothing, so no column is selected.
    for (const Case& c : {Case{"Main Scene/Plugins", "Main Scene/Plugins"},
                          Case{"Main Scene/Plugins/Internal/nothing", "Main Scene/Plugins/Internal"},
                          Case{"Main Scene/nothing/Plugins", "Main Scene"}, Case{"/Main Scene", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.path);
        control()->openSceneBrowser(rig.view, c.path);
        auto browser = lastSceneBrowser();
        ASSERT_TRUE(browser);
        auto columns = browser->getBrowserComponent();
        // The two advances stand on either side of the 100 ms delay: at 60 ms nothing may be
        // selected yet, at 120 ms the selection must be there.
        screen.advance(60ms);
        EXPECT_EQ(columns->getSelectionPathString('/'), "") << "not yet";
        screen.advance(60ms);
        EXPECT_EQ(columns->getSelectionPathString('/'), c.selected);
        // Closed within the loop, so that each path starts with a fresh browser and no earlier one
        // is left showing.
        browser->close();
        screen.advance(60ms);
    }
}

TEST_F(ControllerWindows, APathForAWindowThatIsGoneSelectsNothing) {
    control()->openSceneBrowser(rig.view, "Main Scene/Plugins");
    // Held weakly, because a shared pointer in the test would itself keep the window alive and the
    // delayed selection would still find it.
    std::weak_ptr<GwlMainBrowser> browser = lastSceneBrowser();
    browser.lock()->close();
    screen.advance(60ms);  // the toolkit lets the closed window go
    EXPECT_TRUE(browser.expired());
    // 60 ms have passed already, so this goes to 160 ms, beyond the moment the selection was due.
    // The delayed call must cope with a window that no longer exists.
    EXPECT_NO_THROW(screen.advance(100ms));
    EXPECT_EQ(lastSceneBrowserSelection(), "") << "it closed with nothing selected";
}

TEST_F(ControllerWindows, TheSelectionIsRememberedWhenTheBrowserCloses) {
    control()->openSceneBrowser(rig.view, "Main Scene/Parameter/Add Parameter");
    auto remembering = lastSceneBrowser();
    // Past the 100 ms delay, so the path is selected before the window closes; closing earlier
    // would record no selection.
    screen.advance(120ms);
    remembering->close();
    // Read without moving the clock: the selection is recorded during `close()` itself, not in a
    // later call.
    EXPECT_EQ(lastSceneBrowserSelection(), "Main Scene/Parameter/Add Parameter");

    // A browser of the scene menu records nothing.
    modifyScene();
    auto plain = lastSceneBrowser();
    // Makes sure the helper found the new browser. `remembering` is still held here, so the two
    // addresses cannot be equal by reuse.
    ASSERT_NE(plain, remembering);
    // A path that differs from the remembered one, so that a record made by mistake would change
    // the result below.
    plain->getBrowserComponent()->selectPath("Main Scene/Plugins", '/');
    plain->close();
    screen.advance(60ms);
    EXPECT_EQ(lastSceneBrowserSelection(), "Main Scene/Parameter/Add Parameter");

    // Read from another thread, as a script does.
    std::string seen = std::async(std::launch::async, [] { return lastSceneBrowserSelection(); }).get();
    EXPECT_EQ(seen, "Main Scene/Parameter/Add Parameter");
}

TEST_F(ControllerWindows, ARemovedNodeClosesItsDetailsAndItsEditor) {
    auto volume = addedProcessor("internal.Volume");
    auto gain = addedPlugin("gain");
    ASSERT_TRUE(volume);
    ASSERT_TRUE(gain);
    // The order matters for the checks below: the details are listed as they were opened, so index
    // 0 belongs to the volume and index 1 to the gain.
    control()->showProcessorDetails(rig.view, volume);
    control()->showProcessorDetails(rig.view, gain);
    control()->openCloseEditor(rig.view, gain);
    screen.advance(60ms);
    // These lists own the windows, so whether they show can still be asked after they have been
    // closed.
    auto details = watch->windows<components::GwlProcessorBrowser>();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0]->getTitle(), volume->getName() + " details");
    EXPECT_EQ(details[0]->getParentWindow(), circuitWindow);
    auto editors = watch->windows<GwlPluginEditor>();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0]->getTitle(), gain->getName() + " editor");
    // Two details windows and one editor. The circuit window is not among the announced ones.
    ASSERT_EQ(watch->announced.size(), 3u);
    for (const auto& a : watch->announced) EXPECT_EQ(a.key, "") << "details and editors: without a key";

    // The clock is not moved between the removal and the checks: the windows have to be closed by
    // the time `removeComponents` returns.
    control()->removeComponents(rig.view, gain);
    EXPECT_TRUE(controllerWindows::isShowing(details[0])) << "not the other node's";
    EXPECT_FALSE(controllerWindows::isShowing(details[1]));
    EXPECT_FALSE(controllerWindows::isShowing(editors[0]));
    control()->removeComponents(rig.view, volume);
    EXPECT_FALSE(controllerWindows::isShowing(details[0]));
}

TEST_F(ControllerWindows, AReplacedViewClosesBrowsersDetailsAndEditors) {
    auto gain = addedPlugin("gain");
    ASSERT_TRUE(gain);
    control()->openSceneBrowser(rig.view, "");
    modifyScene();
    control()->showProcessorDetails(rig.view, gain);
    control()->openCloseEditor(rig.view, gain);
    screen.advance(60ms);
    std::vector<std::shared_ptr<Window>> opened;
    // Locked into owning pointers, so that the windows outlive their closing and the second loop
    // can still ask about them.
    for (const auto& a : watch->announced) opened.push_back(a.window.lock());
    // One browser with a path, one from the scene menu, one details window and one editor: every
    // kind that has to go with the view.
    ASSERT_EQ(opened.size(), 4u);
    for (const auto& w : opened) EXPECT_TRUE(controllerWindows::isShowing(w));
    // What the editor does when a loaded state replaces its view.
    rig.view->notifyDeactivated();
    for (const auto& w : opened) EXPECT_FALSE(controllerWindows::isShowing(w));
}

TEST_F(ControllerWindows, SetupAndAboutStayWhenALoadedStateReplacesTheView) {
    control()->openSetupDialog(rig.view);
    control()->openAboutDialog(rig.view);
    screen.advance(60ms);
    auto setups = watch->windows<components::SetupWindow>();
    auto abouts = watch->windows<components::About>();
    ASSERT_EQ(setups.size(), 1u);
    ASSERT_EQ(abouts.size(), 1u);
    ASSERT_TRUE(setups[0]->getController());
    // The starting point: the setup works on the view it was opened from, so a change seen later
    // comes from the replacement.
    EXPECT_EQ(setups[0]->getController()->getView(), rig.view);

    // What the editor does when a loaded state replaces its view: the old view says goodbye,
    // the new one takes its place in the editor's window.
    auto next = components::GwlCircuidView::create();
    // The order is the editor's: the old view is told while it is still in the window, and only
    // then is it swapped for the new one.
    rig.view->notifyDeactivated();
    circuitWindow->getContentPane()->remove(rig.view);
    circuitWindow->getContentPane()->add(next);
    // The setup's view is read only after the clock has moved on, with the new view already in its
    // place.
    screen.advance(60ms);
    EXPECT_TRUE(controllerWindows::isShowing(setups[0]));
    EXPECT_TRUE(controllerWindows::isShowing(abouts[0]));
    EXPECT_EQ(setups[0]->getController()->getView(), next) << "the setup works on the view shown now";

    // And again, from the new view: the setup follows every replacement.
    auto third = components::GwlCircuidView::create();
    // This time the notice comes from `next`. A setup that had tied itself to the first view alone
    // would miss it and keep the second one.
    next->notifyDeactivated();
    circuitWindow->getContentPane()->remove(next);
    circuitWindow->getContentPane()->add(third);
    screen.advance(60ms);
    EXPECT_TRUE(controllerWindows::isShowing(setups[0]));
    EXPECT_EQ(setups[0]->getController()->getView(), third);
}

TEST_F(ControllerWindows, TheEditorToggle) {
    auto gain = addedPlugin("gain");
    auto synth = addedPlugin("synth");  // has no editor
    auto volume = addedProcessor("internal.Volume");
    ASSERT_TRUE(gain && synth && volume);
    struct Step {
        const char* what;
        std::function<void()> act;
        // Editors on screen once the step is done.
        std::size_t editorsShowing;
        // Editors made since the test began, closed ones included, so this number never falls.
        std::size_t editorsMade;
    };
    // The steps share one state and run in order, so a row cannot be moved or left out without
    // changing those after it. Showing and made go 1/1, 0/1, 1/2, 0/2, 1/3; the last three rows
    // must leave 1/3 as it is. After the user's close a single toggle has to open again, which
    // fails if the node still counts its closed window as open.
    const std::vector<Step> steps = {
        {"open", [&] { control()->openCloseEditor(rig.view, gain); }, 1, 1},
        {"close", [&] { control()->openCloseEditor(rig.view, gain); }, 0, 1},
        {"open again: a new window", [&] { control()->openCloseEditor(rig.view, gain); }, 1, 2},
        {"the user closes it", [&] { watch->windows<GwlPluginEditor>().back()->close(); }, 0, 2},
        {"one toggle opens it again", [&] { control()->openCloseEditor(rig.view, gain); }, 1, 3},
        {"a plug-in without editor", [&] { control()->openCloseEditor(rig.view, synth); }, 1, 3},
        {"a built-in processor", [&] { control()->openCloseEditor(rig.view, volume); }, 1, 3},
        {"no node", [&] { control()->openCloseEditor(rig.view, nullptr); }, 1, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        screen.advance(60ms);
        std::size_t showing = 0;
        for (const auto& editor : watch->windows<GwlPluginEditor>())
            if (controllerWindows::isShowing(editor)) ++showing;
        EXPECT_EQ(showing, step.editorsShowing);
        // The list of announced windows keeps its entries when a window goes, so its size tells a
        // new window from an old one shown again.
        EXPECT_EQ(watch->announced.size(), step.editorsMade) << "only editors are made here";
        // What is recorded for the node has to agree with the screen, also when the user and not
        // the toggle closed the window.
        EXPECT_EQ(static_cast<bool>(controllerWindows::openEditorOf(gain)), step.editorsShowing == 1);
    }
    EXPECT_FALSE(synth->getClientProperty("plugin.editor")) << "nothing remembered for a node without editor";
    // The open editor was opened in its window and is idled.
    auto open = controllerWindows::openEditorOf(gain);
    ASSERT_TRUE(open);
    auto editorCtrl = std::dynamic_pointer_cast<components::GwlPluginEditorCtrl>(open->getController());
    ASSERT_TRUE(editorCtrl);
    EXPECT_TRUE(editorCtrl->isEditorOpen());
    EXPECT_TRUE(editorCtrl->getIdleTimer());
}

TEST_F(ControllerWindows, OffTheGuiThreadEveryWindowOperationRefuses) {
    // Made on the GUI thread beforehand, so that the calls below get valid arguments and the
    // thread is the only thing left to object to.
    auto gain = addedPlugin("gain");
    ASSERT_TRUE(gain);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"openSceneBrowser", [&] { control()->openSceneBrowser(rig.view, "Main Scene"); }},
        {"showProcessorDetails", [&] { control()->showProcessorDetails(rig.view, gain); }},
        {"showConnectionDetails", [&] { control()->showConnectionDetails(rig.view, gain); }},
        {"openCloseEditor", [&] { control()->openCloseEditor(rig.view, gain); }},
    };
    for (const auto& [name, call] : operations) {
        SCOPED_TRACE(name);
        const std::function<void()>& operation = call;  // named apart: clang 14 captures no structured binding
        std::string failure;
        // The exception is caught inside the thread, since one that leaves a thread's function
        // ends the process. The join comes before `failure` is read, so the string is never used
        // by two threads at once.
        std::thread([&] {
            try {
                operation();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }).join();
        // A call that does not throw leaves `failure` empty and fails here as well.
        EXPECT_EQ(failure, "this function need to be called from main thread. Use runOnUIThread for this purpose.");
    }
    EXPECT_TRUE(watch->announced.empty()) << "no window was made";
}

}  // namespace controllerWindowsTest
}  // namespace gwl::gui
