// ctest-label: subsystem-24
// Closing an instance while its scripts work: the timers stop before the plug-in object goes, a
// timer that saves the state every few milliseconds never reaches a gone plug-in object, effClose
// returns within 2 s even while a tick is stuck, and a stuck tick of one instance holds neither
// another instance's timers nor its close. Run under ASan and ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"

namespace scriptCloseTest {

using namespace std::chrono_literals;
using gwl::scripts::testkit::ScriptedInstance;
using Clock = std::chrono::steady_clock;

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

}  // namespace scriptCloseTest
