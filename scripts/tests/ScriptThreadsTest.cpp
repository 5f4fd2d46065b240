// ctest-label: subsystem-24
// The controller's shared parts under several threads at once (run under ThreadSanitizer too):
// the persistent pairs from the GUI thread's scripts, a timer-like thread's saves and a Lua
// plug-in's script on an audio-like thread; registrations, look-ups and closing states at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "processing/GridwellPlug.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/ScriptApi.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

using gwl::scripts::testkit::ScriptedInstance;

// Each thread makes its 60 rounds without waiting for the others; only the end state is compared,
// so the result does not depend on how the rounds interleave.
TEST(ScriptThreads, PairsFromTheGuiATimerAndALuaPluginAtOnce) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    auto impl = instance.luaPlugin("gpConfig = { type = 'gwl_lua_plugin', name = 'threads' }\n");

    constexpr int rounds = 60;
    std::atomic<int> saves{0};
    std::thread timer([&] {
        for (int i = 0; i < rounds; ++i) {
            std::ostringstream state;
            instance.plug().saveState(state);
            // Only a save that wrote something counts, so the later comparison with rounds fails
            // if even one came out empty.
            if (!state.str().empty()) ++saves;
            // The result is dropped: the call is here to read the pairs while the two scripts
            // write them.
            ctrl->getPersistPairs();
        }
    });
    std::thread audio([&] {
        for (int i = 0; i < rounds; ++i)
            impl->execute("gwl.setPersistData('audio', {'" + std::to_string(i) +
                          "'})\n"
                          "last = gwl.getPersistData('gui')[1]");
    });
    for (int i = 0; i < rounds; ++i)
        instance.run("gwl.setPersistData('gui', {'" + std::to_string(i) +
                     "', 'x'})\n"
                     "seen = gwl.getPersistData('audio')[1]");
    // Both threads use locals of this test by reference and must end before those go; joining also
    // makes every write visible to the checks below.
    timer.join();
    audio.join();
    EXPECT_EQ(saves.load(), rounds);
    // Each key has a single writer, so its last round decides the value: with 60 rounds, i ends at
    // 59 and gui holds 59 and x.
    EXPECT_EQ(ctrl->getPersistValues("gui"), (std::vector<std::string>{std::to_string(rounds - 1), "x"}));
    EXPECT_EQ(ctrl->getPersistValues("audio"), std::vector<std::string>{std::to_string(rounds - 1)});
    // Closed only after the join, since the audio thread runs its scripts on this plug-in.
    impl->close();
}

// One thread keeps building and closing Lua states of its own while this one calls functions in
// the instance's state.
TEST(ScriptThreads, RegistrationsLookupsAndClosingStatesAtOnce) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    std::atomic<bool> stop{false};
    std::atomic<int> registered{0};
    std::thread registering([&] {
        while (!stop.load()) {
            gwl::scripts::PluginScriptCtrl other(true);
            auto state = gwl::scripts::createLuaState(true);
            other.registerApi(gwl::scripts::LuaCallContext{state, nullptr, nullptr, state}, true, false);
            // Empties the stack, so the script starts from index 0 whatever the registration left
            // there.
            lua_settop(state.get(), 0);
            if (luaL_dostring(state.get(), "v = gwl.getVersionString()") == LUA_OK) ++registered;
            // The state closes here and takes its functions with it.
        }
    });
    for (int i = 0; i < 200; ++i) instance.run("v = gwl.getVersionString() .. gwl.getBuildHash()");
    while (registered.load() < 20) std::this_thread::yield();
    // Set only after 20 passes have succeeded, so a slow start of the thread cannot leave the
    // registrations untested. The flag is read at the top of the loop, so a pass under way still
    // finishes.
    stop = true;
    registering.join();
    // Globals belong to one Lua state, so the v set in the other thread's states cannot replace
    // this one.
    EXPECT_EQ(instance.global("v"), std::string("1.0.54") + gwl::scripts::api::buildText());
    EXPECT_EQ(ctrl->getLastCallName(), "getVersionString");
}

}  // namespace
