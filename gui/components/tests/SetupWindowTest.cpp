// ctest-label: subsystem-23
// The setup window on the headless screen with injected pointer events, over a
// circuit view in a window of 800 × 600 that stands for the editor: its parts
// and title, the style list (a current style that is not listed, no style
// folders at all, folders without a plain name), the size buttons (a press
// shorter than the repeat delay, a held one repeating every 100 ms, the
// minimum), "Cancel" restoring the size, "OK" storing it, the close box storing
// nothing, "OK" with the folders up to date opening no scan, a refused "change
// directory", and "rescan" disabled while its dialog is open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "com/Settings.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/ScanningDialog.h"
#include "gui/components/SetupCtrl.h"
#include "gui/components/SetupWindow.h"
#include "gui/components/browser/testing/BrowserScreen.h"
#include "gui/testing/AnsweringDialogs.h"
#include "gui/testing/CircuitViewRig.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::SetupCtrl;
using gwl::gui::components::SetupWindow;
namespace fs = std::filesystem;
namespace toolkit = tarsel::glint::components;

// Wires a controller to a circuit view inside an open editor window, with the pointer, the passing
// of time and the dialogs driven by the test. SetUp does not make the setup window: a test first
// puts its styles, folders and settings in place and then calls openWindow. The settings, the
// installed dialogs and the current scanning dialog live outside the fixture, so a change left in
// them would reach the next test.
class SetupWindowOnScreen : public ::testing::Test {
protected:
    // The stored size is seeded with the same 800 × 600 as the editor window. A test can then tell
    // a size that was stored from one that only the editor has taken, such as 805 on the screen
    // against 800 in the settings.
    void SetUp() override {
        previewText =
            "<svg xmlns='http://www.w3.org/2000/svg' width='20' "
            "height='10'><rect width='20' "
            "height='10' fill='red'/></svg>";
        editor->setWindowBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
        editor->getContentPane()->addImpl(toolkit::ComponentRef(view), -1, nullptr);
        // The callback only notes the size that is asked for and does not resize the editor
        // window. Tests read the outcome through the controller, or from the last entry of this
        // list.
        view->setWindowSizeCallback([this](int width, int height) { asked.emplace_back(width, height); });
        editor->open();
        screen.advance(100ms);
        com::setDialogs(answers);
        ctrl->setView(view);
        com::Settings::instance().setInt("editorWidth", 800);
        com::Settings::instance().setInt("editorHeight", 600);
        // Read before a test body can change it; TearDown writes this value back to the shared
        // settings.
        fastScanBefore = com::Settings::instance().getBool("fastScan");
    }
    // Closes the setup window first, then a scanning dialog, and the editor they belong to last.
    // The window is still null when an assertion ended the test before openWindow, hence the
    // check.
    void TearDown() override {
        if (window) window->close();
        if (auto dialog = gwl::gui::components::currentScanningDialog()) dialog->close();
        // The pointer is kept outside the fixture, so it is cleared as well as closed; left set,
        // it would fail a later test that expects no scanning dialog.
        gwl::gui::components::currentScanningDialog().reset();
        editor->close();
        com::setDialogs(nullptr);
        com::Settings::instance().setBool("fastScan", fastScanBefore);
        for (const auto& known : com::Settings::instance().getScanFolders())
            com::Settings::instance().removeScanFolder(known);
    }

    // Makes a style folder with a preview picture. A name with a slash works too: "deep/inner"
    // also creates the folder "deep" on the way, which gets no preview.svg of its own.
    void addStyle(const std::string& name) {
        const fs::path folder = rig.folder() / "styles" / name;
        fs::create_directories(folder);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a window can look for the picture.
        std::ofstream(folder / "preview.svg") << previewText;
    }
    /// The window made now (after the styles are in place), with the controller,
    /// laid out and open.
    void openWindow() {
        // A second call in the same test replaces the pointer, so close the former window first;
        // TearDown only closes the last one.
        window = SetupWindow::create(editor);
        window->setCtrl(ctrl);
        window->validate();
        window->open();
        screen.advance(100ms);
        window->validate();
    }
    /// A click, then time for a window it closes to go (50 ms after the ask).
    void click(const std::shared_ptr<toolkit::AComponent>& component) {
        screen.click(component);
        screen.advance(60ms);
    }
    // Moves the pointer to the middle of the component and then presses, since the button goes
    // down wherever the pointer is. The button stays down and no time passes: a caller sees the
    // effect of the press alone, decides how long to hold, and must call releaseButton(1) itself.
    void press(const std::shared_ptr<toolkit::AComponent>& component) {
        const auto size = component->getSize();
        const auto centre = component->pointToScreen(tarsel::glint::Point2D(size.width / 2, size.height / 2));
        screen.screen->movePointer(centre.x(), centre.y());
        screen.screen->pressButton(1);
    }
    tarsel::glint::Dimension editorSize() { return ctrl->getEditorSize(); }

