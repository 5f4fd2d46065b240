// ctest-label: subsystem-24
// Closing an instance while its scripts work: the timers stop before the plug-in object goes, a
// timer that saves the state every few milliseconds never reaches a gone plug-in object, effClose
// returns within 2 s even while a tick is stuck, a stuck tick of one instance holds neither
// another instance's timers nor its close, a script that never ends is stopped by the close, and
// a start-up script that reloads the state for ever closes cleanly, and a start-up script is
// stopped by the host's close at once and shows no failure box. Run under ASan and
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"

namespace scriptCloseTest {

using namespace std::chrono_literals;
using gwl::scripts::testkit::ScriptedInstance;
using Clock = std::chrono::steady_clock;
using gwl::gui::testkit::EditorRig;

constexpr auto closeLimit = 2s;

/// Waits up to `timeout` for `done`.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int number(ScriptedInstance& instance, const std::string& name) {
    try {
        return std::stoi(instance.global(name));
    } catch (...) {
        return -1;
    }
}

/// How long the instance's effClose takes.
Clock::duration closeTime(std::unique_ptr<ScriptedInstance>& instance) {
    const auto started = Clock::now();
    instance.reset();
    return Clock::now() - started;
}

TEST(ScriptClose, ATimerThatSavesTheStateNeverReachesAGonePlugin) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto instance = std::make_unique<ScriptedInstance>();
        instance->run(
            "saves = 0\n"
            "function save() local text = gwl.serializePlugin() saves = saves + 1 end\n"
            "t = gwl.addTimer('save', 7, -1) t:start()");
        ASSERT_TRUE(eventually([&] { return number(*instance, "saves") >= 3; }));
        const std::weak_ptr<gwl::scripts::PluginScriptCtrl> ctrl = instance->ctrl();
        EXPECT_LT(closeTime(instance), closeLimit);
        EXPECT_TRUE(ctrl.expired()) << "the controller goes with its instance";
    }
}

TEST(ScriptClose, AStuckTickHoldsNeitherTheCloseNorAnotherInstance) {
    auto stuck = std::make_unique<ScriptedInstance>();
    ScriptedInstance other;
    stuck->run(
        "entered = 0\n"
        "function hang() entered = entered + 1 gwl.wait(4000) gwl.serializePlugin() end\n"
        "t = gwl.addTimer('hang', 5, 1) t:start()");
    other.run("ticks = 0 t = gwl.addTimer('ticks = ticks + 1', 5, -1) t:start()");
    const std::shared_ptr<gwl::scripts::PluginScriptCtrl> held = stuck->ctrl();
    // The tick is inside gwl.wait now, holding the stuck instance's script lock.
    ASSERT_TRUE(eventually([&] { return held->getLastCallName() == "wait"; }));
    const int before = number(other, "ticks");
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(number(other, "ticks"), before + 3) << "the other instance's timer ticks on";
    EXPECT_LT(closeTime(stuck), closeLimit);
    EXPECT_TRUE(held->isClosed());
    EXPECT_EQ(held->getPlug(), nullptr);
    // The tick wakes after the close; its save finds no plug-in object and fails as a Lua error.
    const int after = number(other, "ticks");
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(number(other, "ticks"), after + 3);
}

TEST(ScriptClose, AClosedControllerStartsNoTimerAndRunsNoText) {
    ScriptedInstance instance;
    instance.run("count = 0 t = gwl.addTimer('count = count + 1', 5, -1)");
    const auto ctrl = instance.ctrl();
    ctrl->close();
    EXPECT_TRUE(ctrl->getTimerService()->isShutDown());
    EXPECT_THROW(instance.run("t:start()"), std::exception);
    EXPECT_EQ(ctrl->getPlug(), nullptr);
}

