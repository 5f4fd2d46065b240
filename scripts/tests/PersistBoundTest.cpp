// ctest-label: subsystem-24
// The bound of an instance's persistent pairs: editor scripts and Lua plug-ins share it, a call
// that would pass it fails with a clear Lua error and stores nothing of its values, and the pairs
// keep to it across a save and a load.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "processing/GridwellPlug.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"

namespace persistBoundTest {

using gwl::scripts::PluginScriptCtrl;
using gwl::scripts::testkit::ScriptedInstance;

constexpr std::size_t MiB = std::size_t{1024} * 1024;

/// "" when the Lua text runs, else its message.
std::string failureOf(ScriptedInstance& instance, const std::string& text) {
    try {
        instance.run(text);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string failureOf(gwl::processing::LuaImpl& impl, const std::string& text) {
    try {
        impl.execute(text);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::size_t storedBytes(PluginScriptCtrl& ctrl) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : ctrl.getPersistPairs()) bytes += key.size() + value.size();
    return bytes;
}

std::string megabytes(const std::string& name, std::size_t count, char fill) {
    return name + " = string.rep('" + std::string(1, fill) + "', " + std::to_string(count * MiB) + ")\n";
}

TEST(PersistBound, EditorScriptsAndLuaPluginsShareOneBound) {
    ScriptedInstance instance;
    auto ctrl = instance.ctrl();
    auto impl = instance.luaPlugin("gpConfig = { type = 'gwl_lua_plugin', name = 'bound' }\n");

    // One call past the bound, from either kind of script.
    const std::string tooMuch = megabytes("a", 9, 'a') + "gwl.setPersistData('big', {a, a})";
    EXPECT_NE(failureOf(instance, tooMuch).find(PluginScriptCtrl::persistBoundText), std::string::npos);
    EXPECT_NE(failureOf(*impl, tooMuch).find(PluginScriptCtrl::persistBoundText), std::string::npos);
    EXPECT_TRUE(ctrl->getPersistValues("big").empty());

    // 10 MiB from the editor, then 10 MiB from the plug-in: the second passes the shared bound.
    EXPECT_EQ(failureOf(instance, megabytes("e", 10, 'e') + "gwl.setPersistData('editor', {e})"), "");
    const std::string fromPlugin = megabytes("p", 10, 'p') + "gwl.setPersistData('plugin', {p})";
    EXPECT_NE(failureOf(*impl, fromPlugin).find(PluginScriptCtrl::persistBoundText), std::string::npos);
    EXPECT_TRUE(ctrl->getPersistValues("plugin").empty());
    // Replacing a key's values counts what they replace: the editor's key may take 15 MiB.
    EXPECT_EQ(failureOf(instance, megabytes("e", 15, 'f') + "gwl.setPersistData('editor', {e})"), "");
    EXPECT_LE(storedBytes(*ctrl), PluginScriptCtrl::maxPersistBytes);
    // The scripts go on: a small value still fits, and the error was a Lua error they can catch.
    EXPECT_EQ(failureOf(*impl, "gwl.setPersistData('small', {'x'})"), "");
    EXPECT_EQ(failureOf(instance, megabytes("a", 2, 'a') +
                                      "local ok, message = pcall(gwl.setPersistData, 'more', {a})\n"
                                      "assert(not ok and message:find('16 MiB', 1, true), tostring(message))"),
              "");
    impl->close();
}

TEST(PersistBound, TheBoundHoldsAcrossASaveAndALoad) {
    ScriptedInstance first;
    ASSERT_EQ(failureOf(first, megabytes("v", 15, 'v') + "gwl.setPersistData('kept', {v, 'two'})"), "");
    const std::vector<char> chunk = first.host.getChunk();
    ASSERT_FALSE(chunk.empty());

    ScriptedInstance second;
    second.host.setChunk(chunk);
    auto ctrl = second.ctrl();
    const auto values = ctrl->getPersistValues("kept");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].size(), 15 * MiB);
    EXPECT_EQ(values[1], "two");
    // What the load brought counts: another 2 MiB pass the bound.
    EXPECT_NE(failureOf(second, megabytes("w", 2, 'w') + "gwl.setPersistData('other', {w})")
                  .find(PluginScriptCtrl::persistBoundText),
              std::string::npos);

    // Pairs beyond the bound that reach the controller otherwise are not taken.
    PluginScriptCtrl::Pairs pairs;
    for (int i = 0; i < 20; ++i) pairs.emplace_back("k" + std::to_string(i), std::string(MiB, 'x'));
    ctrl->setPersistPairs(pairs);
    EXPECT_LE(storedBytes(*ctrl), PluginScriptCtrl::maxPersistBytes);
    EXPECT_EQ(ctrl->getPersistValues("k0").size(), 1u);
}

}  // namespace persistBoundTest