    gwl::gui::testkit::BrowserScreen screen;
    // Declared before the view, whose initializer calls makeView on it; members are built in the
    // order of their declaration, so moving this below the view would use a rig that does not
    // exist yet.
    gwl::gui::testkit::CircuitViewRig rig;
    std::string previewText;
    std::shared_ptr<toolkit::FramedWindow> editor = toolkit::FramedWindow::create();
    std::shared_ptr<gwl::gui::components::GwlCircuidView> view = rig.makeView();
    std::shared_ptr<gwl::gui::testkit::AnsweringDialogs> answers =
        std::make_shared<gwl::gui::testkit::AnsweringDialogs>();
    std::shared_ptr<SetupCtrl> ctrl = std::make_shared<SetupCtrl>();
    std::shared_ptr<SetupWindow> window;
    std::vector<std::pair<int, int>> asked;
    bool fastScanBefore = true;
};

TEST_F(SetupWindowOnScreen, ItsPartsTitleAndSize) {
    addStyle("default");
    com::Settings::instance().addScanFolder((rig.folder() / "vst").string());
    com::Settings::instance().setBool("fastScan", false);
    openWindow();
    EXPECT_EQ(window->getTitle(), "Gridwell-" + com::Settings::getVersionString() + " Setup");
    EXPECT_EQ(window->getWindowBounds().width, 623);
    EXPECT_EQ(window->getWindowBounds().height, 462);
    EXPECT_FALSE(window->getWindowImpl()->getFlag(toolkit::WindowFlags::RESIZABLE));
    EXPECT_EQ(window->getFolderButton(0)->getText(), "add directory");
    EXPECT_EQ(window->getFolderButton(1)->getText(), "change directory");
    EXPECT_EQ(window->getFolderButton(2)->getText(), "remove directory");
    EXPECT_EQ(window->getRescanButton()->getText(), "rescan");
    EXPECT_EQ(window->getFastScanBox()->getText(), "Fastscan");
    EXPECT_FALSE(window->getFastScanBox()->isSelected());
    ASSERT_EQ(window->getFolderList()->size(), 1);
    EXPECT_EQ(window->getFolderList()->getElementAt(0), (rig.folder() / "vst").string());
    // The index pairs a dimension with a direction: 0 and 1 are the width's minus and plus, 2 and
    // 3 the height's, so the odd ones show "+".
    for (int i = 0; i < 4; ++i) EXPECT_EQ(window->getSizeButton(i)->getText(), i % 2 ? "+" : "-");
}

