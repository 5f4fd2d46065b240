#include "gui/components/GwlPluginEditor.h"

#include <chrono>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components {

using namespace tarsel::glint::components;

std::shared_ptr<GwlPluginEditor> GwlPluginEditor::create(const std::shared_ptr<Window>& parent, bool nativeEditor) {
    auto window = AComponent::create<GwlPluginEditor>(parent, nativeEditor);
    window->initWindow();
    return window;
}

std::shared_ptr<GwlPluginEditor> GwlPluginEditor::createForRemoteWindow(const std::shared_ptr<AWindowImpl>& impl,
                                                                        const std::shared_ptr<Window>& parent) {
    auto window = AComponent::create<GwlPluginEditor>(impl, parent);
    window->initWindow();
    return window;
}

GwlPluginEditor::GwlPluginEditor(const std::shared_ptr<Window>& parent, bool nativeEditor)
    : GwlProcessorEditor(parent), nativeEditor(nativeEditor) {}

GwlPluginEditor::GwlPluginEditor(const std::shared_ptr<AWindowImpl>& impl, const std::shared_ptr<Window>& parent)
    : GwlProcessorEditor(impl, parent), nativeEditor(true) {}

void GwlPluginEditor::postConstructor() {
    GwlProcessorEditor::postConstructor();
    if (!nativeEditor) return;
    // The plug-in paints the window: the toolkit only acknowledges paint requests.
    getContentPane()->setOpaque(false);
    getWindowImpl()->setFlag(WindowFlags::NO_PAINT, true);
}

std::uintptr_t GwlPluginEditor::getSystemHandle() {
    auto impl = getWindowImpl();
    if (!impl) return 0;
    WindowToolkit& toolkit = getWindowToolkit();
    // The native window is the GUI thread's; the implementation is held by the call.
    return toolkit.invokeAndWait([impl] { return reinterpret_cast<std::uintptr_t>(impl->getNativeHandle()); },
                                 std::chrono::seconds(10));
}

}  // namespace gwl::gui::components
