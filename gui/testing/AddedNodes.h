// Nodes put into a circuit view as the browser puts them: made by the component factory (model
// processor, view, pins, pairs) and added through the circuit controller, which gives them their
// first knobs. The view must be registered with an instance and shown in a window.
#pragma once

#include <memory>
#include <string>

#include "gui/components/IGwlControl.h"

namespace gwl::gui::testkit {

/// The node of a built-in processor ("internal.Volume"); empty when the factory makes none.
std::shared_ptr<components::GwlProcessorNode> addProcessorNode(const IGwlControl::ViewPtr& view,
                                                               const std::string& type);
/// The node of a fixture plug-in of that kind ("gain", "synth", see the hosting test kit).
std::shared_ptr<components::GwlProcessorNode> addPluginNode(const IGwlControl::ViewPtr& view, const std::string& kind);
/// The node of the Lua plug-in of the script at `path`.
std::shared_ptr<components::GwlProcessorNode> addScriptPluginNode(const IGwlControl::ViewPtr& view,
                                                                  const std::string& path);

}  // namespace gwl::gui::testkit
