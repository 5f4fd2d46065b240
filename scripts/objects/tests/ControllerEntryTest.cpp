// ctest-label: subsystem-25
// A script controller's state is entered under the controller's own script lock: what a script
// object sets off later (a menu action, a listener) and the controller's runs never hold two
// different locks of one state.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "scripts/PluginScriptCtrl.h"
#include "scripts/objects/ScriptObjects.h"
#include "scripts/objects/ScriptStateEntry.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/lua/LuaState.h"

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

// A closed state loses its entry, whoever closes it: the entry's lock provider (and what it holds)
// is released with the state, not when a later state happens to take the same address.
TEST(ControllerEntry, AClosedStateLosesItsEntry) {
    struct Case {
        const char* name;
        std::shared_ptr<lua_State> (*make)();
        bool throughTheApi;  // bound where the script functions are registered, as a Lua plug-in's
    };
    const Case cases[] = {
        {"a state of the script controller's making", [] { return createLuaState(true); }, false},
        {"a Lua plug-in's state, closed by the binding layer",
         [] { return tarsel::lua::newLuaState(tarsel::lua::defaultMemoryLimit, tarsel::lua::Watchdog::off); }, true},
    };
    PluginScriptCtrl ctrl(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<lua_State> state = c.make();
        const auto token = std::make_shared<int>(0);
        {
            const LuaCallContext context{state, [token] { return std::shared_ptr<void>(token); }, nullptr, state};
            if (c.throughTheApi) ctrl.registerApi(context, true, false);
            prepareScriptObjects(context);
        }
        ASSERT_TRUE(ScriptStateEntry::of(state.get()).isBound());
        ASSERT_GT(token.use_count(), 1) << "the entry keeps its lock provider";
        state.reset();
        EXPECT_EQ(token.use_count(), 1) << "the closed state's entry still holds its lock provider";
    }
}

}  // namespace controllerEntryTest
}  // namespace gwl::scripts::objects
