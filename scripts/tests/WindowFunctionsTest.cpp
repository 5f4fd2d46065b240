// ctest-label: subsystem-24
// The script functions of dialogs and windows on the instance's real controller and editor, with
// answers given by the test: what each dialog is asked and what the script gets back, nothing
// shown and no error while the editor is closed, the main-thread error on another thread (and the
// same call handed to runOnUIThread), and the three windows reaching the circuit controller.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/ControllerWindows.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/RecordingControl.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/WindowFunctions.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"

namespace {

using com::DialogAnswer;
using com::DialogKind;
using com::DialogRequest;
using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using namespace std::chrono_literals;

/// Answers each dialog with the next answer given (the default, Declined, when none is left) and
/// records what it was asked.
struct QueuedAnswers : com::IDialogs {
    // Guards both containers below, because a script, and with it show(), can run on a thread
    // other than the test's.
    std::mutex mutex;
    std::vector<DialogRequest> shown;
    std::deque<DialogAnswer> answers;

    DialogAnswer show(const DialogRequest& request) override {
        // Held for the whole call, so recording the request and taking its answer are one step and
        // answers go out in the order they were given.
        std::lock_guard<std::mutex> lock(mutex);
        shown.push_back(request);
        if (answers.empty()) return {};
        DialogAnswer next = answers.front();
        answers.pop_front();
        return next;
    }
    void give(DialogAnswer::Outcome outcome, std::string text = "") {
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back(DialogAnswer{outcome, std::move(text)});
    }
    // Hands over the requests so far and leaves the list empty, so each check counts only what was
    // asked since the previous one.
    std::vector<DialogRequest> takeShown() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(shown, {});
    }
};

/// A circuit controller that records the three window openings; the about window fails.
struct WindowCallRecorder final : gwl::gui::testkit::IdleControl {
    // Each opening appends one entry here and one to views, so the two lists run in parallel.
    // There is no lock: the tests using this recorder run their scripts on the test's own thread.
    std::vector<std::string> calls;
    std::vector<ViewPtr> views;
    void openSceneBrowser(ViewPtr view, const std::string& path) override {
        calls.push_back("scene " + path);
        views.push_back(view);
    }
    void openSetupDialog(ViewPtr view) override {
        calls.push_back("setup");
        views.push_back(view);
    }
    void openAboutDialog(ViewPtr view) override {
        // Recorded before the throw, so the failing call still appears in the list; the exception
        // text is what the script is expected to see.
        calls.push_back("about");
        views.push_back(view);
        throw std::runtime_error("no about today");
    }
};

/// The editor of an instance with its real script controller and the queued answers installed.
class WindowScripts : public ::testing::Test {
protected:
    void SetUp() override {
        gwl::scripts::testkit::installFactory();
        // The cast yields null when the plug holds another kind of controller. The fatal assertion
        // then keeps the test body from running, though TearDown still runs.
        ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
        ASSERT_TRUE(ctrl);
        // The lambda holds its own shared reference, so the controller lives at least as long as
        // the source the editor was given.
        rig.editor().setScriptCtrlSource(
            [c = ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(c); });
        com::setDialogs(dialogs);
    }
    // The installed dialogs are not tied to the fixture, so they are taken out after each test,
    // even a failed one; otherwise the next test could be answered from this queue.
    void TearDown() override { com::setDialogs(nullptr); }

    // Globals set by one call stay in the Lua state, which is how valueOf and later runs see them.
    void run(const std::string& text) { ctrl->executeString(text); }
    std::string valueOf(const std::string& name) {
        // Stays locked until the text has been read from the Lua state, since another thread may
        // be running a script on the same controller.
        const auto lock = ctrl->getLock();
        return gwl::scripts::testkit::globalText(ctrl->getLuaState().get(), name);
    }
    /// The native handle of the window around the editor's view: the owner of owned dialogs.
    com::NativeWindowHandle editorHandle() {
        // Gives 0 when there is no view or no window around it, so a caller that needs an owner
        // must check for that first.
        auto view = rig.editor().getCurrentView();
        auto window = view ? view->getFirstContainer<tarsel::glint::components::Window>() : nullptr;
        return window ? static_cast<com::NativeWindowHandle>(
                            reinterpret_cast<std::uintptr_t>(window->getWindowImpl()->getNativeHandle()))
                      : 0;
    }

