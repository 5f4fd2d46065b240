#include "gui/GwlControl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "gui/ControllerMap.h"
#include "gui/ControllerMenus.h"
#include "gui/ControllerWindows.h"
#include "gui/ParameterKnobs.h"
#include "gui/components/About.h"
#include "gui/components/Formatters.h"
#include "gui/components/GroupPlacement.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/SetupCtrl.h"
#include "gui/components/SetupWindow.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/ModelObject.h"
#include "processing/GridwellPlug.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/RefreshMark.h"
#include "tarsel/glint/components/RootPane.h"

namespace gwl::gui {

// Named: the files of this folder build as one unit, and these names are this file's own.
namespace controlUnit {

using components::GwlCircuidView;
using components::GwlComponent;
using components::GwlConcreteIO;
using components::GwlConcreteParameter;
using components::GwlConcreteProcessor;
using components::GwlIO;
using components::GwlParameter;
using components::GwlProcessorNode;
using controllerMapDetail::source;
using tarsel::com::exceptions::IllegalStateException;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;

using InputPin = GwlConcreteIO<components::ioTypes::Input>;
using OutputPin = GwlConcreteIO<components::ioTypes::Output>;
using EntryPin = GwlConcreteIO<components::ioTypes::Entry>;
using ExitPin = GwlConcreteIO<components::ioTypes::Exit>;
using StdKnob = GwlConcreteParameter<components::contollerTypes::StdKnob>;

/// Where the selection places a component itself.
const Point2D unsetPoint(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());

// The depth of each kind of component on the circuit view's pane.
constexpr float processorZ = 4.0f;
constexpr float pinZ = 4.5f;
constexpr float connectionZ = 5.0f;
constexpr float hoverZ = 1.0f;

/// The component-tree lock of an operation that changes the set of components: the site's line.
template <int line>
struct TreeDeadlock {
    [[noreturn]] static void fail(const char* /*file*/, int /*site*/) {
        throw tarsel::com::DeadLockException("deadlock exception", source, std::to_string(line));
    }
};
using TreeLock = tarsel::com::TimedLock<AComponent::Mutex>;

// ---- what processors announce off the GUI thread -------------------------------------------------

using Side = std::pair<bool, std::size_t>;
using SwitchChange = std::pair<Side, Side>;

/// One side and index in 31 bits: bit 30 the side, the index below it (an index beyond the bits
/// becomes one that no node has).
constexpr std::uint64_t indexBits = (std::uint64_t{1} << 30) - 1;
constexpr std::uint64_t pendingBit = std::uint64_t{1} << 63;
constexpr std::uint64_t newMask = (std::uint64_t{1} << 31) - 1;

constexpr std::uint64_t packSide(const Side& side) {
    return (side.first ? std::uint64_t{1} << 30 : 0) | std::min<std::uint64_t>(side.second, indexBits);
}
constexpr SwitchState unpackSide(std::uint64_t bits) { return {(bits >> 30 & 1) != 0, bits & indexBits}; }

/// What the processor listener of one node hands to the GUI thread: written by any thread without
/// lock or allocation, read and cleared there. The switch change keeps the old state of the first
/// change since the last serving and the new state of the latest, so the pins end as after all of
/// them.
struct RelayState {
    std::weak_ptr<GwlProcessorNode> node;
    std::weak_ptr<processing::IProcessor> processor;
    std::atomic<std::uint64_t> switchChange{0};  // pendingBit | old << 31 | new
    std::atomic<bool> statusChanged{false};
    tarsel::glint::RefreshMark::Handle mark;  // set before the listener is connected
};

/// The GUI thread: shows what was noted since the last serving.
void serveRelay(RelayState& state) {
    const std::uint64_t change = state.switchChange.exchange(0, std::memory_order_acq_rel);
    if (change & pendingBit)
        RefreshStates(state.node, unpackSide(change >> 31 & newMask), unpackSide(change & newMask));
    if (state.statusChanged.exchange(false, std::memory_order_acq_rel)) {
        auto node = state.node.lock();
        auto processor = state.processor.lock();
        if (node && processor) node->setLowerFlagText(processor->getStatusText());
    }
}

/// One hooked node: its state, the mark that serves it and its listeners. Made and ended where
/// nodes are hooked and instances end, never on a processor's thread.
struct NodeRelay {
    std::shared_ptr<RelayState> state;
    std::unique_ptr<tarsel::glint::RefreshMark> mark;
    boost::signals2::connection propertyListener;
    boost::signals2::connection removingListener;

