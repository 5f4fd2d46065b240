// ctest-label: subsystem-25
// A script controller's state is entered under the controller's own script lock: what a script
// object sets off later (a menu action, a listener) and the controller's runs never hold two
// different locks of one state.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "scripts/PluginScriptCtrl.h"
#include "scripts/objects/ScriptStateEntry.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace gwl::scripts::objects {
namespace controllerEntryTest {

/// Whether another thread gets the controller's script lock now.
bool otherThreadGetsTheLock(const std::shared_ptr<PluginScriptCtrl>& ctrl) {
    bool got = false;
    std::thread other([&] {
        try {
            got = static_cast<bool>(ctrl->getLock());
        } catch (const std::exception&) {
        }
    });
    other.join();
    return got;
}

TEST(ControllerEntry, TheControllersStateIsEnteredUnderItsScriptLock) {
    testkit::ScriptedInstance instance;
    const auto ctrl = instance.ctrl();
    lua_State* L = ctrl->getLuaState().get();
    ASSERT_TRUE(L);
    const ScriptStateEntry entry = ScriptStateEntry::of(L);
    EXPECT_TRUE(entry.isBound());
    tarsel::com::testing::ShortLockTimeouts shortly(std::chrono::milliseconds(30));
    {
        const ScriptStateEntry::Held held = entry.enter();
        ASSERT_TRUE(held);
        EXPECT_FALSE(otherThreadGetsTheLock(ctrl)) << "entering the state holds the controller's lock";
    }
    EXPECT_TRUE(otherThreadGetsTheLock(ctrl));
}

}  // namespace controllerEntryTest
}  // namespace gwl::scripts::objects
