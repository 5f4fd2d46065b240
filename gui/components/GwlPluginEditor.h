// The editor window of a hosted plug-in. With a native editor the plug-in draws into the window
// itself and the window paints nothing over it. The bridge shows a bridged plug-in's editor in one
// (made without parent), and the plug-in side builds one over the remote window of the bridge's
// window session.
//
// What the plug-in's model object needs of the window (its bounds, the screen, client properties,
// deferred calls) it reaches through `getPluginWindow`, a view of the window that lives as long as
// the window does.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/components/GwlProcessorEditor.h"
#include "processing/IPluginEditorWindow.h"
#include "processing/pluginTypes/APluginImpl.h"

namespace gwl::gui::components {

class GwlPluginEditor : public GwlProcessorEditor, public gwl::processing::IEditorWindow {
public:
    /// A window owned by `parent` (may be empty), built and ready to open.
    static std::shared_ptr<GwlPluginEditor> create(const std::shared_ptr<tarsel::glint::components::Window>& parent,
                                                   bool nativeEditor);
    /// The same over an existing native side (the bridge's remote window), with a native editor.
    static std::shared_ptr<GwlPluginEditor> createForRemoteWindow(
        const std::shared_ptr<tarsel::glint::components::AWindowImpl>& impl,
        const std::shared_ptr<tarsel::glint::components::Window>& parent);

    bool hasNativeEditor() const { return nativeEditor; }

    /// The native window the plug-in's editor opens in; 0 while the window is not open. Asked
    /// from another thread, the GUI thread reads it.
    std::uintptr_t getSystemHandle() override;

    /// The window as the plug-in's model object sees it. GUI thread.
    std::shared_ptr<gwl::processing::IPluginEditorWindow> getPluginWindow();
    /// The editor window behind a window handed to a plug-in (the window itself or its
    /// `getPluginWindow`); empty for any other, or once the window is gone.
    static std::shared_ptr<GwlPluginEditor> windowOf(const std::shared_ptr<gwl::processing::IEditorWindow>& window);

protected:
    friend class tarsel::glint::components::AComponent;
    GwlPluginEditor(const std::shared_ptr<tarsel::glint::components::Window>& parent, bool nativeEditor);
    GwlPluginEditor(const std::shared_ptr<tarsel::glint::components::AWindowImpl>& impl,
                    const std::shared_ptr<tarsel::glint::components::Window>& parent);

    void postConstructor() override;

private:
    class PluginWindowAccess;

    bool nativeEditor;
    std::shared_ptr<PluginWindowAccess> pluginWindow;  // made by postConstructor
};

}  // namespace gwl::gui::components
