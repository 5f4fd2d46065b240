// ctest-label: subsystem-8
// The editor of a Lua plug-in on the headless screen with the test's clock: its window content
// (the log list in a bordered scroll pane over the button "reload script", 730 × 300), texts shown
// 50 ms after they were appended, in order and from any thread, one entry per line, the trim of a
// list over 500 entries, texts posted before the editor was released never shown, an editor
// without a window ignoring texts, and the button reloading a real script plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GwlPluginEditor.h"
#include "gui/components/GwlScriptPluginEditor.h"
#include "processing/testing/LuaTestKit.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlPluginEditor;
using gwl::gui::components::GwlScriptPluginEditor;
namespace toolkit = tarsel::glint::components;

// Runs a script plug-in's log editor in a headless window on a clock that moves only when a test
// advances it. The fixture owns the screen, the clock and one window, and each test builds its
// editors into that window's content pane. Text reaches the log list either at once through
// showLines, which needs no clock, or through appendLog, which needs the clock advanced past its
// delay. The checks then read the list back and compare whole contents. The last test goes through
// a loaded Lua script and a simulated mouse click instead of calling the editor directly.
class ScriptEditorOnScreen : public ::testing::Test {
protected:
    // The window is created here and not in a member initializer because the headless backend has
    // to be installed first. The backend, the UI manager and the redraw managers are reached
    // through static calls, so they are set afresh for each test.
    ScriptEditorOnScreen() {
        toolkit::setNativeBackend(screen);
        toolkit::ui::UIManager::reset();
        toolkit::testing::ToolkitAccess::forgetRedrawManagers();
        window = GwlPluginEditor::create(nullptr, false);
        window->setWindowBounds(tarsel::glint::Rectangle(40, 30, 760, 360));
    }
    // The order matters: the close needs some time on the clock to finish, so the clock moves on
    // while the headless backend is still installed, and only then is the backend taken away.
    // Tests may therefore leave the window open.
    ~ScriptEditorOnScreen() override {
        window->close();
        pump.advance(100ms);
        toolkit::setNativeBackend(nullptr);
        toolkit::ui::UIManager::reset();
    }

    // Each call adds two components to the shared window, and they stay there when the editor is
    // released. A test that makes a second editor empties the content pane first.
    std::shared_ptr<GwlScriptPluginEditor> makeEditor() {
        return GwlScriptPluginEditor::create(window, GwlScriptPluginEditor::defaultWidth,
                                             GwlScriptPluginEditor::defaultHeight);
    }
    static std::vector<std::string> entries(const GwlScriptPluginEditor::LogList& list) {
        std::vector<std::string> all;
        for (int i = 0; i < list.size(); ++i) all.push_back(list.getElementAt(i));
        return all;
    }
    /// What the list shows for these log lines: one entry per part between line feeds.
    static std::vector<std::string> shownAs(const std::vector<std::string>& lines) {
        // A line with n line feeds gives n + 1 entries. For "a\n\nb" the loop pushes "a" (begin 0,
        // end 1), then "" (begin 2, end 2), and the rest from 3, "b", follows after it.
        std::vector<std::string> all;
        for (const std::string& line : lines) {
            std::string::size_type begin = 0, end;
            while ((end = line.find('\n', begin)) != std::string::npos) {
                all.push_back(line.substr(begin, end - begin));
                begin = end + 1;
            }
            // Pushed even when nothing is left: after a trailing line feed begin equals the
            // length, which substr accepts and answers with an empty string.
            all.push_back(line.substr(begin));
        }
        return all;
    }
    // Adds straight to the list, past showLines, so no trim runs while filling. The numbers in the
    // entries show later how many were dropped: "old 251" in front means that 0 to 250 are gone.
    static void fill(GwlScriptPluginEditor::LogList& list, int count) {
        std::vector<std::string> old;
        for (int i = 0; i < count; ++i) old.push_back("old " + std::to_string(i));
        list.addElements(std::move(old));
    }

