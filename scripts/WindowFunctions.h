// The script functions that ask the user something or open one of the editor's windows: the
// text-input dialog, the warning box, the yes/no question, the two choosers, the save-file dialog,
// the scene browser (and what was selected in it last), the setup and the about window.
//
// Every one of them but getLastSceneBrowserSelection works in the editor's window and only on the
// thread that owns it: while the host has the editor closed it shows nothing and gives its empty
// result (no error); on any other thread it raises the Lua error of `mainThreadText`, before
// anything is shown, so that a script on a timer or an audio thread hands the call to
// runOnUIThread. The same frame (`inEditorWindow`) serves every script function that touches the
// editor's windows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "OS_Specific/linux/com/Dialogs.h"
#include "scripts/LuaCallContext.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/objects/LuaGwlWindow.h"

namespace tarsel::glint::components {
class Window;
}

namespace gwl::gui::components {
class GwlCircuidView;
}

namespace gwl::scripts::api {

inline constexpr const char* mainThreadText = objects::mainThreadText;

/// The editor's current circuit view and the nearest window around it.
struct EditorWindow {
    std::shared_ptr<gui::components::GwlCircuidView> view;
    std::shared_ptr<tarsel::glint::components::Window> window;
};

/// Throws std::runtime_error(mainThreadText) unless the calling thread made `window`'s native side.
void checkMainThread(tarsel::glint::components::Window& window);

/// The window lookup: nothing while the controller has no editor, the host has it closed, or its
/// view sits in no window. Otherwise the view and its window, after the main-thread rule (thrown
/// as by checkMainThread). The view belongs to the GUI thread: another thread gets the main-thread
/// error without reading it.
std::optional<EditorWindow> findEditorWindow(PluginScriptCtrl* ctrl);

/// The frame of a script function that works in the editor's window: the empty result of its type
/// when the calling state has gone; the call logged under `name`; the empty result when
/// findEditorWindow finds nothing; then `work(found)`. What it throws (the main-thread error too)
/// the call binding raises as the Lua error.
template <class Work>
auto inEditorWindow(const char* name, PluginScriptCtrl* ctrl, const LuaCallContext& context, Work&& work)
    -> decltype(work(std::declval<const EditorWindow&>())) {
    using Result = decltype(work(std::declval<const EditorWindow&>()));
    if (context.state.expired()) return Result();
    ctrl->logCall(name);
    const std::optional<EditorWindow> found = findEditorWindow(ctrl);
    if (!found) return Result();
    // A dialog it shows is the instance's: its close ends the dialog.
    const com::DialogOwnerScope owner(ctrl->getPlug());
    return std::forward<Work>(work)(*found);
}

// ---- the functions (Lua-side arguments, then the controller and the context) ----
std::string showInputTextDlg(const std::string& title, const std::string& text, PluginScriptCtrl* ctrl,
                             const LuaCallContext& context);
void messageBox(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context);
bool showYesNoDlg(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::string showSelectFileDlg(const std::string& folder, PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::string showSelectDirectory(const std::string& folder, PluginScriptCtrl* ctrl, const LuaCallContext& context);
std::string showSaveFileDlg(const std::string& folder, PluginScriptCtrl* ctrl, const LuaCallContext& context);
void openSceneBrowser(const std::string& path, PluginScriptCtrl* ctrl, const LuaCallContext& context);
/// The process's last scene-browser selection; on any thread, also while the editor is closed.
std::string getLastSceneBrowserSelection(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void openSetup(PluginScriptCtrl* ctrl, const LuaCallContext& context);
void openAbout(PluginScriptCtrl* ctrl, const LuaCallContext& context);

}  // namespace gwl::scripts::api