    // Declared first and therefore destroyed last: the fixture's references to the controller and
    // the dialogs go before the rig does.
    EditorRig rig;
    std::shared_ptr<PluginScriptCtrl> ctrl;
    std::shared_ptr<QueuedAnswers> dialogs = std::make_shared<QueuedAnswers>();
};

TEST_F(WindowScripts, EachDialogIsAskedAsItsFunctionSaysAndItsAnswerReturns) {
    using Outcome = DialogAnswer::Outcome;
    struct Case {
        const char* call;
        Outcome outcome;
        const char* answer;
        const char* result;  // as tostring writes it
        DialogKind kind;
        const char* title;
        const char* text;
        const char* folder;
        // True when the request must carry the editor window's handle, false when it must carry 0.
        bool owned;
    };
    // The rows run in order on one controller, and the last one decides the call name checked
    // after the loop. A Declined row may carry an answer text, such as 'typed', to show that it
    // does not reach the script. Numbers are accepted where text is expected: 12 and 3.5 must
    // arrive as "12" and "3.5".
    const Case cases[] = {
        {"gwl.showInputTextDlg('Name', 'abc')", Outcome::Confirmed, "abc", "abc", DialogKind::InputText, "Name", "abc",
         "", true},
        {"gwl.showInputTextDlg('Name', 'abc')", Outcome::Declined, "typed", "", DialogKind::InputText, "Name", "abc",
         "", true},
        {"gwl.showInputTextDlg('Name', 'abc')", Outcome::Confirmed, "", "", DialogKind::InputText, "Name", "abc", "",
         true},
        {"gwl.showInputTextDlg(12, 3.5)", Outcome::Confirmed, "x", "x", DialogKind::InputText, "12", "3.5", "", true},
        {"gwl.messageBox('hello')", Outcome::Confirmed, "", "nil", DialogKind::Warning, "Gridwell", "hello", "", false},
        {"gwl.showYesNoDlg('sure?')", Outcome::Confirmed, "", "true", DialogKind::Question, "Gridwell", "sure?", "",
         false},
        {"gwl.showYesNoDlg('sure?')", Outcome::Declined, "", "false", DialogKind::Question, "Gridwell", "sure?", "",
         false},
        {"gwl.showYesNoDlg('sure?')", Outcome::Failed, "", "false", DialogKind::Question, "Gridwell", "sure?", "",
         false},
        {"gwl.showSelectFileDlg('/tmp')", Outcome::Confirmed, "/tmp/a.txt", "/tmp/a.txt",
         DialogKind::ChooseFileOrDirectory, "select file", "", "/tmp", true},
        {"gwl.showSelectFileDlg('/tmp')", Outcome::Declined, "/tmp/a.txt", "", DialogKind::ChooseFileOrDirectory,
         "select file", "", "/tmp", true},
        // The directory chooser lists files too, and a chosen file comes back as it is.
        {"gwl.showSelectDirectory('/usr')", Outcome::Confirmed, "/usr/lib/file.so", "/usr/lib/file.so",
         DialogKind::ChooseFileOrDirectory, "select directory", "", "/usr", true},
        {"gwl.showSaveFileDlg('/var')", Outcome::Confirmed, "/var/out.txt", "/var/out.txt", DialogKind::SaveFile,
         "Save File", "", "/var", true},
        {"gwl.showSaveFileDlg('/var')", Outcome::Declined, "", "", DialogKind::SaveFile, "Save File", "", "/var", true},
    };
    rig.open();
    rig.screen.pump().advance(100ms);
    const com::NativeWindowHandle owner = editorHandle();
    // With a handle of 0, owned and unowned rows would expect the same value and the owner check
    // would tell nothing.
    ASSERT_NE(owner, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        dialogs->give(c.outcome, c.answer);
        // The inner parentheses cut the call to exactly one value. A function that returns
        // nothing, as messageBox may, then gives nil and so "nil", whereas tostring without an
        // argument would raise an error.
        run(std::string("result = tostring((") + c.call + "))");
        EXPECT_EQ(valueOf("result"), c.result);
        const auto shown = dialogs->takeShown();
        // Fatal, because the checks below index the first request.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, c.kind);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].initialFolder, c.folder);
        EXPECT_EQ(shown[0].owner, c.owned ? owner : 0u) << "the boxes are owned by no window, the rest by the editor's";
    }
    EXPECT_EQ(ctrl->getLastCallName(), "showSaveFileDlg");
}

