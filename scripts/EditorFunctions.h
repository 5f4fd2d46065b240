// The script functions that pause, open and close the plug-in object and its editor, make timers
// and open web pages: wait, openPlugin, closePlugin, openEditor, closeEditor, addTimer, openUrl.
// Each takes its Lua-side arguments, then the controller and the call context of the calling
// state, and does nothing once that state has gone.
//
// The pauses keep every lock the calling thread holds: a script that waits keeps every other user
// of its state waiting as long. openEditor and closeEditor wait for the editor at most
// `editorWaitMs`, then raise a Lua error; on the GUI thread, which would have to do the opening
// itself, openEditor asks for the window and returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scripts/LuaCallContext.h"
#include "scripts/ScriptCallBinding.h"

namespace gwl::scripts::api {

/// The pause after opening or closing the plug-in object or the editor.
inline constexpr int settlingMs = 700;
/// How long openEditor and closeEditor wait for the editor.
inline constexpr int editorWaitMs = 10'000;

void wait(std::int32_t milliseconds, PluginScriptCtrl* ctrl, const LuaCallContext& context);
void openPlugin(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void closePlugin(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void openEditor(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void closeEditor(PluginScriptCtrl* ctrl, const LuaCallContext& context);
/// A stopped timer that runs `text` (a global function's name calls it) every `intervalMs`,
/// `repetitions` times (negative: until stopped); its object is the result.
OwnResult addTimer(const std::string& text, std::int32_t intervalMs, std::int32_t repetitions, PluginScriptCtrl* ctrl,
                   const LuaCallContext& context);
/// Opens the address in the desktop's browser, asking the user first unless it belongs to the
/// official site. Nothing while the editor is closed; the main-thread error off its thread.
void openUrl(const std::string& address, PluginScriptCtrl* ctrl, const LuaCallContext& context);

/// Whether the whole address belongs to the official site: "http://", a run of letters and digits
/// (may be empty), a dot, the site's domain, a slash and anything.
bool isOfficialAddress(const std::string& address);

/// What opens an address (the desktop's opener by default). Tests put their own in place; an
/// empty one brings the default back. Returns the one in place before.
using DocumentOpener = std::function<bool(const std::string&)>;
DocumentOpener setDocumentOpener(DocumentOpener opener);

}  // namespace gwl::scripts::api