    ~NodeRelay() {
        // The listener first: a late announcement then finds at most a mark that asks nothing.
        propertyListener.disconnect();
        removingListener.disconnect();
    }
};

/// The relays of the hooked nodes. A relay goes once its node has gone (when the next node is
/// hooked) and all of them go with the last plug-in instance, whose GUI loop serves their marks.
class StateRelays {
public:
    void add(std::unique_ptr<NodeRelay> relay) {
        std::lock_guard<std::mutex> guard(mutex);
        std::erase_if(relays, [](const std::unique_ptr<NodeRelay>& r) { return r->state->node.expired(); });
        relays.push_back(std::move(relay));
    }
    void clear() {
        std::vector<std::unique_ptr<NodeRelay>> gone;
        {
            std::lock_guard<std::mutex> guard(mutex);
            gone.swap(relays);
        }
    }
    void serveNow() {
        std::lock_guard<std::mutex> guard(mutex);
        for (const auto& relay : relays) relay->mark->serveNow();
    }

private:
    std::mutex mutex;  // guards `relays`; never taken by a processor's listener
    std::vector<std::unique_ptr<NodeRelay>> relays;
};

StateRelays& stateRelays() {
    // Never destroyed: it may be asked while the process ends; its relays go with the instances.
    static StateRelays* relays = new StateRelays;
    return *relays;
}

/// A processor's property listener: never waits, never allocates.
void onStateChanged(const tarsel::com::events::PropertyChanged& event, RelayState& state) noexcept {
    if (event.name == "switch state") {
        const auto* box = dynamic_cast<const tarsel::com::ConcreteType<SwitchChange>*>(event.value.get());
        if (!box) return;
        const std::uint64_t newBits = packSide(box->value.second);
        std::uint64_t current = state.switchChange.load(std::memory_order_relaxed);
        std::uint64_t next = 0;
        do {
            next = (current & pendingBit) ? (current & ~newMask) | newBits
                                          : pendingBit | packSide(box->value.first) << 31 | newBits;
        } while (!state.switchChange.compare_exchange_weak(current, next, std::memory_order_acq_rel));
        state.mark.request();
    } else if (event.name == "status message") {
        state.statusChanged.store(true, std::memory_order_release);
        state.mark.request();
    }
}

/// Attaches onModelObjectRemoval to a processor's pin model, for as long as its pin view lives.
void listenForPinRemoval(const std::shared_ptr<processing::ModelObject>& model, const std::shared_ptr<GwlIO>& pin,
                         const std::weak_ptr<GwlCircuidView>& view) {
    if (!model || !pin) return;
    model->connectRemovalListener(
        [view](std::shared_ptr<processing::ModelObject> removed) { return onModelObjectRemoval(removed, view); },
        std::weak_ptr<void>(pin));
}

void hookProcessorNode(const IGwlControl::ViewPtr& view, const std::shared_ptr<GwlProcessorNode>& node) {
    auto processor = getModelObject<processing::IProcessor>(view, node);
    const std::weak_ptr<GwlCircuidView> weakView = view;
    const std::size_t inputs = std::min<std::size_t>(processor->getNumInputs(), node->getInputs().size());
    for (std::size_t i = 0; i < inputs; ++i)
        listenForPinRemoval(processor->getInput(static_cast<std::uint32_t>(i)), node->getInput(i), weakView);
    const std::size_t outputs = std::min<std::size_t>(processor->getNumOutputs(), node->getOutputs().size());
    for (std::size_t i = 0; i < outputs; ++i)
        listenForPinRemoval(processor->getOutput(static_cast<std::uint32_t>(i)), node->getOutput(i), weakView);

    auto relay = std::make_unique<NodeRelay>();
    relay->state = std::make_shared<RelayState>();
    relay->state->node = node;
    relay->state->processor = processor;
    // Served with the knobs, on their tick: a mark's period keeps a timer running while the editor
    // is open, and one of 5 ms woke an idle editor 200 times a second.
    relay->mark = std::make_unique<tarsel::glint::RefreshMark>(parameterKnobs::refreshPeriod,
                                                               [state = relay->state] { serveRelay(*state); });
    relay->state->mark = relay->mark->handle();
    // The listener ends with the node, and already when the node leaves the view, on the thread
    // that removes it.
    relay->propertyListener = processor->connectPropertyListener(
        [state = relay->state](void*, const tarsel::com::events::PropertyChanged& event) {
            onStateChanged(event, *state);
        },
        std::weak_ptr<void>(node));
    relay->removingListener = node->removingEvents().addEventListener(
        [listener = relay->propertyListener](void*, const components::OnRemoving&) { listener.disconnect(); });
    stateRelays().add(std::move(relay));

    const std::string status = processor->getStatusText();
    if (!status.empty()) node->setLowerFlagText(status);
}

// ---- connecting --------------------------------------------------------------------------------

/// The position of a connectable kind in the order in which kinds are tested and pairs are handed on.
template <class T>
constexpr int kindPosition() {
    if constexpr (std::is_same_v<T, InputPin>)
        return 1;
    else if constexpr (std::is_same_v<T, OutputPin>)
        return 2;
    else if constexpr (std::is_same_v<T, EntryPin>)
        return 3;
    else if constexpr (std::is_same_v<T, ExitPin>)
        return 4;
    else
        return 5;
}

/// One connect: an operation for each pair of kinds that can be joined, nothing for the others.
/// The pair arrives in the order of the kinds' positions.
class ConnectExecutor {
public:
    using ComponentPtr = IGwlControl::ComponentPtr;
    explicit ConnectExecutor(IGwlControl::ViewPtr view) : view(std::move(view)) {}

