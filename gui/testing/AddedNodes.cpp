/*
 * Puts nodes into a circuit view in two steps: a creator from the component factory makes the
 * component, then the view's circuit controller adds it. The built-in and plug-in routes ask for
 * different creators and meet in added(), which does the cast and the adding. The plug-in routes
 * first fill a PluginInfo with location, name and type.
 */
#include "gui/testing/AddedNodes.h"

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlProcessorNode.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"

namespace gwl::gui::testkit {

namespace {

// The caller gets the same object the controller was given. When `made` is empty or a component of
// another class, the cast gives null: the controller is not called and the result is empty.
std::shared_ptr<components::GwlProcessorNode> added(const IGwlControl::ViewPtr& view,
                                                    const components::IGwlComponentFactory::ComponentPtr& made) {
    auto node = std::dynamic_pointer_cast<components::GwlProcessorNode>(made);
    if (node) GwlControl::instance(view)->addProcessor(view, node);
    return node;
}

std::shared_ptr<components::GwlProcessorNode> addedPlugin(const IGwlControl::ViewPtr& view, const std::string& location,
                                                          const std::string& name,
                                                          ::processing::PluginInfo::PluginType type) {
    ::processing::PluginInfo info;
    info.location = location;
    info.name = name;
    info.plugin_type = type;
    return added(view, components::GwlComponentFactory::instance(view).getPluginCreator()(view, info));
}

}  // namespace

std::shared_ptr<components::GwlProcessorNode> addProcessorNode(const IGwlControl::ViewPtr& view,
                                                               const std::string& type) {
    return added(view, components::GwlComponentFactory::instance(view).getProcessorCreator(type)(view));
}

std::shared_ptr<components::GwlProcessorNode> addPluginNode(const IGwlControl::ViewPtr& view, const std::string& kind) {
    // `kind` serves twice: it picks the fixture's location and becomes the plug-in's name.
    return addedPlugin(view, ::processing::testkit::fixture(kind), kind, ::processing::PluginInfo::Vst2x);
}

std::shared_ptr<components::GwlProcessorNode> addScriptPluginNode(const IGwlControl::ViewPtr& view,
                                                                  const std::string& path) {
    return addedPlugin(view, path, "script", ::processing::PluginInfo::Lua);
}

}  // namespace gwl::gui::testkit
