// An editor controller for a bridged plug-in's window in the tests: it opens the plug-in's editor
// when the window has opened and closes it when the window closes, as the plug-in editor's
// controller does for a bridged plug-in (no idle timer: the bridge idles the editor), and counts
// both. The counts may be read from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "gui/components/GwlPluginEditor.h"
#include "processing/pluginTypes/APluginImpl.h"

namespace gwl::gui::testkit {

struct BridgedEditorControl : components::IGwlProcessorEditorCtrl {
    std::shared_ptr<processing::APluginImpl> plugin;
    std::atomic<int> opened{0}, closed{0};

    void open(const std::shared_ptr<components::GwlProcessorEditor>& window) override {
        plugin->openEditor(std::dynamic_pointer_cast<components::GwlPluginEditor>(window));
        ++opened;
    }
    void close(const std::shared_ptr<components::GwlProcessorEditor>& window) override {
        plugin->closeEditor(std::dynamic_pointer_cast<components::GwlPluginEditor>(window));
        ++closed;
    }
};

}  // namespace gwl::gui::testkit