/// Runs `body` on a thread of its own (as the GUI thread runs the start-up script); the text of
/// its failure lands in `failure` (read it after the join), and `ended` is set when it ends.
std::thread runAside(const std::shared_ptr<gwl::scripts::PluginScriptCtrl>& ctrl, const std::string& body,
                     std::string& failure, std::atomic<bool>& ended) {
    return std::thread([ctrl, body, &failure, &ended] {
        try {
            ctrl->executeString(body);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        ended = true;
    });
}

bool stoppedByTheClose(const std::string& failure) {
    return failure.find("script stopped: its owner closes") != std::string::npos ||
           failure.find("wait: the plug-in closes") != std::string::npos;
}

// Scripts that never end by themselves, with the scripts' full deadline of 10 s: the close stops
// them at once, whether they run as a timer's tick or on a thread of their own (the GUI thread's
// start-up script), and a second instance whose script never ends either is held by nothing of
// the first.
TEST(ScriptClose, AScriptThatNeverEndsIsStoppedByItsInstancesClose) {
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"an endless loop", "while true do end"},
        {"an endless loop under pcall", "while true do pcall(function() while true do end end) end"},
        {"a long wait", "gwl.wait(40000)"},
        {"backtracking patterns", "while true do string.find(string.rep('a', 40), string.rep('a*', 30) .. 'b') end"},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        {
            SCOPED_TRACE("run on a thread of its own");
            auto first = std::make_unique<ScriptedInstance>();
            auto second = std::make_unique<ScriptedInstance>();
            const auto firstCtrl = first->ctrl();
            const auto secondCtrl = second->ctrl();
            std::string firstFailure, secondFailure;
            std::atomic<bool> firstEnded{false}, secondEnded{false};
            std::thread a = runAside(firstCtrl, "gwl.wait(0) " + body, firstFailure, firstEnded);
            std::thread b = runAside(secondCtrl, "gwl.wait(0) " + body, secondFailure, secondEnded);
            EXPECT_TRUE(eventually([&] { return firstCtrl->getLastCallName() == "wait"; }));
            EXPECT_TRUE(eventually([&] { return secondCtrl->getLastCallName() == "wait"; }));
            const auto started = Clock::now();
            EXPECT_LT(closeTime(first), closeLimit);
            a.join();
            EXPECT_LT(Clock::now() - started, closeLimit) << "the run ended with the close";
            EXPECT_TRUE(stoppedByTheClose(firstFailure)) << firstFailure;
            EXPECT_FALSE(secondEnded.load()) << "the other instance's script runs on";
            EXPECT_FALSE(second->host.getChunk().empty()) << "the other instance saves while its script runs";
            const auto again = Clock::now();
            EXPECT_LT(closeTime(second), closeLimit);
            b.join();
            EXPECT_LT(Clock::now() - again, closeLimit);
            EXPECT_TRUE(stoppedByTheClose(secondFailure)) << secondFailure;
            EXPECT_TRUE(firstEnded.load());
        }
        {
            SCOPED_TRACE("a timer's tick");
            auto instance = std::make_unique<ScriptedInstance>();
            instance->run("function hang() gwl.wait(0) " + body +
                          " end\n"
                          "t = gwl.addTimer('hang', 5, 1) t:start()");
            const std::shared_ptr<gwl::scripts::PluginScriptCtrl> held = instance->ctrl();
            ASSERT_TRUE(eventually([&] { return held->getLastCallName() == "wait"; }));
            EXPECT_LT(closeTime(instance), closeLimit);
            EXPECT_TRUE(held->getTimerService()->shutDown(500ms)) << "the tick ended and its thread was joined";
        }
        {
            SCOPED_TRACE("a Lua plug-in's timer tick");
            auto instance = std::make_unique<ScriptedInstance>();
            const std::shared_ptr<gwl::processing::LuaImpl> plugin = instance->luaPlugin(
                "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
                "function hang() gwl.wait(0) " +
                body +
                " end\n"
                "t = gwl.addTimer('hang', 5, 1) t:start()\n");
            ASSERT_TRUE(plugin);
            const std::shared_ptr<gwl::scripts::PluginScriptCtrl> held = instance->ctrl();
            ASSERT_TRUE(eventually([&] { return held->getLastCallName() == "wait"; }));
            EXPECT_LT(closeTime(instance), closeLimit);
            EXPECT_TRUE(held->getTimerService()->shutDown(500ms)) << "the tick ended and its thread was joined";
            const auto lines = plugin->getLogLines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("[ERROR]") != std::string::npos && stoppedByTheClose(line);
            })) << (lines.empty() ? std::string("no log") : lines.back());
        }
    }
}

