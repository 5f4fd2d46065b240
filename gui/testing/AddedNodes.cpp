#include "gui/testing/AddedNodes.h"

#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlProcessorNode.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"

namespace gwl::gui::testkit {

namespace {

std::shared_ptr<components::GwlProcessorNode> added(const IGwlControl::ViewPtr& view,
                                                    const components::IGwlComponentFactory::ComponentPtr& made) {
    auto node = std::dynamic_pointer_cast<components::GwlProcessorNode>(made);
    if (node) GwlControl::instance(view)->addProcessor(view, node);
    return node;
}

}  // namespace

std::shared_ptr<components::GwlProcessorNode> addProcessorNode(const IGwlControl::ViewPtr& view,
                                                               const std::string& type) {
    return added(view, components::GwlComponentFactory::instance(view).getProcessorCreator(type)(view));
}

std::shared_ptr<components::GwlProcessorNode> addPluginNode(const IGwlControl::ViewPtr& view, const std::string& kind) {
    ::processing::PluginInfo info;
    info.location = ::processing::testkit::fixture(kind);
    info.name = kind;
    info.plugin_type = ::processing::PluginInfo::Vst2x;
    return added(view, components::GwlComponentFactory::instance(view).getPluginCreator()(view, info));
}

}  // namespace gwl::gui::testkit
