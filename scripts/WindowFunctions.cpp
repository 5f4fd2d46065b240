#include "scripts/WindowFunctions.h"

#include <cstdint>
#include <stdexcept>
#include <thread>

#include "OS_Specific/linux/com/win_one4All.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "scripts/objects/LuaGwlWindow.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"

namespace gwl::scripts::api {

namespace {

/// The boxes of scripts are the plug-in's own.
constexpr const char* scriptBoxCaption = "Gridwell";
constexpr int warningKind = 2;
constexpr int questionKind = 1;
constexpr int yesAnswer = 1;

/// The owner handed to the dialogs that have one: the editor's native window.
com::NativeWindowHandle ownerOf(const EditorWindow& found) {
    const auto impl = found.window->getWindowImpl();
    return impl ? static_cast<com::NativeWindowHandle>(reinterpret_cast<std::uintptr_t>(impl->getNativeHandle())) : 0;
}

}  // namespace

void checkMainThread(tarsel::glint::components::Window& window) {
    if (std::this_thread::get_id() != window.getThreadId()) throw std::runtime_error(mainThreadText);
}

std::optional<EditorWindow> findEditorWindow(PluginScriptCtrl* ctrl) {
    const PluginScriptCtrl::PlugUse use(ctrl);
    gui::components::GridwellEditor* editor = use.editor();
    if (!editor || !editor->isOpen()) return std::nullopt;
    if (!objects::mayTouchComponentsHere()) throw std::runtime_error(mainThreadText);
    EditorWindow found{editor->getCurrentView(), nullptr};
    if (!found.view) return std::nullopt;
    found.window = found.view->getFirstContainer<tarsel::glint::components::Window>();
    if (!found.window) return std::nullopt;
    checkMainThread(*found.window);
    return found;
}

std::string showInputTextDlg(const std::string& title, const std::string& text, PluginScriptCtrl* ctrl,
                             const LuaCallContext& context) {
    return inEditorWindow("showInputTextDlg", ctrl, context, [&](const EditorWindow& found) {
        std::string result = text;
        com::showInputTextDialog(title, result, ownerOf(found));
        return result;
    });
}

void messageBox(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    // Task-modal, owned by no window.
    inEditorWindow("messageBox", ctrl, context,
                   [&](const EditorWindow&) { com::showMessageBox(scriptBoxCaption, text, warningKind); });
}

bool showYesNoDlg(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    return inEditorWindow("showYesNoDlg", ctrl, context, [&](const EditorWindow&) {
        return com::showMessageBox(scriptBoxCaption, text, questionKind) == yesAnswer;
    });
}

std::string showSelectFileDlg(const std::string& folder, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    return inEditorWindow("showSelectFileDlg", ctrl, context, [&](const EditorWindow& found) {
        return com::browseForFolder("select file", folder, ownerOf(found));
    });
}

std::string showSelectDirectory(const std::string& folder, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    // The chooser that lists files as well: scripts have always been able to pick a file here.
    return inEditorWindow("showSelectDirectory", ctrl, context, [&](const EditorWindow& found) {
        return com::browseForFolder("select directory", folder, ownerOf(found));
    });
}

std::string showSaveFileDlg(const std::string& folder, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    return inEditorWindow("showSaveFileDlg", ctrl, context,
                          [&](const EditorWindow& found) { return com::showSaveFileDialog(folder, ownerOf(found)); });
}

void openSceneBrowser(const std::string& path, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    inEditorWindow("openSceneBrowser", ctrl, context, [&](const EditorWindow& found) {
        gui::GwlControl::instance(found.view)->openSceneBrowser(found.view, path);
    });
}

std::string getLastSceneBrowserSelection(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return {};
    ctrl->logCall("getLastSceneBrowserSelection");
    return gui::lastSceneBrowserSelection();
}

void openSetup(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    inEditorWindow("openSetup", ctrl, context, [&](const EditorWindow& found) {
        gui::GwlControl::instance(found.view)->openSetupDialog(found.view);
    });
}

void openAbout(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    inEditorWindow("openAbout", ctrl, context, [&](const EditorWindow& found) {
        gui::GwlControl::instance(found.view)->openAboutDialog(found.view);
    });
}

}  // namespace gwl::scripts::api
