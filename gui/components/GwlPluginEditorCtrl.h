// The controller of a hosted plug-in's editor window: when the window has opened it opens the
// plug-in's editor in it through the plug-in's model object, and while the editor is open it gives
// the editor its idle time every 10 ms. A bridged plug-in's editor is idled by the bridge and a
// script's editor needs none, so those run without the timer.
//
// Threads: `open`, `close` and the idle ticks run on the GUI thread (the window's events and the
// toolkit timer arrive there).
#pragma once

#include <memory>

#include "gui/components/GwlProcessorEditor.h"
#include "processing/IPluginAdapter.h"
#include "tarsel/glint/components/ToolkitTimer.h"

namespace gwl::gui::components {

class GwlPluginEditorCtrl : public IGwlProcessorEditorCtrl, public std::enable_shared_from_this<GwlPluginEditorCtrl> {
public:
    /// The editor's idle period.
    static constexpr int idlePeriodMs = 10;

    static std::shared_ptr<GwlPluginEditorCtrl> create();
    ~GwlPluginEditorCtrl() override;

    void setPlugin(const std::shared_ptr<gwl::processing::IPluginAdapter>& plugin);
    std::shared_ptr<gwl::processing::IPluginAdapter> getPlugin() const { return adapter; }

    /// Opens the plug-in's editor in the window and, unless the plug-in is bridged or a script,
    /// starts the idle timer (replacing one of an earlier open). What the plug-in throws goes to
    /// the window, which closes and tells the user.
    void open(const std::shared_ptr<GwlProcessorEditor>& window) override;
    /// Stops the idle calls at once, then closes the plug-in's editor.
    void close(const std::shared_ptr<GwlProcessorEditor>& window) override;

    bool isEditorOpen() const { return editorOpen; }
    /// The idle timer; empty until an open needed one.
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> getIdleTimer() const { return idleTimer; }

private:
    GwlPluginEditorCtrl() = default;

    void onIdleTimer(const std::weak_ptr<GwlProcessorEditor>& window);
    /// The window as the plug-in's model object takes it; empty for a window of another kind.
    static std::shared_ptr<gwl::processing::IPluginEditorWindow> pluginWindowOf(
        const std::shared_ptr<GwlProcessorEditor>& window);

    std::shared_ptr<gwl::processing::IPluginAdapter> adapter;
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> idleTimer;
    bool editorOpen = false;
};

}  // namespace gwl::gui::components
