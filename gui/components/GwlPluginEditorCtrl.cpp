#include "gui/components/GwlPluginEditorCtrl.h"

#include "gui/components/GwlPluginEditor.h"
#include "processing/IPluginEditorWindow.h"

namespace gwl::gui::components {

using namespace tarsel::glint::components;

std::shared_ptr<GwlPluginEditorCtrl> GwlPluginEditorCtrl::create() {
    return std::shared_ptr<GwlPluginEditorCtrl>(new GwlPluginEditorCtrl());
}

GwlPluginEditorCtrl::~GwlPluginEditorCtrl() {
    // The timer's listener lapses with this controller; stopping the timer also ends its ticks.
    // A controller can go late in the process's end, when the toolkit may be gone already.
    try {
        if (idleTimer && idleTimer->isRunning()) idleTimer->stop();
    } catch (...) {
    }
}

void GwlPluginEditorCtrl::setPlugin(const std::shared_ptr<gwl::processing::IPluginAdapter>& plugin) {
    adapter = plugin;
}

std::shared_ptr<gwl::processing::IPluginEditorWindow> GwlPluginEditorCtrl::pluginWindowOf(
    const std::shared_ptr<GwlProcessorEditor>& window) {
    auto editor = std::dynamic_pointer_cast<GwlPluginEditor>(window);
    return editor ? editor->getPluginWindow() : nullptr;
}

void GwlPluginEditorCtrl::open(const std::shared_ptr<GwlProcessorEditor>& window) {
    if (!adapter) return;
    adapter->openEditor(pluginWindowOf(window));
    // The window was centred before it had a size; the plug-in has fitted it to its editor now,
    // so it is centred on its parent again (a position the plug-in kept is restored after this).
    if (window) window->setLocationRelativeTo(nullptr);
    editorOpen = true;
    if (adapter->isBridged() || adapter->isScript()) return;
    if (idleTimer) idleTimer->stop();
    idleTimer = ToolkitGenericTimer::create(idlePeriodMs);
    idleTimer->setRepetitions(-1);
    // Tracked by this controller: the listener lapses with it and holds it while a tick runs.
    idleTimer->addTrackedEventListener([this, weakWindow = std::weak_ptr<GwlProcessorEditor>(window)](
                                           void*, const TimerEvent&) { onIdleTimer(weakWindow); },
                                       weak_from_this());
    idleTimer->start();
}

void GwlPluginEditorCtrl::onIdleTimer(const std::weak_ptr<GwlProcessorEditor>& window) {
    if (!adapter || window.expired() || !editorOpen) return;
    adapter->idle();
}

void GwlPluginEditorCtrl::close(const std::shared_ptr<GwlProcessorEditor>& window) {
    if (!adapter) return;
    editorOpen = false;
    if (idleTimer) idleTimer->stop();
    adapter->closeEditor(pluginWindowOf(window));
}

}  // namespace gwl::gui::components