TEST_F(SetupWindowOnScreen, EveryControlShowsInsideTheWindowWhereThePointerFindsIt) {
    addStyle("default");
    openWindow();
    std::vector<std::pair<std::string, std::shared_ptr<toolkit::AComponent>>> controls{
        {"add directory", window->getFolderButton(0)},
        {"change directory", window->getFolderButton(1)},
        {"remove directory", window->getFolderButton(2)},
        {"rescan", window->getRescanButton()},
        {"Fastscan", window->getFastScanBox()},
        {"OK", window->getOkButton()},
        {"Cancel", window->getCancelButton()},
        {"folders", window->getFolderList()},
        {"styles", window->getStyleList()}};
    for (int i = 0; i < 4; ++i) controls.emplace_back("size " + std::to_string(i), window->getSizeButton(i));
    const auto root = window->getRootPane();
    const auto origin = window->getWindowBounds();
    for (const auto& [name, control] : controls) {
        const auto size = control->getSize();
        // Without a width a control could pass the checks on its corners though nobody can see it.
        // The assertion ends the test here, before a centre is computed from an empty size.
        ASSERT_GT(size.width, 0) << name;
        const auto onScreen = control->pointToScreen(tarsel::glint::Point2D(0, 0));
        // Both points are in screen coordinates, and their difference is the place inside the
        // window. A control at (120, 90) in a window at (100, 50) has its corner at (20, 40),
        // which can be compared with the window's own width and height.
        const tarsel::glint::Point2D corner(onScreen.x() - origin.x, onScreen.y() - origin.y);
        EXPECT_GE(corner.x(), 0) << name;
        EXPECT_GE(corner.y(), 0) << name;
        EXPECT_LE(corner.x() + size.width, SetupWindow::WIDTH) << name;
        EXPECT_LE(corner.y() + size.height, SetupWindow::HEIGHT) << name;
        const tarsel::glint::Point2D centre(corner.x() + size.width / 2, corner.y() + size.height / 2);
        // The search may return a child of the control or something lying over it. The loop climbs
        // the parents until it meets the control; if it never does, the pointer ends as null and
        // the comparison below fails with the control's name.
        std::shared_ptr<toolkit::AComponent> hit = root->findComponentAt(centre, true);
        while (hit && hit != control) hit = hit->getParentComponent();
        EXPECT_EQ(hit, control) << name << " is not what the pointer finds";
    }
    // The folder list gave up what the rest needed, no more.
    EXPECT_GT(window->getFolderList()->getWidth(), 300);
    EXPECT_GT(window->getFolderList()->getHeight(), 150);
}

TEST_F(SetupWindowOnScreen, ACurrentStyleNotListedSelectsTheFirstAndOkStoresIt) {
    addStyle("alpha");
    addStyle("beta");
    addStyle("deep/inner");  // not a plain name: not listed
    com::Settings::instance().setString("style", "missing");
    openWindow();
    const auto list = window->getStyleList();
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    // The name is read from the list, so the test holds whichever of the two styles comes first.
    const std::string first = list->getElementAt(0);
    ASSERT_TRUE(window->getPreview());
    EXPECT_EQ(window->getPreview()->getPreferredSize(), tarsel::glint::Dimension(100, 80)) << "previewed";
    click(window->getOkButton());
    // The stored style was "missing" and the selection is a listed one, so "OK" counts as a change
    // of style and shows this message. The test without style folders expects no message at all.
    ASSERT_EQ(answers->titles(), std::vector<std::string>{"Look And Feel changed!"});
    EXPECT_EQ(answers->shown()[0].text, "you need to reopen the editor.");
    EXPECT_EQ(com::Settings::instance().getStyle(), first);
    EXPECT_FALSE(window->isWindowOpen());
    // TearDown does not restore the style, so the test puts the setting back itself.
    com::Settings::instance().setString("style", "default");
}

TEST_F(SetupWindowOnScreen, NoStyleFoldersListNothingAndOkSavesTheRest) {
    fs::remove_all(rig.folder() / "styles");
    com::Settings::instance().setString("style", "default");
    openWindow();
    EXPECT_EQ(window->getStyleList()->size(), 0);
    EXPECT_EQ(window->getStyleList()->getSelectedIndex(), -1);
    EXPECT_NE(window->getPreview()->getPreferredSize(), tarsel::glint::Dimension(100, 80)) << "no preview";
    window->getFastScanBox()->setSelected(false);
    click(window->getOkButton());
    EXPECT_TRUE(answers->shown().empty()) << "no style changed";
    // The file is read instead of the settings object, which shows that "OK" wrote the values to
    // disk and did not only keep them in memory.
    const std::string text = tarsel::com::testing::fileText(rig.folder() / "gridwell.conf");
    EXPECT_NE(text.find("fast_scan=0"), std::string::npos) << text;
    EXPECT_NE(text.find("style_path=default"), std::string::npos) << text;
}