    ComponentPtr operator()(InputPin& input, OutputPin& output) { return connectNodes(view, own(output), own(input)); }
    ComponentPtr operator()(InputPin& input, EntryPin& entry) { return connectNodes(view, own(entry), own(input)); }
    ComponentPtr operator()(OutputPin& output, ExitPin& exit) { return connectNodes(view, own(output), own(exit)); }
    ComponentPtr operator()(EntryPin& entry, ExitPin& exit) { return connectNodes(view, own(entry), own(exit)); }
    ComponentPtr operator()(StdKnob& first, StdKnob& second) {
        // A knob dropped on itself would connect a parameter to itself.
        if (&first == &second) return {};
        return connectParameters(view, own(first), own(second));
    }
    /// Two kinds that are not joined.
    template <class A, class B>
    ComponentPtr operator()(A& /*first*/, B& /*second*/) {
        return {};
    }
    /// A component of no connectable kind.
    ComponentPtr fallback() { return {}; }

private:
    /// The component's own pointer, empty when its self link has gone.
    template <class T>
    static ComponentPtr own(T& component) {
        return std::dynamic_pointer_cast<T>(component.getNodePtr());
    }

    IGwlControl::ViewPtr view;
};

/// Calls `f` with the component as its connectable kind, testing the kinds in their order.
template <class F>
IGwlControl::ComponentPtr withKind(GwlComponent* component, ConnectExecutor& executor, F&& f) {
    if (auto* input = dynamic_cast<InputPin*>(component)) return f(*input);
    if (auto* output = dynamic_cast<OutputPin*>(component)) return f(*output);
    if (auto* entry = dynamic_cast<EntryPin*>(component)) return f(*entry);
    if (auto* exit = dynamic_cast<ExitPin*>(component)) return f(*exit);
    if (auto* knob = dynamic_cast<StdKnob*>(component)) return f(*knob);
    return executor.fallback();
}

IGwlControl::ComponentPtr dispatchConnect(ConnectExecutor& executor, GwlComponent* first, GwlComponent* second) {
    return withKind(first, executor, [&](auto& a) {
        return withKind(second, executor, [&](auto& b) {
            using A = std::remove_reference_t<decltype(a)>;
            using B = std::remove_reference_t<decltype(b)>;
            if constexpr (kindPosition<B>() < kindPosition<A>())
                return executor(b, a);
            else
                return executor(a, b);
        });
    });
}

/// Takes back a model connection that has no view after all.
void undoConnection(const ControllerMap& map, const std::shared_ptr<GwlComponent>& connectionView,
                    const std::shared_ptr<processing::IConnection>& connection) noexcept {
    try {
        map.second->unregisterPair(connectionView, connection);
    } catch (...) {
    }
    try {
        connection->remove(map.first);
    } catch (...) {
    }
}

template <class Model, class Tag, class Call>
IGwlControl::ComponentPtr connectModels(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& from,
                                        const IGwlControl::ComponentPtr& to, Call call) {
    const ControllerMap map = getControllerMap(view);
    auto sourceModel = from ? map.second->getModelObject(from) : nullptr;
    auto targetModel = to ? map.second->getModelObject(to) : nullptr;
    if (!sourceModel || !targetModel) throw IllegalStateException("tried to connect NULL object(s).", source, "412");
    auto sourceTyped = std::dynamic_pointer_cast<Model>(sourceModel);
    auto targetTyped = std::dynamic_pointer_cast<Model>(targetModel);
    if (!sourceTyped || !targetTyped || sourceTyped == targetTyped) return {};
    std::shared_ptr<processing::IConnection> connection = call(*map.first, sourceTyped, targetTyped);
    if (!connection) return {};
    auto connectionView = components::createConnectionView<Tag>();
    try {
        connectionView->setSource(from);
        connectionView->setTarget(to);
        if (!map.second->registerPair(connectionView, connection))
            throw IllegalStateException("the new connection is paired already", source, std::to_string(__LINE__));
        view->addComponent(connectionView, connectionZ, false);
    } catch (...) {
        undoConnection(map, connectionView, connection);
        throw;
    }
    return connectionView;
}

// ---- adding --------------------------------------------------------------------------------------

/// Hands the components to the selection as one group, each placed by the selection itself.
void selectAll(const std::shared_ptr<components::GwlSelection>& selection,
               const std::vector<IGwlControl::ComponentPtr>& list) {
    if (auto formatter = selection->getFormatter()) formatter->setGroupSize(list.size());
    for (const auto& component : list) selection->add(component, unsetPoint);
}

/// The node's processor, or empty when the node has no model object.
std::shared_ptr<processing::IProcessor> processorOf(const IGwlControl::ViewPtr& view,
                                                    const IGwlControl::NodePtr& node) {
    auto map = processing::getViewModelMapOfView(view);
    if (!map) return {};
    return std::dynamic_pointer_cast<processing::IProcessor>(map->getModelObject(node));
}

/// Makes the parameter's knob beside the node at (x + w/2 + dx, y + dy) and lists it.
void addKnobAt(const IGwlControl::ViewPtr& view, std::vector<IGwlControl::ComponentPtr>& list,
               const IGwlControl::NodePtr& node, const std::shared_ptr<processing::IParameter>& parameter, double dx,
               double dy) {
    auto knob = parameterKnobs::createKnobForParameter(view, node, parameter);
    if (!knob) return;
    knob->setLocation(node->getX() + node->getWidth() / 2.0 + dx, node->getY() + dy);
    list.push_back(knob);
}

void addOutputParameterKnobs(const IGwlControl::ViewPtr& view, std::vector<IGwlControl::ComponentPtr>& list,
                             const IGwlControl::NodePtr& node) {
    auto processor = processorOf(view, node);
    if (!processor) return;
    processing::ModelObject::ParameterList parameters;
    processor->getParameters("output parameter", parameters);
    for (const auto& parameter : parameters) addKnobAt(view, list, node, parameter, 15.0, -15.0);
}

void addParameterKnobsByIndex(const IGwlControl::ViewPtr& view, std::vector<IGwlControl::ComponentPtr>& list,
                              const IGwlControl::NodePtr& node, const std::vector<std::size_t>& indices) {
    auto processor = processorOf(view, node);
    if (!processor) return;
    processing::ModelObject::ParameterList parameters;
    processor->getParameters("*", parameters);
    // A missing index leaves its row empty: the next knob keeps its own row.
    for (std::size_t k = 0; k < indices.size(); ++k)
        if (indices[k] < parameters.size())
            addKnobAt(view, list, node, parameters[indices[k]], 55.0, -15.0 + 35.0 * static_cast<double>(k));
}

void addPluginParameterKnobs(const IGwlControl::ViewPtr& view, std::vector<IGwlControl::ComponentPtr>& list,
                             const IGwlControl::NodePtr& node, std::size_t count) {
    auto processor = processorOf(view, node);
    if (!processor) return;
    processing::ModelObject::ParameterList parameters;
    processor->getParameters(".", parameters);
    for (std::size_t i = 0; i < count && i < parameters.size(); ++i)
        addKnobAt(view, list, node, parameters[i], 35.0, 40.0 + 35.0 * static_cast<double>(i));
}

using FlagsByTarget = std::unordered_map<const components::GwlComponent*, std::shared_ptr<components::GwlFlag>>;

/// The flags standing on the components of `list` (the first one added for each), looked up in
/// what the placement keeps of the pane: a walk of the pane for them (a node without a flag is
/// never done) grew every add with the circuit.
FlagsByTarget flagsOn(const IGwlControl::ViewPtr& view, const std::vector<IGwlControl::ComponentPtr>& list) {
    FlagsByTarget flags;
    for (const auto& component : list)
        if (component) flags.emplace(component.get(), components::groupPlacement::firstFlagOn(*view, component.get()));
    return flags;
}

/// Moves the new knobs down where needed so that each knob's flag, which rises from the knob's
/// centre, stands clear below the knob before it and that knob's flag, and the first one clear
/// below the node's own flag (a plug-in's) where the two would meet: a node's flags never cover
/// one another.
void spaceKnobFlags(const IGwlControl::ViewPtr& view, const std::vector<IGwlControl::ComponentPtr>& list) {
    constexpr double gap = 4.0;
    const FlagsByTarget flags = flagsOn(view, list);
    // The flag standing on the component; empty without one.
    const auto flagOn = [&](const IGwlControl::ComponentPtr& component) {
        const auto found = flags.find(component.get());
        return found == flags.end() ? nullptr : found->second;
    };
    const auto flagHeight = [&](const IGwlControl::ComponentPtr& component) {
        const auto flag = flagOn(component);
        return flag ? static_cast<double>(flag->getHeight()) : 0.0;
    };
    // The node's flag, where it stands once placed: its bottom-left corner on the node's centre.
    double nodeFlagLeft = 0.0, nodeFlagRight = 0.0, nodeFlagBottom = -std::numeric_limits<double>::infinity();
    if (!list.empty() && !std::dynamic_pointer_cast<GwlParameter>(list.front()))
        if (const auto flag = flagOn(list.front())) {
            const auto& node = list.front();
            nodeFlagLeft = node->getX() + node->getWidth() / 2.0;
            nodeFlagRight = nodeFlagLeft + flag->getWidth();
            nodeFlagBottom = node->getY() + node->getHeight() / 2.0;
        }
    IGwlControl::ComponentPtr previous;
    for (const auto& component : list) {
        if (!std::dynamic_pointer_cast<GwlParameter>(component)) continue;
        double floor = -std::numeric_limits<double>::infinity();
        if (previous) {
            floor = previous->getY() + previous->getHeight();
        } else if (const auto flag = flagOn(component)) {
            const double left = component->getX() + component->getWidth() / 2.0;
            if (left < nodeFlagRight && left + flag->getWidth() > nodeFlagLeft) floor = nodeFlagBottom;
        }
        const double lowest = floor + gap + flagHeight(component) - component->getHeight() / 2.0;
        if (component->getY() < lowest) component->setLocation(component->getX(), lowest);
        previous = component;
    }
}

std::map<std::type_index, PostAddHook> buildPostAddHooks() {
    namespace types = components::processorTypes;
    const PostAddHook outputKnobs = addOutputParameterKnobs;
    const auto byIndex = [](std::vector<std::size_t> indices) -> PostAddHook {
        return [indices](const auto& view, auto& list, const auto& node) {
            addParameterKnobsByIndex(view, list, node, indices);
        };
    };
    return {
        {typeid(GwlConcreteProcessor<types::PeakTracker>), outputKnobs},
        {typeid(GwlConcreteProcessor<types::ADSR>), outputKnobs},
        {typeid(GwlConcreteProcessor<types::Volume>), byIndex({0})},
        {typeid(GwlConcreteProcessor<types::Pan>), byIndex({0})},
        {typeid(GwlConcreteProcessor<types::InSwitch>), byIndex({0})},
        {typeid(GwlConcreteProcessor<types::OutSwitch>), byIndex({0})},
        {typeid(GwlConcreteProcessor<types::InStep>), byIndex({0, 1, 6})},
        {typeid(GwlConcreteProcessor<types::OutStep>), byIndex({0, 1, 6})},
        {typeid(GwlConcreteProcessor<types::MIDIReceiver>), byIndex({0, 2, 8})},
        {typeid(GwlConcreteProcessor<types::Plugin>),
         [](const auto& view, auto& list, const auto& node) { addPluginParameterKnobs(view, list, node, 3); }},
    };
}

/// The pins a node shows for one side of its processor.
struct InputSide {
    static constexpr const char* what = "input";
    using Pin = InputPin;
    static std::shared_ptr<processing::INode> add(processing::IModelController& model,
                                                  const std::shared_ptr<processing::IProcessor>& processor) {
        return model.addInput(processor);
    }
    static void attach(GwlProcessorNode& node, const IGwlControl::ViewPtr& view, const std::shared_ptr<GwlIO>& pin) {
        node.addInput(view, pin);
    }
    static std::size_t count(const GwlProcessorNode& node) { return node.getInputs().size(); }
};
struct OutputSide {
    static constexpr const char* what = "output";
    using Pin = OutputPin;
    static std::shared_ptr<processing::INode> add(processing::IModelController& model,
                                                  const std::shared_ptr<processing::IProcessor>& processor) {
        return model.addOutput(processor);
    }
    static void attach(GwlProcessorNode& node, const IGwlControl::ViewPtr& view, const std::shared_ptr<GwlIO>& pin) {
        node.addOutput(view, pin);
    }
    static std::size_t count(const GwlProcessorNode& node) { return node.getOutputs().size(); }
};

template <class SideOf>
IGwlControl::PinPtr addPin(const IGwlControl::ViewPtr& view, const IGwlControl::NodePtr& node, bool withHover) {
    if (!node) return {};
    const ControllerMap map = getControllerMap(view);
    auto processor = std::dynamic_pointer_cast<processing::IProcessor>(map.second->getModelObject(node));
    if (!processor) return {};
    auto model = SideOf::add(*map.first, processor);
    if (!model) return {};
    std::shared_ptr<GwlIO> pin = SideOf::Pin::create();
    SideOf::attach(*node, view, pin);
    pin->setLabel(std::to_string(SideOf::count(*node)));
    map.second->registerPair(pin, model);
    listenForPinRemoval(model, pin, view);
    // A pin that follows no pointer (a script's) goes beside its node, clear of its other pins.
    if (!withHover) node->placeAddedPin(pin);
    if (withHover) {
        auto hover = components::GwlHover::create();
        view->addComponent(hover, hoverZ, false);
        hover->add(pin, unsetPoint);
        hover->setVisible(true);
    }
    return pin;
}

}  // namespace controlUnit

// ---- the process-wide parts ----------------------------------------------------------------------

bool RefreshStates(const std::weak_ptr<components::GwlProcessorNode>& weakNode, const SwitchState& oldState,
                   const SwitchState& newState) {
    using namespace controlUnit;
    auto node = weakNode.lock();
    if (!node) return true;
    const auto pinOf = [&node](const SwitchState& state) {
        return state.first ? node->getInput(state.second) : node->getOutput(state.second);
    };
    if (auto pin = pinOf(oldState)) pin->setFlag(GwlIO::ACTIVE_BIT, false);
    if (auto pin = pinOf(newState)) pin->setFlag(GwlIO::ACTIVE_BIT, true);
    return true;
}

void serveNodeStates() { controlUnit::stateRelays().serveNow(); }

void releaseNodeStates() { controlUnit::stateRelays().clear(); }

bool onModelObjectRemoval(const std::shared_ptr<processing::ModelObject>& model,
                          const std::weak_ptr<components::GwlCircuidView>& view) {
    return parameterKnobs::removeFromView(view, model);
}

IGwlControl::ComponentPtr connectNodes(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& source,
                                       const IGwlControl::ComponentPtr& target) {
    using namespace controlUnit;
    return connectModels<processing::INode, components::connectionTypes::IO>(
        view, source, target, [](processing::IModelController& model, const auto& from, const auto& to) {
            return model.connectNodes(from, to);
        });
}

IGwlControl::ComponentPtr connectParameters(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& source,
                                            const IGwlControl::ComponentPtr& target) {
    using namespace controlUnit;
    return connectModels<processing::IParameter, components::connectionTypes::Parameter>(
        view, source, target, [](processing::IModelController& model, const auto& from, const auto& to) {
            return model.connectParameters(from, to);
        });
}

const std::map<std::type_index, PostAddHook>& postAddHooks() {
    using namespace controlUnit;
    // Never destroyed: a view may still be added on the GUI thread while the process's statics go.
    static const auto* const hooks = new std::map<std::type_index, PostAddHook>(buildPostAddHooks());
    return *hooks;
}

void runPostAddHook(const IGwlControl::ViewPtr& view, std::vector<IGwlControl::ComponentPtr>& list,
                    const IGwlControl::NodePtr& node) {
    if (!node) return;
    const auto& hooks = postAddHooks();
    const auto& shown = *node;  // typeid of a plain reference: nothing evaluated inside it
    auto found = hooks.find(std::type_index(typeid(shown)));
    if (found == hooks.end()) return;
    try {
        found->second(view, list, node);
    } catch (...) {
        // A processor without its first knobs is still a processor: the user adds them by hand.
    }
}

// ---- the operations ------------------------------------------------------------------------------

void GwlControl::connectModelListeners(ViewPtr view, ComponentPtr component) {
    using namespace controlUnit;
    auto knob = std::dynamic_pointer_cast<GwlParameter>(component);
    auto node = std::dynamic_pointer_cast<GwlProcessorNode>(component);
    if (!knob && !node) return;
    getControllerMap(view);  // a view of no instance fails as every operation does
    if (knob) parameterKnobs::connectKnobListeners(view, knob);
    if (node) hookProcessorNode(view, node);
}

void GwlControl::registerWindow(std::shared_ptr<tarsel::glint::components::Window> /*window*/,
                                const std::string& /*key*/) {}

void GwlControl::addProcessor(ViewPtr view, NodePtr node) {
    using namespace controlUnit;
    if (!node) return;
    getControllerMap(view);
    auto root = view->getRootPane();
    // The caller made the model processor for this node: it must hear that the node is not shown.
    if (!root) throw IllegalStateException("processor not added: the circuit view is in no window", source, "985");
    TreeLock lock(root->getLock(), tarsel::com::lockTimeouts::thirtySeconds, TreeDeadlock<989>{}, __FILE__, __LINE__);
    std::vector<ComponentPtr> list{node};
    try {
        view->addComponent(node, processorZ, false);
        node->layoutIOs();
        connectModelListeners(view, node);
        auto selection = view->getSelection();
        // The new group alone is selected: a frame over earlier groups would take their presses.
        selection->clearSelection();
        selection->setVisible(true);
        runPostAddHook(view, list, node);
        spaceKnobFlags(view, list);
        list.insert(list.end(), node->getInputs().begin(), node->getInputs().end());
        list.insert(list.end(), node->getOutputs().begin(), node->getOutputs().end());
        selectAll(selection, list);
        components::groupPlacement::placeSelectionInView(*view);
    } catch (...) {
        // Nothing of a processor that failed stays in the view: knobs, pins (their connectors
        // leave with them), the node.
        std::vector<ComponentPtr> shown = list;
        shown.insert(shown.end(), node->getInputs().begin(), node->getInputs().end());
        shown.insert(shown.end(), node->getOutputs().begin(), node->getOutputs().end());
        auto map = processing::getViewModelMapOfView(view);
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            try {
                if (!*it) continue;
                view->remove(*it);
                // The knobs made here were paired here; the node and its pins were paired by the
                // caller, who removes their model objects.
                if (map && std::dynamic_pointer_cast<GwlParameter>(*it))
                    map->unregisterPair(*it, map->getModelObject(*it));
            } catch (...) {
            }
        }
        throw;
    }
}

