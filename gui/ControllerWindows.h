// The extra windows of the editor that the circuit controller opens: the scene browser, the
// details browsers of a processor node and of a connection, and the editor window of a hosted
// plug-in. Each is a top-level toolkit window over the editor's window, centred on it and held by
// the toolkit alone while it is open; each closes with the editor's window and by its triggers:
// when what it shows leaves the circuit (`OnRemoving`) and when the editor replaces its circuit
// view (`Deactivated`). A plug-in node remembers its open editor window in its client property
// "plugin.editor", so that a second toggle closes it.
//
// The selection of the last scene browser that `GwlControl::openSceneBrowser` opened is kept for
// the whole process when that browser closes (`lastSceneBrowserSelection`, in GwlControl.h).
//
// Threads: windows are made, opened and closed on the GUI thread only; the operations refuse on
// any other thread with `requireGuiThread`'s error. The remembered selection may be read on any
// thread.
#pragma once

#include <functional>

#include <memory>
#include <string>

#include "gui/components/IGwlControl.h"

namespace tarsel::glint::components {
class Window;
}

namespace gwl::processing {
class IPluginAdapter;
}

namespace gwl::gui::components {
class GwlColumnBrowser;
class GwlConnectionBrowser;
class GwlMainBrowser;
class GwlPluginEditor;
class GwlProcessorBrowser;
}  // namespace gwl::gui::components

namespace gwl::gui::controllerWindows {

/// The key under which the scene browser (and the setup and about windows) are announced to
/// `IGwlControl::registerWindow`; details and editor windows are announced with an empty key.
inline constexpr const char* EXTRA_WINDOW_KEY = "GwlControl.extraWindow";
/// The plug-in node's client property holding a boxed std::weak_ptr<GwlPluginEditor>.
inline constexpr const char* PLUGIN_EDITOR_PROPERTY = "plugin.editor";
inline constexpr const char* SCENE_BROWSER_TITLE = "Scene Browser:";
inline constexpr const char* DETAILS_SUFFIX = " details";
inline constexpr const char* EDITOR_SUFFIX = " editor";
/// The scene browser's size (it replaces the packed size).
inline constexpr double SCENE_BROWSER_WIDTH = 800.0;
inline constexpr double SCENE_BROWSER_HEIGHT = 400.0;
/// How long after opening the scene browser its given path is selected.
inline constexpr int SELECT_PATH_DELAY_MS = 100;
/// What a window operation called off the GUI thread throws (as IllegalStateException).
inline constexpr const char* NOT_ON_GUI_THREAD_TEXT =
    "this function need to be called from main thread. Use runOnUIThread for this purpose.";

/// Throws IllegalStateException with NOT_ON_GUI_THREAD_TEXT unless the caller runs on the GUI
/// thread.
void requireGuiThread();

/// The outermost window around the view (the editor's window); empty when the view is in none.
std::shared_ptr<tarsel::glint::components::Window> parentWindowOf(const IGwlControl::ViewPtr& view);

/// Whether the window shows or is on its way to show (opened, its native window not yet made);
/// false once it was closed.
bool isShowing(const std::shared_ptr<tarsel::glint::components::Window>& window);

/// Closes the window when `component` (if given) is about to leave the circuit and when the view
/// announces `Deactivated`; both listeners hold the window weakly and end with it.
void attachCloseTriggers(const std::shared_ptr<tarsel::glint::components::Window>& window,
                         const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& component);

/// Keeps `follow` (the setup window's controller) on the view the editor's window shows: when
/// `view` announces `Deactivated` (a loaded state replaced it), the view shown after it is handed
/// to `follow` once the replacement is done. Held weakly; ends with `window`.
void followReplacingView(const std::shared_ptr<tarsel::glint::components::Window>& window,
                         const IGwlControl::ViewPtr& view,
                         const std::function<void(const IGwlControl::ViewPtr&)>& follow);

/// A scene browser over the editor's window: closed with the view, announced as an extra window,
/// 800 × 400, titled "Scene Browser:", centred, open and filled for the view. It neither records
/// its selection nor selects a path (the scene menu opens this one). Empty for an empty view.
std::shared_ptr<components::GwlMainBrowser> openSceneBrowserWindow(const IGwlControl::ViewPtr& view,
                                                                   const IGwlControl::ComponentPtr& component);

/// The details browser of a processor node, or of a connection: packed, centred and open, titled
/// with the component's name and " details", closed with the component and with the view, filled
/// with the component's parameters and programs. Empty for an empty view or component.
std::shared_ptr<components::GwlProcessorBrowser> openProcessorDetailsWindow(const IGwlControl::ViewPtr& view,
                                                                            const IGwlControl::NodePtr& node);
std::shared_ptr<components::GwlConnectionBrowser> openConnectionDetailsWindow(
    const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& connection);

/// The editor window for a plug-in node, not yet open: over the bridge's remote window when the
/// plug-in offers one, else a new window with a native editor unless the plug-in is a script;
/// titled with the node's name and " editor".
std::shared_ptr<components::GwlPluginEditor> createPluginEditorWindow(
    const IGwlControl::ViewPtr& view, const IGwlControl::NodePtr& node,
    const std::shared_ptr<processing::IPluginAdapter>& adapter);

/// The node's open editor window (its "plugin.editor" property), empty when none is open.
std::shared_ptr<components::GwlPluginEditor> openEditorOf(const IGwlControl::NodePtr& node);

/// Closes the node's plug-in editor window when one is open, else opens one for its plug-in.
/// Nothing for a node whose model object is no plug-in or whose plug-in has no editor.
void toggleEditor(const IGwlControl::ViewPtr& view, const IGwlControl::NodePtr& node);

/// Opens the scene browser as `openSceneBrowserWindow` does, then records its selection path
/// (the texts below the root joined by "/") as the process's last scene-browser selection when it
/// closes, and selects `path` in it 100 ms later (`restoreBrowserPath`).
std::shared_ptr<components::GwlMainBrowser> openRememberingSceneBrowser(const IGwlControl::ViewPtr& view,
                                                                        const std::string& path);

/// The delayed step: selects `path`, split at "/", in the window's column browser from the root
/// down; nothing when the window is gone.
void restoreBrowserPath(const std::weak_ptr<components::GwlColumnBrowser>& browser, const std::string& path);

/// The same as restoreBrowserPath.
inline void selectSceneBrowserPath(const std::weak_ptr<components::GwlColumnBrowser>& browser,
                                   const std::string& path) {
    restoreBrowserPath(browser, path);
}

/// Stores the text as the last scene-browser selection (any thread).
void setLastSceneBrowserSelection(const std::string& text);

}  // namespace gwl::gui::controllerWindows