TEST_F(SetupWindowOnScreen, AShortPressStepsFivePixelsAndAHeldOneRepeats) {
    openWindow();
    press(window->getSizeButton(1));  // width +
    EXPECT_EQ(window->getResizeHandler()->getDirection(), gwl::gui::components::ResizeBtnHandler::WIDTH_LARGER);
    EXPECT_EQ(editorSize(), tarsel::glint::Dimension(805, 600)) << "at the press";
    // The first repeat comes later than 900 ms and no later than 1020 ms after the press, as the
    // second half of the test shows. The long wait after the release would reveal a repeat that
    // was still pending.
    screen.advance(900ms);  // released before the repeats begin
    screen.screen->releaseButton(1);
    screen.advance(2000ms);
    EXPECT_EQ(editorSize(), tarsel::glint::Dimension(805, 600));
    EXPECT_EQ(asked.back(), std::make_pair(805, 600));

    press(window->getSizeButton(2));  // height -
    screen.advance(1020ms);           // the press, then the first repeat
    // The press takes 600 to 595 and the first repeat to 590. The next 300 ms bring three more
    // steps of 5 at one every 100 ms, which ends at 575.
    EXPECT_EQ(editorSize().height, 590);
    screen.advance(300ms);  // three more
    screen.screen->releaseButton(1);
    screen.advance(1000ms);
    EXPECT_EQ(editorSize(), tarsel::glint::Dimension(805, 575));
}

TEST_F(SetupWindowOnScreen, TheSizeStopsAtItsMinimum) {
    // Unhindered, three steps of 5 would take 102 down to 87. The width has to end exactly on the
    // minimum, and further presses there must change nothing.
    ctrl->setEditorSize(tarsel::glint::Dimension(102, 600));
    openWindow();
    for (int i = 0; i < 3; ++i) {
        press(window->getSizeButton(0));  // width -
        screen.screen->releaseButton(1);
        screen.advance(20ms);
    }
    EXPECT_EQ(editorSize().width, gwl::gui::components::ResizeBtnHandler::MIN_WIDTH);
}

TEST_F(SetupWindowOnScreen, CancelRestoresTheSizeOkStoresItTheCloseBoxStoresNothing) {
    openWindow();
    press(window->getSizeButton(3));  // height +
    screen.screen->releaseButton(1);
    screen.advance(20ms);
    EXPECT_EQ(editorSize(), tarsel::glint::Dimension(800, 605));
    click(window->getCancelButton());
    EXPECT_EQ(editorSize(), tarsel::glint::Dimension(800, 600)) << "Cancel undid the change";
    EXPECT_FALSE(window->isWindowOpen());

    openWindow();
    press(window->getSizeButton(1));
    screen.screen->releaseButton(1);
    screen.advance(20ms);
    // Goes through the native window, as the close box does, and so runs neither the "Cancel" nor
    // the "OK" button.
    screen.screen->requestClose(window->getWindowImpl()->getNativeHandle());
    screen.advance(100ms);
    EXPECT_FALSE(window->isWindowOpen());
    EXPECT_EQ(editorSize(), tarsel::glint::Dimension(805, 600)) << "the close box leaves the editor as it is";
    EXPECT_EQ(com::Settings::instance().getInt("editorWidth"), 800) << "and stores nothing";

    // The editor is still 805 wide from the window closed before, while the settings say 800. "OK"
    // without touching a size button must therefore store the editor's present size.
    openWindow();
    click(window->getOkButton());
    EXPECT_EQ(com::Settings::instance().getInt("editorWidth"), 805);
    EXPECT_EQ(com::Settings::instance().getInt("editorHeight"), 600);
}

TEST_F(SetupWindowOnScreen, OkWithTheFoldersUpToDateOpensNoScan) {
    ctrl->setHostInfo(std::make_shared<processing::testkit::TestHost>());
    fs::create_directories(rig.folder() / "plugins");
    com::Settings::instance().addScanFolder((rig.folder() / "plugins").string());
    // A first scan makes the folder's row, so that the folders are up to date.
    ctrl->startScan([](const std::string&, SetupCtrl::FileStatus) {}, [](int, int, int) {}, [](std::string) {});
    ASSERT_TRUE(ctrl->joinScan());
    // A precondition for the rest: were the folders out of date, the missing dialog at the end
    // would not show what the test is about.
    ASSERT_TRUE(ctrl->foldersUpToDate());
    openWindow();
    click(window->getOkButton());
    EXPECT_FALSE(window->isWindowOpen());
    EXPECT_FALSE(gwl::gui::components::currentScanningDialog()) << "nothing to scan";
}

