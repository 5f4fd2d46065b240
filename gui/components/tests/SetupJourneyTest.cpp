// ctest-label: subsystem-23
// A musician tells Gridwell where the plug-ins are, with the pointer where the toolkit takes it, in
// the editor opened in the host's window: a right click on the circuit's background opens the scene
// menu, "Open Setup Dialog..." the setup window, "add directory" adds a folder of fixture plug-ins
// (the folder chooser answers with it), "Fastscan" is turned off, and "OK" stores the settings
// and, the database not knowing the folder yet, opens the scanning dialog. It lists every file with
// its outcome, then the report of the database's counts; its "OK" closes it. "Modify Scene..."
// then opens the scene browser, which lists both under "Add Plugin" in that folder, the one that
// did not load marked so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "com/Settings.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/ScanningDialog.h"
#include "gui/components/SetupWindow.h"
#include "gui/components/browser/BrowserComponent.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/testing/AnsweringDialogs.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "gui/testing/WindowWatchControl.h"
#include "processing/testing/PluginCollectionKit.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::ScanningDialog;
using gwl::gui::components::SetupWindow;
using gwl::gui::testkit::PointerJourney;
using tarsel::glint::Point2D;
namespace kit = processing::testkit;

/// A right click on the circuit's background: the scene menu.
std::shared_ptr<tarsel::glint::components::PopupMenu> sceneMenu(
    PointerJourney& pointer, const std::shared_ptr<gwl::gui::components::GwlCircuidView>& view) {
    pointer.click(PointerJourney::onShownCanvas(view, Point2D(150, 120)), PointerJourney::Button::Right);
    return view->getComponentPopupMenu();
}

/// Clicks the menu's entry with that text; false without one.
bool choose(PointerJourney& pointer, const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu,
            const std::string& text) {
    for (std::size_t i = 0; menu && i < menu->getComponentCount(); ++i) {
        auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(i));
        if (!item || item->getText() != text) continue;
        pointer.click(PointerJourney::centreOf(item));
        return true;
    }
    return false;
}

/// The names in column `index` of a scene browser.
std::vector<std::string> browserColumn(const std::shared_ptr<GwlMainBrowser>& browser, int index) {
    std::vector<std::string> names;
    const auto list = browser->getBrowserComponent()->getColumnView()->getList(index);
    for (int i = 0; list && i < list->size(); ++i) names.push_back(list->getElementAt(i).value.name);
    return names;
}

/// The journey's stage: the editor opened in the host's window, the controller that records the
/// windows it opens, dialogs that answer the folder chooser, a folder of fixture plug-ins (one that
/// loads, one that does not); everything put back at the end, also when the journey stops early.
class SetupJourney : public ::testing::Test {
protected:
    void SetUp() override {
        kit::copyFixture("gain", plugins / "gain.so");
        kit::copyFixture("badmagic", plugins / "broken.so");
        com::setDialogs(answers);
        fastScanBefore = com::Settings::instance().getBool("fastScan");
    }
    void TearDown() override {
        watch->closeAll();
        if (auto dialog = gwl::gui::components::currentScanningDialog()) dialog->close();
        rig.settle();
        gwl::gui::GwlControl::install(nullptr);
        com::setDialogs(nullptr);
        kit::setScanFolders({});
        kit::setFastScan(fastScanBefore);
    }

    const tarsel::com::testing::TempFolder made{"gw-setup-journey"};
    const kit::fs::path plugins = kit::fs::path(made.path.string()) / "my plugins";
    gwl::gui::testkit::EditorRig rig;
    std::shared_ptr<gwl::gui::testkit::AnsweringDialogs> answers =
        std::make_shared<gwl::gui::testkit::AnsweringDialogs>();
    std::shared_ptr<gwl::gui::testkit::WindowWatchControl> watch = gwl::gui::testkit::WindowWatchControl::install();
    PointerJourney pointer{rig.screen};
    bool fastScanBefore = true;
};

