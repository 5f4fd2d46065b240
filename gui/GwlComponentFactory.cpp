#include "gui/GwlComponentFactory.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include <loki/Singleton.h>

#include "gui/ControllerMap.h"
#include "gui/ViewFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "processing/IModelController.h"
#include "processing/IPluginAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelFactory.h"
#include "processing/ModelInterfaces.h"
#include "processing/interprocess/Registration.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TypeName.h"

namespace gwl::gui::components {

namespace {

using tarsel::com::TypeName;
using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::exceptions::IllegalStateException;

// The site the factory's failures name; callers tell them apart by the line.
constexpr const char* factorySource = "gui/components/GwlComponentFactory";
constexpr const char* noProcessorView = "tried to create processor with GwlCircuidViewPtr == NULL";
constexpr const char* noParameterView = "tried to create parameter with GwlCircuidViewPtr == NULL";
constexpr const char* noProcessorObject = "could'nt create processor object.";
constexpr const char* noParameterObject = "could'nt create parameter object.";

// A longer type-name pattern is refused before it is compiled: it could only be costly, since no
// key is that long.
constexpr std::size_t longestPattern = 256;

[[noreturn]] void fail(const char* message, const char* line) {
    throw IllegalStateException(message, factorySource, line);
}

/// What one creation made so far, taken back in reverse order unless the creation completes. A
/// step that fails while being taken back is written to standard error and the others still run:
/// the failure that started it is the one the caller hears of.
class Rollback {
public:
    Rollback() = default;
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;
    ~Rollback() {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            try {
                (*step)();
            } catch (const std::exception& e) {
                std::cerr << "component factory: taking back a half-made component failed: " << e.what() << '\n';
            } catch (...) {
                std::cerr << "component factory: taking back a half-made component failed\n";
            }
        }
    }
    void add(std::function<void()> step) { steps.push_back(std::move(step)); }
    /// The creation completed: nothing is taken back.
    void keep() { steps.clear(); }

private:
    std::vector<std::function<void()>> steps;
};

/// The pair leaves the map again (when it is still that pair).
void undoPair(Rollback& rollback, const std::shared_ptr<processing::IViewModelMap>& map,
              const std::shared_ptr<ViewObject>& view, const std::shared_ptr<processing::ModelObject>& model) {
    // A map that closed meanwhile holds no pairs to take back.
    rollback.add([map, view, model] {
        if (!map->isClosed()) map->unregisterPair(view, model);
    });
}

/// A flag for `target`, added to the view at z 1 at the view offset; it leaves the view again on
/// rollback.
void addFlag(Rollback& rollback, const std::shared_ptr<GwlCircuidView>& view,
             const std::shared_ptr<GwlComponent>& target) {
    std::shared_ptr<GwlFlag> flag = GwlFlag::create();
    flag->setTarget(target);
    rollback.add([view, flag] {
        if (flag->getParentComponent()) view->remove(flag);
    });
    view->addComponent(flag, 1.0f, true);
}

void registerNodePairsUndone(Rollback& rollback, const std::shared_ptr<processing::IViewModelMap>& map,
                             const std::shared_ptr<GwlProcessorNode>& node,
                             const std::shared_ptr<processing::IProcessor>& processor) {
    // Each undo step is in place before its pair is made, so a failure half-way takes back
    // whatever was made.
    undoPair(rollback, map, node, processor);
    map->registerPair(node, processor);
    const std::size_t inputs = std::min<std::size_t>(processor->getNumInputs(), node->getInputs().size());
    for (std::uint32_t i = 0; i < inputs; ++i) {
        auto model = processor->getInput(i);
        undoPair(rollback, map, node->getInput(i), model);
        map->registerPair(node->getInput(i), model);
    }
    const std::size_t outputs = std::min<std::size_t>(processor->getNumOutputs(), node->getOutputs().size());
    for (std::uint32_t i = 0; i < outputs; ++i) {
        auto model = processor->getOutput(i);
        undoPair(rollback, map, node->getOutput(i), model);
        map->registerPair(node->getOutput(i), model);
    }
}

std::shared_ptr<GwlComponent> createProcessorWith(Rollback& rollback, const std::shared_ptr<GwlCircuidView>& view,
                                                  const std::string& typeName) {
    if (!view) fail(noProcessorView, "66");
    const std::string viewName = "gwl.gui." + typeName;
    TypeName type = TypeName::parse(viewName);
    // An unreadable name goes to the view factory as it is, so that its refusal names it.
    const bool readable = !(type == TypeName::empty());
    auto node = std::dynamic_pointer_cast<GwlProcessorNode>(
        ViewFactory::instance().create(readable ? type.toString() : viewName));
    if (!node) return nullptr;

    const auto [controller, map] = getControllerMap(view);
    const bool toEndNode = type.name == "ADSRTrigger" || type.name == "PeakTracker";
    type.nameSpace = "processing";
    std::shared_ptr<processing::IProcessor> processor = controller->createNode(type.toString(), toEndNode);
    if (!processor) fail(noProcessorObject, "94");
    rollback.add([model = controller, processor] { model->removeProcessor(processor); });

    node->setupIOs(static_cast<int>(processor->getNumInputs()),
                   toEndNode ? 0 : static_cast<int>(processor->getNumOutputs()));
    registerNodePairsUndone(rollback, map, node, processor);

    TypeName id = type;
    id.nameSpace = "gui";
    id.text.clear();
    id.x = id.y = -1;
    node->setTypeId(id.toString());

    if (auto plugin = std::dynamic_pointer_cast<processing::IPluginAdapter>(processor)) {
        addFlag(rollback, view, node);
        if (std::dynamic_pointer_cast<GwlConcreteProcessor<processorTypes::Plugin>>(node)) {
            const std::string name = plugin->getName();
            node->setName(name);
            node->setUpperFlagText(name);
            node->setLowerFlagText(processor->getStatusText());
        }
    }
    return node;
}

/// The knob of a new or a host parameter, with its flag and its pair; empty when the map refuses
/// the pair (the parameter has a view already).
std::shared_ptr<GwlComponent> createKnob(Rollback& rollback, const std::shared_ptr<GwlCircuidView>& view,
                                         const std::shared_ptr<processing::IParameter>& parameter,
                                         const std::shared_ptr<processing::IViewModelMap>& map) {
    std::shared_ptr<GwlComponent> knob = GwlConcreteParameter<contollerTypes::StdKnob>::create();
    if (!knob) return nullptr;
    addFlag(rollback, view, knob);
    const std::string name = parameter->getName();
    knob->setUpperFlagText(name);
    knob->setLowerFlagText(parameter->getDisplay());
    knob->setName(name);
    if (!map->registerPair(knob, parameter)) return nullptr;
    undoPair(rollback, map, knob, parameter);
    return knob;
}

}  // namespace