// A start-up script that loads the state again: each load gives the editor a new view, which runs
// the start-up script again, and so on without end. Closing the instance in the middle of it
// reaches nothing that is gone (run under ASan).
TEST(ScriptClose, AStartUpScriptThatReloadsTheStateForEverClosesCleanly) {
    auto rig = std::make_unique<EditorRig>();
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<gwl::scripts::PluginScriptCtrl>(rig->host.plug().getScriptCtrl());
    ASSERT_TRUE(ctrl);
    rig->editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    rig->writeStartupScript(
        "runs = (runs or 0) + 1\n"
        "if runs == 1 then gwl.view:add('internal.Volume') end\n"
        "gwl.deserializePlugin(gwl.serializePlugin())\n");
    rig->open();
    for (int turn = 0; turn < 8; ++turn) rig->screen.pump().advance(100ms);
    const std::string runs = [&] {
        const auto lock = ctrl->getLock();
        return gwl::scripts::testkit::globalText(ctrl->getLuaState().get(), "runs");
    }();
    EXPECT_GE(std::atoi(runs.c_str()), 3) << "each load ran the start-up script again";
    EXPECT_EQ(rig->dialogTexts(), std::vector<std::string>{});
    EXPECT_FALSE(rig->host.getChunk().empty());
    const std::weak_ptr<gwl::scripts::PluginScriptCtrl> gone = ctrl;
    ctrl.reset();
    const auto started = Clock::now();
    rig.reset();
    EXPECT_LT(Clock::now() - started, closeLimit);
    EXPECT_TRUE(gone.expired());
}

// A start-up script that the host's close stops while it runs on the GUI thread: effClose marks
// the instance closed on the host's thread at once, and the run stops then, not at its deadline
// (the instance's end waits for the GUI thread, which the run holds). The stop is no failure the
// musician must acknowledge, so no box is shown; the same script stopped by its deadline while the
// instance stays open shows its failure once. (A script that closes the plug-in object itself,
// with gwl.closePlugin, is not stopped for it: EditorFunctionsTest.)
TEST(ScriptClose, AStartUpScriptStoppedByTheHostsCloseEndsAtOnceWithoutAFailureBox) {
    struct Case {
        const char* name;
        std::string script;
        bool hostCloses;
        std::chrono::milliseconds budget;
    };
    const std::vector<Case> cases = {
        {"the host closes the instance", "gwl.wait(0) while true do end", true, 8000ms},
        {"the instance stays open", "gwl.wait(0) while true do end", false, 1000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gwl::scripts::PluginScriptCtrl::setRunBudget(c.budget);
        auto rig = std::make_unique<EditorRig>();
        gwl::scripts::testkit::installFactory();
        auto ctrl = std::dynamic_pointer_cast<gwl::scripts::PluginScriptCtrl>(rig->host.plug().getScriptCtrl());
        ASSERT_TRUE(ctrl);
        rig->editor().setScriptCtrlSource(
            [ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
        rig->writeStartupScript(c.script + "\n");
        // The host's thread marks the instance closed, as effClose does before the instance's end.
        std::thread host([&] {
            if (!c.hostCloses) return;
            if (eventually([&] { return ctrl->getLastCallName() == "wait"; })) rig->host.plug().close();
        });
        rig->open();
        const auto started = Clock::now();
        rig->screen.pump().advance(100ms);  // runs the start-up script on this, the GUI thread
        const auto ran = Clock::now() - started;
        host.join();
        gwl::scripts::PluginScriptCtrl::setRunBudget(0ms);
        EXPECT_NE(ctrl->getLastCallName(), "") << "the start-up script ran";
        if (c.hostCloses) {
            EXPECT_LT(ran, 2000ms) << "the host's close stopped the script";
            EXPECT_TRUE(ctrl->isStopping());
            EXPECT_EQ(rig->dialogTexts(), std::vector<std::string>{});
        } else {
            EXPECT_GE(ran, c.budget) << "the script ran to its deadline";
            EXPECT_FALSE(ctrl->isStopping());
            const std::vector<std::string> shown = rig->dialogTexts();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("script stopped: it ran longer than 1000 ms"), std::string::npos) << shown[0];
        }
        ctrl.reset();
        rig.reset();
    }
}

}  // namespace scriptCloseTest