    std::shared_ptr<toolkit::HeadlessBackend> screen = toolkit::HeadlessBackend::create();
    toolkit::ManualGuiPump pump;
    std::shared_ptr<GwlPluginEditor> window;
};

TEST_F(ScriptEditorOnScreen, BuildsTheLogOverTheReloadButtonAtTheGivenSize) {
    auto editor = makeEditor();
    auto content = window->getContentPane();
    // The size given to create goes to the content pane; the window's own bounds are 760 × 360.
    EXPECT_EQ(content->getSize(), tarsel::glint::Dimension(730, 300));
    ASSERT_EQ(content->getComponentCount(), 2u);
    // The scroll pane with the list fills the centre, a panel with the button sits at the bottom.
    auto layout = std::dynamic_pointer_cast<toolkit::BorderLayout>(content->getLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(content->getComponent(0), editor->getScrollPane());
    EXPECT_EQ(layout->getLayoutComponent(toolkit::BorderLayout::constraint(toolkit::BorderLayout::CENTER)),
              editor->getScrollPane());
    auto panel = std::dynamic_pointer_cast<toolkit::Panel>(
        layout->getLayoutComponent(toolkit::BorderLayout::constraint(toolkit::BorderLayout::SOUTH)));
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->getComponentCount(), 1u);
    EXPECT_EQ(panel->getComponent(0), editor->getReloadButton());
    EXPECT_EQ(editor->getReloadButton()->getText(), "reload script");
    EXPECT_TRUE(std::dynamic_pointer_cast<toolkit::SolidBorder>(editor->getScrollPane()->getBorder()));
    ASSERT_TRUE(editor->getLogList());
    // The list is not a direct child of the scroll pane but the view of its viewport, hence the
    // ancestor check.
    EXPECT_TRUE(editor->getScrollPane()->isAncestorOf(editor->getLogList()));
    EXPECT_EQ(editor->getLogList()->size(), 0);
    // Without an action the button does nothing when pressed.
    EXPECT_FALSE(editor->getReloadButton()->getActionFunction());
}

TEST_F(ScriptEditorOnScreen, EveryLineBetweenLineFeedsIsAnEntry) {
    struct Case {
        std::string text;
        std::vector<std::string> shown;
    } cases[] = {
        {" 12:00:00 [INFO] one\ntwo\nthree", {" 12:00:00 [INFO] one", "two", "three"}},
        {"ends with a line feed\n", {"ends with a line feed", ""}},
        {"", {""}},
        {"\n\n", {"", "", ""}},
    };
    for (const Case& c : cases) {
        auto editor = makeEditor();
        editor->showLines(c.text);
        EXPECT_EQ(entries(*editor->getLogList()), c.shown) << c.text;
        // Releasing the editor at the end of the round does not remove its components, so the pane
        // is emptied for the next case.
        window->getContentPane()->removeAll();
    }
}

