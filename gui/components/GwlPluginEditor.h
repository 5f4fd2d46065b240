// The editor window of a hosted plug-in. With a native editor the plug-in draws into the window
// itself and the window paints nothing over it. The bridge shows a bridged plug-in's editor in one
// (made without parent), and the plug-in side builds one over the remote window of the bridge's
// window session.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/components/GwlProcessorEditor.h"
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

protected:
    friend class tarsel::glint::components::AComponent;
    GwlPluginEditor(const std::shared_ptr<tarsel::glint::components::Window>& parent, bool nativeEditor);
    GwlPluginEditor(const std::shared_ptr<tarsel::glint::components::AWindowImpl>& impl,
                    const std::shared_ptr<tarsel::glint::components::Window>& parent);

    void postConstructor() override;

private:
    bool nativeEditor;
};

}  // namespace gwl::gui::components