void GwlControl::addKnob(ViewPtr view, ComponentPtr knob) {
    getControllerMap(view);
    parameterKnobs::addKnob(view, knob);
}

IGwlControl::EntryAndExit GwlControl::createEntryAndExit(ViewPtr view) {
    using namespace controlUnit;
    const ControllerMap map = getControllerMap(view);
    std::shared_ptr<GwlIO> entry = EntryPin::create();
    view->addComponent(entry, pinZ, false);
    map.second->registerPair(entry, map.first->getEntryNode());
    std::shared_ptr<GwlIO> exit = ExitPin::create();
    view->addComponent(exit, pinZ, false);
    map.second->registerPair(exit, map.first->getExitNode());
    return {entry, exit};
}

std::shared_ptr<tarsel::glint::components::PopupMenu> GwlControl::createSceneMenu(ViewPtr view) {
    return controllerMenus::createSceneMenu(view);
}

IGwlControl::ComponentPtr GwlControl::connect(ViewPtr view, ComponentPtr first, ComponentPtr second) {
    using namespace controlUnit;
    try {
        ConnectExecutor executor(std::move(view));
        return dispatchConnect(executor, first.get(), second.get());
    } catch (...) {
        // Whatever refused the connection, the caller sees only that there is none.
        return {};
    }
}