// The trim depends on the size before the new text is added, so 500 entries may grow to 501. Above
// that, 251 go and the new line is added: 600 - 251 + 1 = 350.
TEST_F(ScriptEditorOnScreen, AListOverFiveHundredEntriesDropsItsOldest251First) {
    struct Case {
        int before;
        int after;
        std::string firstAfter;
    } cases[] = {
        {501, 251, "old 251"},  // the 250 newest old entries and the new one
        {500, 501, "old 0"},    // not over 500 yet
        {600, 350, "old 251"},
    };
    for (const Case& c : cases) {
        auto editor = makeEditor();
        auto list = editor->getLogList();
        // Filled before the listener is attached, so that only what showLines does is recorded.
        fill(*list, c.before);
        std::vector<std::pair<int, int>> removed;
        auto watch = list->dataEvents().addEventListener([&](void*, const toolkit::events::ListDataEvent& e) {
            if (e.getType() == toolkit::events::ListDataEvent::INTERVAL_REMOVED)
                removed.emplace_back(e.getIndex0(), e.getIndex1());
        });
        editor->showLines("new");
        EXPECT_EQ(list->size(), c.after) << c.before;
        EXPECT_EQ(list->getElementAt(0), c.firstAfter) << c.before;
        EXPECT_EQ(list->getElementAt(list->size() - 1), "new");
        if (c.before > 500) {
            // Both indices are inclusive: 0 to 250 are 251 entries.
            EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 250}})) << "one notice for the whole interval";
        } else {
            EXPECT_TRUE(removed.empty());
        }
        window->getContentPane()->removeAll();
    }
    // The trim comes before the lines: 501 entries and a text of three lines leave 253.
    auto editor = makeEditor();
    fill(*editor->getLogList(), 501);
    editor->showLines("a\nb\nc");
    EXPECT_EQ(editor->getLogList()->size(), 253);
    // Exactly 500, then two texts: the second trims.
    window->getContentPane()->removeAll();
    editor = makeEditor();
    fill(*editor->getLogList(), 500);
    editor->showLines("first");
    editor->showLines("second");
    EXPECT_EQ(editor->getLogList()->size(), 251);
    // The first text makes 501 entries. The second drops 251 of them, which leaves "old 251" to
    // "old 499" at 0 to 248 and "first" at 249, and then adds itself at 250.
    EXPECT_EQ(editor->getLogList()->getElementAt(249), "first");
}

TEST_F(ScriptEditorOnScreen, AppendedTextsShowAfter50MsInTheOrderTheyCame) {
    window->open();
    pump.advance(60ms);
    auto editor = makeEditor();
    // The editor was added after the window had opened; laying it out gives the scroll pane and
    // the list the sizes that the scroll check below relies on.
    window->validate();
    auto list = editor->getLogList();
    editor->appendLog("one");
    editor->appendLog("two\nthree");
    pump.advance(45ms);
    EXPECT_EQ(list->size(), 0) << "not before 50 ms";
    // 75 ms in total since both texts were appended, so both are due.
    pump.advance(30ms);
    EXPECT_EQ(entries(*list), (std::vector<std::string>{"one", "two", "three"}));
    // From another thread (the audio thread appends while the plug-in logs), in order as well.
    std::thread writer([editor] {
        for (int i = 0; i < 100; ++i) editor->appendLog(std::to_string(i));
    });
    // Joined before the clock moves, so all 100 texts are waiting when the next advance delivers
    // them.
    writer.join();
    pump.advance(100ms);
    ASSERT_EQ(list->size(), 103);
    // The three entries from before stay in front, so number i is at 3 + i and the last one at
    // 102.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(list->getElementAt(3 + i), std::to_string(i));
    // The list scrolled to its newest entry.
    window->validate();
    const tarsel::glint::Rectangle visible = list->getVisibleRect();
    const tarsel::glint::Rectangle last = list->getCellBounds(102, 102);
    EXPECT_GE(visible.y + visible.height, last.y + last.height);
    // A top edge below zero offset shows that the view really moved; a list short enough to fit
    // would pass the check above without scrolling.
    EXPECT_GT(visible.y, 0.0);
}

TEST_F(ScriptEditorOnScreen, ATextPostedBeforeTheReleaseIsNeverShown) {
    auto editor = makeEditor();
    // Held separately so that the list can still be read once the editor is gone.
    auto list = editor->getLogList();
    editor->appendLog("shown");
    pump.advance(100ms);
    editor->appendLog("too late");
    // No time passes between the append and this release, so the second text is still pending
    // here.
    editor.reset();
    pump.advance(200ms);
    EXPECT_EQ(entries(*list), (std::vector<std::string>{"shown"}));
    // The components stay in the window until it closes.
    EXPECT_EQ(window->getContentPane()->getComponentCount(), 2u);
}