TEST_F(WindowScripts, AMissingOrWrongArgumentIsAMismatchAndShowsNothing) {
    rig.open();
    rig.screen.pump().advance(100ms);
    // pcall returns false and the error message; the status is dropped into _ and the message kept
    // in a global for each case.
    run("_, one = pcall(gwl.showInputTextDlg, 'only one')\n"
        "_, table = pcall(gwl.messageBox, {})\n"
        "_, none = pcall(gwl.showSaveFileDlg)");
    EXPECT_EQ(valueOf("one"), "function arguments mismatch");
    EXPECT_EQ(valueOf("table"), "function arguments mismatch");
    EXPECT_EQ(valueOf("none"), "function arguments mismatch");
    EXPECT_TRUE(dialogs->takeShown().empty());
}

TEST_F(WindowScripts, WhileTheEditorIsClosedNothingShowsAndTheScriptGoesOn) {
    auto control = std::make_shared<WindowCallRecorder>();
    gwl::gui::GwlControl::install(control);
    // Joins nine results with commas, one field per function. The second statement is reached only
    // if none of the calls raised an error.
    const std::string script =
        "results = table.concat({tostring((gwl.showInputTextDlg('t', 'x'))), tostring((gwl.messageBox('m'))),\n"
        "  tostring((gwl.showYesNoDlg('q'))), tostring((gwl.showSelectFileDlg('/'))),\n"
        "  tostring((gwl.showSelectDirectory('/'))), tostring((gwl.showSaveFileDlg('/'))),\n"
        "  tostring((gwl.openSceneBrowser('A/B'))), tostring((gwl.openSetup())), tostring((gwl.openAbout()))}, ',')\n"
        "after = 'went on'";
    // Read by position: empty text for the input dialog, nil for the message box, false for the
    // question, three empty texts for the file dialogs, then nil for each of the three windows.
    const std::string defaults = ",nil,false,,,,nil,nil,nil";
    run(script);  // before the host first opened the editor
    EXPECT_EQ(valueOf("results"), defaults);
    EXPECT_EQ(valueOf("after"), "went on");
    gwl::gui::GwlControl::install(nullptr);  // the editor makes its view through the real one
    rig.open();
    rig.screen.pump().advance(100ms);
    rig.close();
    gwl::gui::GwlControl::install(control);
    // Clearing the global first matters: the value left by the first run would otherwise satisfy
    // the check even if this run stopped early.
    run("after = nil\n" + script);  // after the host closed it
    EXPECT_EQ(valueOf("results"), defaults);
    EXPECT_EQ(valueOf("after"), "went on");
    EXPECT_TRUE(control->calls.empty()) << "no window was asked for";
    for (const auto& shown : dialogs->takeShown()) ADD_FAILURE() << "shown: " << shown.title << "|" << shown.text;
    EXPECT_EQ(ctrl->getLastCallName(), "openAbout") << "each call is logged all the same";
    gwl::gui::GwlControl::install(nullptr);
}

