// The script functions of the table "gwl": their names in the order they are registered, the
// reduced set (the first 24) and the full set (all 31), and the functions themselves. Each takes
// its Lua-side arguments, then the controller and the call context of the state it was called
// from (scripts/ScriptCallBinding.h carries the values across). The functions of windows and
// dialogs are in scripts/WindowFunctions.h; waiting, timers, the plug-in's and the editor's open
// and close and web pages in scripts/EditorFunctions.h.
//
// In a Lua plug-in's audio callbacks only the version functions answer; every other function is
// refused there with "<name>: not available in the audio callback".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <lua5.2/lua.hpp>

#include "scripts/LuaCallContext.h"
#include "scripts/ScriptCallBinding.h"

namespace gwl::scripts {

class PluginScriptCtrl;

namespace api {

/// The version the scripts see, and as one number.
inline constexpr const char* versionText = "1.0.54";
inline constexpr std::int32_t versionNumber = 154;

/// The names in registration order; the reduced set is the first `reducedCount`.
inline constexpr std::size_t reducedCount = 24;
inline constexpr std::size_t fullCount = 31;
extern const char* const names[fullCount];

/// The build text: the source tree's short revision, a colon and the revision again.
std::string buildText();

/// Registers the reduced (`reducedApi`) or the full set, bound to `ctrl` and `context`, into the
/// table on top of L's stack. Lua errors (memory) pass: call it inside a protected call.
void registerFunctions(PluginScriptCtrl* ctrl, const LuaCallContext& context, lua_State* L, bool reducedApi);

// ---- the functions ----
std::string getVersionString(PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::string getBuildHash(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void exec(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context);
void runOnUIThread(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::int32_t getVersionInteger(PluginScriptCtrl* ctrl, const LuaCallContext& context);
bool isEditorOpen(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void setEditorExitOnClose(bool on, PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::int32_t getGraphDelay(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void verbose(bool on, PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::string serializePlugin(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void deserializePlugin(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context);
OwnResult queryDB(const std::string& sql, PluginScriptCtrl* ctrl, const LuaCallContext& context);
/// Reads its key and its table from the stack itself.
void setPersistData(PluginScriptCtrl* ctrl, const LuaCallContext& context);
OwnResult getPersistData(const std::string& key, PluginScriptCtrl* ctrl, const LuaCallContext& context);

/// What runOnUIThread posts: runs the text in the context's state under the context's lock on
/// the GUI thread; every failure is dropped, and nothing runs when the state has gone.
void runDeferredChunk(const std::string& text, const LuaCallContext& context) noexcept;

}  // namespace api
}  // namespace gwl::scripts