TEST_F(ScriptEditorOnScreen, AnEditorWithoutAWindowIgnoresTexts) {
    // Without a window create still returns an editor, but one with no list, scroll pane or
    // button, so callers have to expect null from these getters.
    auto editor = GwlScriptPluginEditor::create(nullptr, 730, 300);
    EXPECT_FALSE(editor->getLogList());
    EXPECT_FALSE(editor->getScrollPane());
    EXPECT_FALSE(editor->getReloadButton());
    EXPECT_NO_THROW(editor->appendLog("nowhere to go"));
    EXPECT_NO_THROW(editor->setReloadAction([] {}));
    // Goes past the 50 ms delay, so that a text delivered late would still show up within the
    // test.
    pump.advance(100ms);
    EXPECT_EQ(window->getContentPane()->getComponentCount(), 0u);
}

TEST_F(ScriptEditorOnScreen, TheScriptPluginShowsItsLogAndReloadsFromTheButton) {
    GwlScriptPluginEditor::registerWithScriptPlugins();
    processing::testkit::TempScript script("reloaded.lua");
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', name = 'r', info = 'first version',"
        " numInChannels = 2, numOutChannels = 2 }\n");
    processing::testkit::Loaded loaded(script.path);
    // The script's info text appears in the log, which makes it the mark of which version of the
    // file has been loaded.
    ASSERT_TRUE(loaded.logged("[DESCRIPTION] first version"));
    window->open();
    pump.advance(60ms);
    // The plug-in makes the editor itself, so the test has no pointer to it and finds the list and
    // the button through the window's content pane.
    loaded.impl->openEditor(window);
    auto content = window->getContentPane();
    EXPECT_EQ(content->getSize(), tarsel::glint::Dimension(730, 300));
    ASSERT_EQ(content->getComponentCount(), 2u);
    auto scroll = std::dynamic_pointer_cast<toolkit::ScrollPane>(content->getComponent(0));
    ASSERT_TRUE(scroll);
    auto list = std::dynamic_pointer_cast<GwlScriptPluginEditor::LogList>(scroll->getViewport()->getView());
    ASSERT_TRUE(list);
    pump.advance(100ms);
    EXPECT_EQ(entries(*list), shownAs(loaded.impl->getLogLines())) << "the stored log, oldest first";

    // The user presses "reload script".
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', name = 'r', info = 'second version',"
        " numInChannels = 2, numOutChannels = 2 }\n");
    // The button needs a laid-out position and size before its centre can be computed.
    window->validate();
    auto panel = std::dynamic_pointer_cast<toolkit::AContainer>(content->getComponent(1));
    ASSERT_TRUE(panel);
    auto button = panel->getComponent(0);
    // The pointer takes screen coordinates, so the button's own centre is converted first.
    const tarsel::glint::Point2D centre =
        button->pointToScreen(tarsel::glint::Point2D(button->getSize().width / 2, button->getSize().height / 2));
    screen->movePointer(centre.x(), centre.y());
    screen->pressButton(1);
    screen->releaseButton(1);
    pump.advance(100ms);
    EXPECT_TRUE(loaded.logged("[DESCRIPTION] second version"));
    EXPECT_EQ(entries(*list), shownAs(loaded.impl->getLogLines())) << "the reload's lines follow, nothing cleared";
    // Cuts off the time stamp: a prefix such as " 12:00:00 " is ten characters, a space, eight for
    // the time and another space.
    EXPECT_EQ(list->getElementAt(list->size() - 1).substr(10), "[DESCRIPTION] second version");

    // Closed, the plug-in lets go of the editor: its later lines do not reach the list.
    loaded.impl->closeEditor(window);
    // The plug-in still logs after the close, so the count is taken now and compared once the
    // display delay has passed.
    const int before = list->size();
    loaded.impl->logInfo("after the close");
    pump.advance(100ms);
    EXPECT_EQ(list->size(), before);
    // The creator is static and would otherwise stay registered for tests that run later in the
    // same process.
    gwl::processing::LuaImpl::setEditorCreator(nullptr);
}

}  // namespace