void GwlControl::handleMouseEvent(const tarsel::glint::components::events::MouseEvent& event) {
    controllerMenus::handleMouseEvent(event, shownPopupMenu);
}

IGwlControl::ComponentPtr GwlControl::addParameterKnob(ViewPtr view, ComponentPtr owner,
                                                       std::shared_ptr<processing::IParameter> parameter) {
    return parameterKnobs::addParameterKnob(view, owner, std::move(parameter));
}

IGwlControl::PinPtr GwlControl::addInput(ViewPtr view, NodePtr node, bool withHover) {
    using namespace controlUnit;
    return addPin<InputSide>(view, node, withHover);
}

IGwlControl::PinPtr GwlControl::addOutput(ViewPtr view, NodePtr node, bool withHover) {
    using namespace controlUnit;
    return addPin<OutputSide>(view, node, withHover);
}

GuardedAction GwlControl::createGuardedAction(ViewPtr view, ComponentPtr component, ViewAction action) {
    return controllerMenus::createGuardedAction(view, component, std::move(action));
}

void GwlControl::getOperatorNames(ViewPtr view, std::list<std::string>& names) {
    // A view of no instance offers nothing, without a word: its menu is merely empty.
    const std::shared_ptr<processing::IModelController> controller = processing::getModelControllerOfView(view);
    if (!controller) return;
    std::vector<std::string> offered;
    controller->getOperatorNames(offered);
    names.insert(names.end(), offered.begin(), offered.end());
}