TEST_F(SetupWindowOnScreen, ARefusedChangeKeepsTheOldFolder) {
    const std::string top = (rig.folder() / "top").string();
    const std::string other = (rig.folder() / "other").string();
    com::Settings::instance().addScanFolder(top);
    com::Settings::instance().addScanFolder(other);
    openWindow();
    const auto list = window->getFolderList();
    ASSERT_EQ(list->size(), 2);
    // The list is in sorted order, not in the order of adding: "other" comes before "top", so the
    // folder added first is at index 1.
    list->setSelectedIndex(1);  // "top"
    ASSERT_EQ(list->getElementAt(1), top);
    answers->answer(other + "/inside");  // nested in "other": refused
    click(window->getFolderButton(1));
    const auto shown = answers->shown();
    // One dialog asks for the folder, starting at the selected one, and the second reports the
    // refusal. The list and the settings are both checked afterwards, because a change touches
    // both.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "select directory");
    EXPECT_EQ(shown[0].initialFolder, top);
    EXPECT_EQ(shown[1].text, "adding folder failed: " + other + "/inside is subfolder of " + other);
    EXPECT_EQ(list->getElementAt(1), top);
    EXPECT_EQ(com::Settings::instance().getScanFolders(), (std::set<std::string>{other, top}));

    answers->answer((rig.folder() / "fresh").string());
    click(window->getFolderButton(1));
    // "fresh" sorts before "other" but stays at index 1, so a change replaces the entry in place.
    // The selection stays on it too, which is why the remove button works below without selecting
    // again.
    EXPECT_EQ(list->getElementAt(1), (rig.folder() / "fresh").string());
    click(window->getFolderButton(2));  // remove it again
    EXPECT_EQ(list->size(), 1);
    EXPECT_EQ(com::Settings::instance().getScanFolders(), std::set<std::string>{other});
}

// Without zenity (or a display) no folder can be chosen: the window says how folders are added
// by hand, naming the settings file, and nothing is asked or added.
TEST_F(SetupWindowOnScreen, WithoutAChooserTheWindowSaysWhereFoldersAreAddedByHand) {
    openWindow();
    EXPECT_EQ(window->getNoChooserText(), "");
    std::ostringstream fallback;  // what a dialog shown without zenity would write
    com::setDialogs(std::make_shared<com::DesktopDialogs>(com::DesktopDialogs::Environment{"", true}, fallback));
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        // "change directory" needs a selected folder. The window is already open, so the folder is
        // put into the settings and into the list separately.
        if (button == 1) {
            com::Settings::instance().addScanFolder((rig.folder() / "kept").string());
            window->getFolderList()->addElement((rig.folder() / "kept").string());
            window->getFolderList()->setSelectedIndex(0);
        }
        click(window->getFolderButton(button));
        EXPECT_EQ(window->getNoChooserText(), "No folder chooser (zenity) here: add in_dir=<folder> lines to " +
                                                  com::Settings::instance().getConfPath());
    }
    EXPECT_EQ(fallback.str(), "") << "no dialog was shown";
    EXPECT_EQ(com::Settings::instance().getScanFolders(), std::set<std::string>{(rig.folder() / "kept").string()});
    // The installed dialogs write to the local stream, which is destroyed when this body ends and
    // before TearDown runs, so they are taken out here.
    com::setDialogs(nullptr);
}

TEST_F(SetupWindowOnScreen, RescanIsDisabledWhileItsDialogIsOpen) {
    ctrl->setHostInfo(std::make_shared<processing::testkit::TestHost>());
    openWindow();
    click(window->getRescanButton());
    auto dialog = gwl::gui::components::currentScanningDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(window->getRescanButton()->isEnabled());
    // joinScan returns true when there was a scan to wait for. After this call a further join can
    // only succeed if the second click started another scan, which the false result below rules
    // out.
    EXPECT_TRUE(ctrl->joinScan());
    click(window->getRescanButton());  // disabled: no second scan
    EXPECT_FALSE(ctrl->joinScan()) << "the one scan was joined already";
    EXPECT_EQ(gwl::gui::components::currentScanningDialog(), dialog);
    // Joining ends the scan's work, but the dialog enables its "OK" only once the result has
    // reached it, which needs the screen's time to move on.
    screen.advance(200ms);
    ASSERT_TRUE(dialog->getOkButton()->isEnabled()) << "the scan reported";
    click(dialog->getOkButton());
    EXPECT_FALSE(gwl::gui::components::currentScanningDialog());
    EXPECT_TRUE(window->getRescanButton()->isEnabled());
}

}  // namespace