GwlComponentFactory& GwlComponentFactory::instance() { return Loki::SingletonHolder<GwlComponentFactory>::Instance(); }

GwlComponentFactory& GwlComponentFactory::instance(ViewPtr view) {
    view.reset();
    return instance();
}

IGwlComponentFactory::PluginCreator GwlComponentFactory::getPluginCreator() {
    return [](ViewPtr view, const ::processing::PluginInfo& info) { return createPlugin(view, info); };
}

IGwlComponentFactory::ViewCreator GwlComponentFactory::getProcessorCreator(std::string typeName) {
    return [typeName = std::move(typeName)](ViewPtr view) { return createProcessor(view, typeName); };
}

IGwlComponentFactory::ViewCreator GwlComponentFactory::getRemoteChReceiverCreator(std::string channelName) {
    return [channelName = std::move(channelName)](ViewPtr view) { return createRemoteChReceiver(view, channelName); };
}

IGwlComponentFactory::ViewCreator GwlComponentFactory::getParameterCreator() {
    return [](ViewPtr view) { return createParameter(view); };
}

IGwlComponentFactory::HostParameterCreator GwlComponentFactory::getHostParameterCreator() {
    return [](ViewPtr view, std::uint32_t index) { return createHostParameter(view, index); };
}

void GwlComponentFactory::getTypeNames(std::list<std::string>& out, std::string pattern) {
    // The pattern comes from scripts. The regular expressions give up on a match that takes too
    // many steps (an error, not a hang); a pattern too long for any key is refused before that.
    if (pattern.size() > longestPattern)
        throw IllegalArgumentException("type-name pattern longer than " + std::to_string(longestPattern) + " bytes",
                                       factorySource, "250");
    std::vector<std::string> modelKeys;
    try {
        processing::ModelFactory::instance().getKeys(modelKeys, pattern);
    } catch (const std::exception& e) {
        throw IllegalArgumentException("unusable type-name pattern '" + pattern + "': " + e.what(), factorySource,
                                       "257");
    }
    std::vector<std::string> viewKeys;
    ViewFactory::instance().getKeys(viewKeys);
    std::sort(modelKeys.begin(), modelKeys.end());
    std::sort(viewKeys.begin(), viewKeys.end());
    std::set_intersection(modelKeys.begin(), modelKeys.end(), viewKeys.begin(), viewKeys.end(),
                          std::back_inserter(out));
}