namespace controlUnit {

/// The model of a connection view as a parameter connection; empty for any other model object.
std::shared_ptr<processing::IParameterConnection> parameterConnectionOf(const ControllerMap& map,
                                                                        const IGwlControl::ComponentPtr& connection) {
    return std::dynamic_pointer_cast<processing::IParameterConnection>(map.second->getModelObject(connection));
}

}  // namespace controlUnit

void GwlControl::getConnectionOperators(ViewPtr view, ComponentPtr connection, OperatorEntries& operators) {
    const ControllerMap map = getControllerMap(view);
    const auto model = controlUnit::parameterConnectionOf(map, connection);
    if (!model) return;
    // The count is read again after every entry.
    for (std::uint32_t position = 0; position < model->getNumOperators(); ++position)
        operators.emplace_back(position, model->getOperatorName(position));
}

void GwlControl::removeOperatorAt(ViewPtr view, ComponentPtr connection, std::uint64_t position) {
    const ControllerMap map = getControllerMap(view);
    const auto model = controlUnit::parameterConnectionOf(map, connection);
    // Compared before it is narrowed to the model's index: a position beyond the chain (however
    // large) removes nothing.
    if (!model || position >= model->getNumOperators()) return;
    model->removeOperatorAt(static_cast<std::uint32_t>(position));
    // As after adding: the listeners (the browser's entry of the connection) drop what they show
    // of the removed operator.
    if (view) view->fireViewEvent(components::GwlCircuidViewEvent::Changed, connection);
}