TEST_F(SetupJourney, AFolderAddedInTheSetupWindowIsScannedAndItsPluginsListedUnderAddPlugin) {
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    const auto view = rig.editor().getCurrentView();

    ASSERT_TRUE(choose(pointer, sceneMenu(pointer, view), "Open Setup Dialog..."));
    const auto setups = watch->windows<SetupWindow>();
    ASSERT_EQ(setups.size(), 1u);
    const auto setup = setups[0];
    ASSERT_TRUE(setup->isWindowOpen());
    EXPECT_EQ(setup->getTitle(), "Gridwell-" + com::Settings::getVersionString() + " Setup");
    EXPECT_EQ(setup->getFolderList()->size(), 0);

    answers->answer(plugins.string());
    pointer.click(PointerJourney::centreOf(setup->getFolderButton(0)));  // "add directory"
    ASSERT_EQ(answers->titles(), std::vector<std::string>{"select directory"});
    ASSERT_EQ(setup->getFolderList()->size(), 1);
    EXPECT_EQ(setup->getFolderList()->getElementAt(0), plugins.string());
    EXPECT_EQ(com::Settings::instance().getScanFolders(), std::set<std::string>{plugins.string()});

    // A full scan, which loads every plug-in to learn whether it works.
    ASSERT_TRUE(setup->getFastScanBox()->isSelected());
    pointer.click(PointerJourney::centreOf(setup->getFastScanBox()));
    EXPECT_FALSE(setup->getFastScanBox()->isSelected());

    pointer.click(PointerJourney::centreOf(setup->getOkButton()));
    EXPECT_FALSE(setup->isWindowOpen());
    EXPECT_FALSE(com::Settings::instance().getBool("fastScan")) << "stored by OK";
    const auto dialog = gwl::gui::components::currentScanningDialog();
    ASSERT_TRUE(dialog) << "the database did not know the folder: a scan";
    EXPECT_TRUE(dialog->isWindowOpen());
    EXPECT_EQ(dialog->getTitle(), "Scan results:");
    // The scan runs on its own thread; the dialog shows what it found from the GUI's timers.
    ASSERT_TRUE(rig.screen.pumpUntil([&] { return dialog->getOkButton()->isEnabled(); }, 20s, 10ms))
        << "the report came";
    const auto lines = dialog->getList();
    std::vector<std::string> shown;
    for (int i = 0; i < lines->size(); ++i) shown.push_back(lines->getElementAt(i));
    ASSERT_EQ(shown.size(), 9u);
    // The files in the order the system lists them, each with its outcome.
    const std::vector<std::string> files(shown.begin(), shown.begin() + 2);
    EXPECT_NE(std::find(files.begin(), files.end(), (plugins / "gain.so").string() + "->SUCCEED"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), (plugins / "broken.so").string() + "->FAILED"), files.end());
    const std::string rule(53, '=');
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end()),
              (std::vector<std::string>{rule, "Scan complete.", "Succeed: 1.", "Failed: 1.", "Skipped: 0.",
                                        "Don't forget to rescan when folder content changed!", rule}));
    EXPECT_FALSE(dialog->getCancelButton()->isEnabled());
    pointer.click(PointerJourney::centreOf(dialog->getOkButton()));
    EXPECT_FALSE(dialog->isWindowOpen());
    EXPECT_FALSE(gwl::gui::components::currentScanningDialog());

    ASSERT_TRUE(choose(pointer, sceneMenu(pointer, view), "Modify Scene..."));
    const auto browsers = watch->windows<GwlMainBrowser>();
    ASSERT_EQ(browsers.size(), 1u);
    const auto browser = browsers[0];
    browser->validate();
    ASSERT_TRUE(pointer.clickRow(browser, 0, "Main Scene"));
    ASSERT_TRUE(pointer.clickRow(browser, 1, "Plugins"));
    ASSERT_TRUE(pointer.clickRow(browser, 2, "Add Plugin"));
    const auto folders = browserColumn(browser, 3);
    ASSERT_EQ(folders.size(), 1u) << "the scanned folder";
    ASSERT_TRUE(pointer.clickRow(browser, 3, folders[0]));
    std::vector<std::string> listed = browserColumn(browser, 4);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"broken.so<FAILED>", "gain.so"}))
        << "the plug-in that loaded, and the one that did not marked so";
}

}  // namespace