std::shared_ptr<GwlComponent> createProcessor(const std::shared_ptr<GwlCircuidView>& view,
                                              const std::string& typeName) {
    Rollback rollback;
    auto node = createProcessorWith(rollback, view, typeName);
    rollback.keep();
    return node;
}

std::shared_ptr<GwlComponent> createPlugin(const std::shared_ptr<GwlCircuidView>& view,
                                           const ::processing::PluginInfo& pluginInfo) {
    if (!view) fail(noProcessorView, "135");
    std::string typeName = pluginInfo.getTypeName();
    const std::string prefix = "gwl.processing.";
    if (const auto at = typeName.find(prefix); at != std::string::npos) typeName.erase(at, prefix.size());
    return createProcessor(view, typeName);
}

std::shared_ptr<GwlComponent> createRemoteChReceiver(const std::shared_ptr<GwlCircuidView>& view,
                                                     const std::string& channelName) {
    if (!view) fail(noProcessorView, "213");
    Rollback rollback;
    auto node = createProcessorWith(
        rollback, view,
        "interprocess.RemoteChReceiver('" + processing::interprocess::senderIdToArgument(channelName) + "')");
    if (!node) return nullptr;
    auto processor =
        std::dynamic_pointer_cast<processing::IProcessor>(getControllerMap(view).second->getModelObject(node));
    if (!processor) fail("modelObject == NULL", "229");
    addFlag(rollback, view, node);
    rollback.keep();
    return node;
}

std::shared_ptr<GwlComponent> createParameter(const std::shared_ptr<GwlCircuidView>& view) {
    if (!view) fail(noParameterView, "148");
    const auto [controller, map] = getControllerMap(view);
    std::shared_ptr<processing::IParameter> parameter = controller->createParameter();
    if (!parameter) fail(noParameterObject, "158");
    Rollback rollback;
    rollback.add([model = controller, parameter] { model->removeParameter(parameter); });
    auto knob = createKnob(rollback, view, parameter, map);
    if (knob) rollback.keep();
    return knob;
}

std::shared_ptr<GwlComponent> createHostParameter(const std::shared_ptr<GwlCircuidView>& view, std::uint32_t index) {
    if (!view) fail(noParameterView, "179");
    const auto [controller, map] = getControllerMap(view);
    std::shared_ptr<processing::IParameter> parameter = controller->getHostParameter(static_cast<std::int32_t>(index));
    if (!parameter) fail(noParameterObject, "189");
    // A host parameter belongs to the instance, not to this creation: only the flag and the pair
    // are taken back.
    Rollback rollback;
    auto knob = createKnob(rollback, view, parameter, map);
    if (knob) rollback.keep();
    return knob;
}

void registerNodePairs(const std::shared_ptr<processing::IViewModelMap>& map,
                       const std::shared_ptr<GwlProcessorNode>& node,
                       const std::shared_ptr<processing::IProcessor>& processor) {
    Rollback rollback;
    registerNodePairsUndone(rollback, map, node, processor);
    rollback.keep();
}

}  // namespace gwl::gui::components