TEST_F(WindowScripts, AnotherThreadGetsTheMainThreadErrorAndRunOnUIThreadShowsTheBox) {
    rig.open();
    rig.screen.pump().advance(100ms);
    // The only answer queued. Had a refused call below reached a dialog, it would have used this
    // up, and the handed-over question would get Declined and return false.
    dialogs->give(DialogAnswer::Outcome::Confirmed);
    std::thread timer([this] {
        run("ok, message = pcall(gwl.showYesNoDlg, 'from a timer')\n"
            "okBox, boxMessage = pcall(gwl.messageBox, 'from a timer')\n"
            "gwl.runOnUIThread('answer = gwl.showYesNoDlg(\"handed over\")')");
    });
    // Joined before any result is read. The screen has not been pumped since, so the handed-over
    // script is still waiting when the next checks run.
    timer.join();
    EXPECT_EQ(valueOf("ok"), "false");
    EXPECT_EQ(valueOf("message"), gwl::scripts::api::mainThreadText);
    EXPECT_EQ(valueOf("boxMessage"), gwl::scripts::api::mainThreadText);
    EXPECT_TRUE(dialogs->takeShown().empty()) << "nothing is shown off the window's thread";
    // Pumping on the test's thread is what runs the handed-over text, which leaves its result in
    // the global answer.
    rig.screen.pump().advance(20ms);
    EXPECT_EQ(valueOf("answer"), "true");
    const auto shown = dialogs->takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "handed over");
}

TEST_F(WindowScripts, TheWindowFunctionsReachTheCircuitControllerWithTheView) {
    rig.open();
    rig.screen.pump().advance(100ms);
    auto control = std::make_shared<WindowCallRecorder>();
    gwl::gui::GwlControl::install(control);  // once the editor is open: it makes its view through the real one
    // Only the last call is wrapped in pcall, since the recorder throws there; an error in either
    // of the first two would end the script before the about window is asked for.
    run("gwl.openSceneBrowser('A/B')\ngwl.openSetup()\nok, message = pcall(gwl.openAbout)");
    gwl::gui::GwlControl::install(nullptr);
    EXPECT_EQ(control->calls, (std::vector<std::string>{"scene A/B", "setup", "about"}));
    for (const auto& view : control->views) EXPECT_EQ(view, rig.editor().getCurrentView());
    EXPECT_EQ(valueOf("message"), "no about today") << "a failure of the controller is the script's Lua error";
}

TEST_F(WindowScripts, TheSceneBrowserSelectsThePathAndItsSelectionIsSharedByEveryInstance) {
    // The selection outlives a test, so it is cleared here and again at the end to keep the tests
    // independent of their order.
    gwl::gui::controllerWindows::setLastSceneBrowserSelection("");
    // Runs before the editor is first opened: unlike the dialog and window functions, this one
    // needs no open editor.
    run("before = gwl.getLastSceneBrowserSelection()");
    EXPECT_EQ(valueOf("before"), "");
    rig.open();
    rig.screen.pump().advance(100ms);
    run("gwl.openSceneBrowser('Main Scene/Parameter/Add Parameter')");
    rig.screen.pump().advance(150ms);  // the path is selected 100 ms after opening
    rig.close();                       // the browser closes with the editor's view and remembers
    rig.screen.pump().advance(100ms);
    run("after = gwl.getLastSceneBrowserSelection()");
    EXPECT_EQ(valueOf("after"), "Main Scene/Parameter/Add Parameter");

    // Another instance of the process sees the same text, also from a thread that is not the GUI's.
    gwl::scripts::testkit::ScriptedInstance other;
    std::thread reader([&] { other.run("seen = gwl.getLastSceneBrowserSelection()"); });
    // Joining first makes the result complete before it is read and ends the thread's use of the
    // local instance it captured by reference.
    reader.join();
    EXPECT_EQ(other.global("seen"), "Main Scene/Parameter/Add Parameter");
    gwl::gui::controllerWindows::setLastSceneBrowserSelection("");
}

}  // namespace
