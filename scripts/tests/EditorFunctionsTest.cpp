// ctest-label: subsystem-24
// The script functions that pause, open and close the plug-in object and the editor, make timers
// and open web pages (the persistent texts are ScriptApiTest's), on an instance's own controller (the full set where
// the function is in it only).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "processing/GridwellPlug.h"
#include "scripts/EditorFunctions.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/components/Window.h"

namespace editorFunctionsTest {

using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::testkit::globalText;
using gwl::scripts::testkit::ScriptedInstance;
using namespace std::chrono_literals;
namespace api = gwl::scripts::api;
using Clock = std::chrono::steady_clock;

// Reads under the controller's lock, because a timer's tick can run Lua in the same state on
// another thread. The text is returned as a string of its own, so it stays valid after the lock is
// released.
std::string globalOf(const std::shared_ptr<PluginScriptCtrl>& ctrl, const std::string& name) {
    const auto lock = ctrl->getLock();
    return globalText(ctrl->getLuaState().get(), name);
}

/// A controller with the full set for the rig's instance.
std::shared_ptr<PluginScriptCtrl> fullController(gwl::processing::GridwellPlug& plug) {
    // A controller separate from the one the instance has itself. It gets the plug by plain
    // pointer, so the tests declare the rig or instance first and it is destroyed last.
    auto ctrl = std::make_shared<PluginScriptCtrl>(false);
    ctrl->init(&plug);
    return ctrl;
}

/// Dialogs that record every request and answer Yes (or No).
struct AnsweringDialogs : com::IDialogs {
    // Declining is the default; the URL test switches this halfway to see both outcomes.
    bool yes = false;
    std::vector<com::DialogRequest> shown;
    com::DialogAnswer show(const com::DialogRequest& request) override {
        // Recorded before the answer is made, so declined requests count as shown too.
        shown.push_back(request);
        com::DialogAnswer answer;
        answer.outcome = yes ? com::DialogAnswer::Outcome::Confirmed : com::DialogAnswer::Outcome::Declined;
        return answer;
    }
};

/// Records the addresses opened, for as long as it lives.
struct RecordedOpener {
    // Shared with the installed opener, so the list stays valid for as long as either of them
    // holds it.
    std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();
    RecordedOpener() {
        // A local copy of the pointer is captured, because capturing the member would capture this
        // and tie the opener to the object's lifetime.
        auto list = opened;
        api::setDocumentOpener([list](const std::string& address) {
            list->push_back(address);
            // Reports success without opening anything, so the tests start no browser.
            return true;
        });
    }
    // Uninstalls the recorder, so that later tests do not write into this one's list.
    ~RecordedOpener() { api::setDocumentOpener(nullptr); }
    // A copy's destructor would uninstall the opener while the original was still recording.
    RecordedOpener(const RecordedOpener&) = delete;
    RecordedOpener& operator=(const RecordedOpener&) = delete;
};

// The lower bound proves the pause, while the upper one leaves room for a busy machine. Zero and a
// negative time must both return without a noticeable wait.
TEST(EditorFunctions, WaitPausesForItsMillisecondsAndRefusesAWord) {
    ScriptedInstance instance;
    const struct {
        const char* text;
        std::chrono::milliseconds least, most;
    } cases[] = {{"gwl.wait(0)", 0ms, 150ms}, {"gwl.wait(-5)", 0ms, 150ms}, {"gwl.wait(250)", 250ms, 2000ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto began = Clock::now();
        instance.run(c.text);
        const auto took = Clock::now() - began;
        EXPECT_GE(took, c.least);
        EXPECT_LE(took, c.most);
    }
    // ok and message are written without "local" so that they become globals, which
    // instance.global can read after the script has ended.
    instance.run("ok, message = pcall(gwl.wait, 'x')");
    EXPECT_EQ(instance.global("message"), "function arguments mismatch");
    EXPECT_EQ(instance.ctrl()->getLastCallName(), "wait");
}

TEST(EditorFunctions, OpenAndClosePluginDriveThePlugInObjectAndSettle) {
    ScriptedInstance instance;
    const auto ctrl = fullController(instance.plug());
    ASSERT_TRUE(instance.plug().isOpened());
    auto began = Clock::now();
    ctrl->executeString("gwl.openPlugin()");  // open already: only the pause
    // The settling pause is taken even when there is nothing to open, so a second openPlugin still
    // costs at least 700 ms.
    EXPECT_GE(Clock::now() - began, 700ms);
    EXPECT_TRUE(instance.plug().isOpened());
    ctrl->executeString("gwl.closePlugin()");
    // Checked straight after the script returns: closePlugin has finished its work by then, and no
    // polling is needed.
    EXPECT_FALSE(instance.plug().isOpened());
    ctrl->executeString("gwl.openPlugin()");
    EXPECT_TRUE(instance.plug().isOpened());
    EXPECT_EQ(ctrl->getLastCallName(), "openPlugin");
}

TEST(EditorFunctions, CloseEditorWithoutOpenEditorClosesAndDoesNotWait) {
    EditorRig rig;
    const auto ctrl = fullController(rig.host.plug());
    rig.open();
    ASSERT_TRUE(rig.editor().isOpen());
    const auto began = Clock::now();
    ctrl->executeString("gwl.closeEditor()");
    // The limit lies below the 700 ms that openPlugin takes at least, so a settling pause of that
    // length here would fail the test.
    EXPECT_LT(Clock::now() - began, 500ms);
    EXPECT_FALSE(rig.editor().isOpen());
}

TEST(EditorFunctions, OpenEditorOpensTheStandAloneWindowWithinTheBound) {
    EditorRig rig;
    const auto ctrl = fullController(rig.host.plug());
    ASSERT_FALSE(rig.editor().isOpen());
    // A script on a thread of its own; this thread is the GUI thread and runs the opening.
    auto script =
        std::async(std::launch::async, [ctrl] { ctrl->executeString("gwl.openEditor() opened = gwl.isEditorOpen()"); });
    // wait_for(0ms) only asks whether the script has ended, so this thread keeps handling GUI work
    // between checks. The 12 s limit turns a script that never returns into a failed check.
    EXPECT_TRUE(rig.screen.pumpUntil([&] { return script.wait_for(0ms) == std::future_status::ready; }, 12s, 10ms));
    // Throws again here whatever the script threw on its thread, so a Lua failure is not lost.
    script.get();
    EXPECT_EQ(globalOf(ctrl, "opened"), "true");
    ASSERT_TRUE(rig.editor().getStandaloneWindow());
    EXPECT_TRUE(rig.editor().getStandaloneWindow()->isVisible());
    ctrl->executeString("gwl.closeEditor()");
    EXPECT_FALSE(rig.editor().isOpen());
}

TEST(EditorFunctions, AddTimerTakesAFunctionsNameOrAText) {
    ScriptedInstance instance;
    // The first argument is either the name of a global function, here tick, or a piece of Lua
    // text to run. The last one is the number of ticks, so calls should end at 3 and texts at 2.
    instance.run(R"lua(
        calls, texts = 0, 0
        function tick() calls = calls + 1 end
        byName = gwl.addTimer("tick", 10, 3)
        byText = gwl.addTimer("texts = texts + 1", 10, 2)
        kind = tostring(byName)
        byName:start() byText:start()
    )lua");
    EXPECT_EQ(instance.global("kind"), "lua_timer");
    // The ticks arrive on another thread, so the counts are polled. The loop ends as soon as both
    // are reached, and the deadline only bounds a failing run.
    const auto deadline = Clock::now() + 3s;
    while ((instance.global("calls") != "3" || instance.global("texts") != "2") && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(instance.global("calls"), "3");
    EXPECT_EQ(instance.global("texts"), "2");
    instance.run("ok, message = pcall(gwl.addTimer, 'tick', 'x', 1)");
    EXPECT_EQ(instance.global("message"), "function arguments mismatch");
}

TEST(EditorFunctions, OpenUrlAsksForAddressesOutsideTheOfficialSite) {
    EXPECT_TRUE(api::isOfficialAddress("http://www.gridwell.example.org/"));
    EXPECT_TRUE(api::isOfficialAddress("http://docs.gridwell.example.org/manual/scripts.html"));
    // The part before the first dot may be empty, but the dot itself is required.
    EXPECT_TRUE(api::isOfficialAddress("http://.gridwell.example.org/"));
    // Each address misses the rule in one respect: https, no dot before the site name, no slash
    // after the host, another character in place of a dot, a host that goes on after the site
    // name, and a hyphen in the leading part.
    for (const char* other : {"https://www.gridwell.example.org/", "http://gridwell.example.org/",
                              "http://www.gridwell.example.org", "http://www.gridwellxexample.org/",
                              "http://www.gridwell.example.org.evil.example/", "http://a-b.gridwell.example.org/"})
        EXPECT_FALSE(api::isOfficialAddress(other)) << other;

    EditorRig rig;
    const auto ctrl = fullController(rig.host.plug());
    auto dialogs = std::make_shared<AnsweringDialogs>();
    // Installed for the whole process, not for this rig, which is why the test sets it back to
    // null at its end.
    com::setDialogs(dialogs);
    RecordedOpener opener;
    ctrl->executeString("gwl.openUrl('http://www.gridwell.example.org/')");  // closed: nothing
    EXPECT_TRUE(opener.opened->empty());
    rig.open();
    ctrl->executeString("gwl.openUrl('http://www.gridwell.example.org/news')");
    EXPECT_TRUE(dialogs->shown.empty());
    // The https form is not official, so it leads to a question. The dialogs still decline at this
    // point, and the address must not reach the opener.
    ctrl->executeString("gwl.openUrl('https://www.gridwell.example.org/news')");
    // An ASSERT, because the next lines read element 0 and must not run on an empty list.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "Gridwell");
    EXPECT_EQ(dialogs->shown[0].kind, com::DialogKind::Question);
    EXPECT_EQ(dialogs->shown[0].text,
              "You are going to visit the url 'https://www.gridwell.example.org/news'. Which is not an official "
              "Gridwell site. Do you want to proceed?");
    dialogs->yes = true;
    ctrl->executeString("gwl.openUrl('http://example.net/')");
    EXPECT_EQ(dialogs->shown.size(), 2u);
    // Holds the official address, opened without a question, and the confirmed one. The declined
    // https address is absent.
    EXPECT_EQ(*opener.opened,
              (std::vector<std::string>{"http://www.gridwell.example.org/news", "http://example.net/"}));
    // The dialogs would now answer yes, so it is the call itself that refuses a text like a
    // command-line option, and the opener's list stays at two.
    ctrl->executeString("ok, message = pcall(gwl.openUrl, '--help')");
    EXPECT_EQ(globalOf(ctrl, "ok"), "false");
    EXPECT_EQ(opener.opened->size(), 2u);

    // A timer's tick runs on the timer service thread.
    ctrl->executeString(R"lua(
        t = gwl.addTimer("tickOk, tickMessage = pcall(gwl.openUrl, 'http://www.gridwell.example.org/')", 10, 1)
        t:start()
    )lua");
    // tickOk reads "nil" until the tick has run its pcall, which makes it the sign to stop
    // waiting. The 3 s limit applies only if the timer never fires.
    const auto deadline = Clock::now() + 3s;
    while (globalOf(ctrl, "tickOk") == "nil" && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(globalOf(ctrl, "tickMessage"),
              "this function need to be called from main thread. Use runOnUIThread for this purpose.");
    EXPECT_EQ(opener.opened->size(), 2u);
    rig.close();
    com::setDialogs(nullptr);
}

}  // namespace editorFunctionsTest