// The extra windows of the editor (ControllerWindows): each request opens a new one, off the GUI
// thread none.
void GwlControl::openSceneBrowser(ViewPtr view, const std::string& selectionPath) {
    controllerWindows::openRememberingSceneBrowser(view, selectionPath);
}
void GwlControl::openSetupDialog(ViewPtr view) {
    controllerWindows::requireGuiThread();
    auto window = components::SetupWindow::create(controllerWindows::parentWindowOf(view));
    // Announced to the controller handed out, as the other windows are.
    instance(view)->registerWindow(window, controllerWindows::EXTRA_WINDOW_KEY);
    auto setup = std::make_shared<components::SetupCtrl>();
    // Without the plug-in object behind the view the controller refuses scans and measures nothing.
    if (processing::GridwellPlug* plug = processing::getPlugOfView(view)) {
        setup->setHostInfo(plug->getHostInfoAdapter());
        setup->setView(view);
        // The window stays open when a loaded state replaces the view, and works on the new one.
        const std::weak_ptr<components::SetupCtrl> weakSetup = setup;
        controllerWindows::followReplacingView(window, view, [weakSetup](const ViewPtr& shown) {
            if (auto alive = weakSetup.lock()) alive->setView(shown);
        });
    }
    window->setCtrl(setup);
    window->validate();
    window->setLocationRelativeTo(nullptr);
    window->open();
}
void GwlControl::openAboutDialog(ViewPtr view) {
    controllerWindows::requireGuiThread();
    auto about = components::About::create(controllerWindows::parentWindowOf(view));
    // No view trigger: the box stays when a loaded state replaces the view.
    instance(view)->registerWindow(about, controllerWindows::EXTRA_WINDOW_KEY);
    about->validate();
    about->setLocationRelativeTo(nullptr);
    about->open();
    // A click in the circuit closes the box too; the listener lapses with the box.
    auto pane = view ? view->getContentPane() : nullptr;
    if (!pane) return;
    std::weak_ptr<components::About> weak = about;
    pane->mouseEvents().addTrackedEventListener(
        [weak](void*, const tarsel::glint::components::events::MouseEvent& event) {
            if (event.getType() != tarsel::glint::components::events::MouseEvent::GLINT_MOUSE_CLICKED) return;
            if (auto shown = weak.lock()) shown->close();
        },
        weak);
}
void GwlControl::showProcessorDetails(ViewPtr view, NodePtr node) {
    controllerWindows::openProcessorDetailsWindow(view, node);
}
void GwlControl::showConnectionDetails(ViewPtr view, ComponentPtr connection) {
    controllerWindows::openConnectionDetailsWindow(view, connection);
}
void GwlControl::openCloseEditor(ViewPtr view, NodePtr node) { controllerWindows::toggleEditor(view, node); }
void GwlControl::addOperator(ViewPtr view, ComponentPtr connection, const std::string& operatorName) {
    const ControllerMap map = getControllerMap(view);
    const auto model = std::dynamic_pointer_cast<processing::IConnection>(map.second->getModelObject(connection));
    if (!model) return;
    // An unknown name throws here, before the event: the chain and the listeners stay as they were.
    map.first->addOperator(model, operatorName);
    // Also for an audio connection, whose chain the model leaves alone.
    if (view) view->fireViewEvent(components::GwlCircuidViewEvent::Changed, connection);
}

void GwlControl::removeComponents(ViewPtr view, ComponentPtr component) {
    using namespace controlUnit;
    if (std::dynamic_pointer_cast<GwlIO>(component)) return;  // pins, entry and exit stay
    if (!view || !component) return;
    auto root = view->getRootPane();
    if (!root) return;
    TreeLock lock(root->getLock(), tarsel::com::lockTimeouts::thirtySeconds, TreeDeadlock<1037>{}, __FILE__, __LINE__);
    const ControllerMap map = getControllerMap(view);
    auto model = map.second->getModelObject(component);
    try {
        // A removal that the model refused (a listener said no, the graph kept the object) keeps
        // the component and its pair.
        if (model && !model->remove(map.first)) return;
        map.second->unregisterPair(component, model);
        view->remove(component);
        view->redraw();
        // The saved circuit changed: its host hears of it.
        processing::noteStateChangedOfView(view);
    } catch (const std::exception& e) {
        components::showErrorMessage("removing of " + component->getName() + " failed: " + e.what());
    } catch (...) {
        components::showErrorMessage("removing of " + component->getName() + " failed: unkown error");
    }
}

}  // namespace gwl::gui
