#include "processing/ProcessorAdapter.h"

#include <algorithm>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "com/kexError/KEXError.h"
#include "processing/IModelController.h"
#include "processing/IPlugin.h"
#include "processing/PointersIntoMembers.h"
#include "processing/concreteAdapter/MidiEventProcessor.h"
#include "processing/concreteAdapter/VariableIOAdapters.h"
#include "processing/parameter/HasParameter.h"

namespace gwl::processing {

namespace pparam = ::processing::parameter;

const std::string ProcessorAdapter::defaultGroup = ".";
const std::string ProcessorAdapter::outputGroup = "output parameter";
const std::string ProcessorAdapter::midiGroup = "midi config";
const std::string ProcessorAdapter::editorPositionGroup = "editor";

namespace {

std::string groupOf(const pparam::Parameter& parameter) {
    return parameter.getGroup().empty() ? ProcessorAdapter::defaultGroup : parameter.getGroup();
}

// The cached pin at `index`; the cache follows the processor's current pin count. An index past
// the pins meets the processor's own range check.
template <class Get>
std::shared_ptr<NodeAdapter> pinAt(std::vector<std::shared_ptr<NodeAdapter>>& pins, std::uint64_t count,
                                   std::uint64_t index, const Get& get, const char* outOfBound) {
    if (pins.size() != count) pins.resize(count);
    if (index < pins.size() && pins[index]) return pins[index];
    auto node = get(index);
    if (index >= pins.size()) KEX_THROW(com::kexError::IndexOutOfBoundException, outOfBound);
    pins[index] = NodeAdapter::create(node);
    return pins[index];
}

// Where `node` sits among the processor's pins; the end when it is not there.
template <class Node>
std::uint64_t indexOf(const std::vector<std::shared_ptr<Node>>& nodes, const std::shared_ptr<Node>& node) {
    return static_cast<std::uint64_t>(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
}

}  // namespace

ProcessorAdapter::~ProcessorAdapter() = default;

bool ProcessorAdapter::removeFrom(const std::shared_ptr<IModelController>& controller) {
    return controller->removeProcessor(getSelfProcessor());
}

void ProcessorAdapter::setName(const std::string& name) { processor->setName(name); }

std::string ProcessorAdapter::getName() const { return processor->getName(); }

bool ProcessorAdapter::confirmRemoval() {
    std::vector<std::shared_ptr<ModelObject>> owned;
    owned.reserve(inputs.size() + outputs.size() + parameters.size());
    // Empty entries (pins never asked for) are passed over by the check.
    owned.insert(owned.end(), inputs.begin(), inputs.end());
    owned.insert(owned.end(), outputs.begin(), outputs.end());
    for (const auto& relation : parameters) owned.push_back(relation.right);
    return confirmRemovalWithOwned(owned);
}

void ProcessorAdapter::getParameterGroups(std::set<std::string>& groups) const {
    for (const auto& relation : parameters) groups.insert(relation.left);
}

void ProcessorAdapter::getParameters(const std::string& group, ParameterList& list) const {
    if (isAllGroups(group)) {
        list.reserve(list.size() + parameters.size());
        for (const auto& relation : parameters) list.push_back(relation.right);
        return;
    }
    const auto range = parameters.left.equal_range(group);
    list.reserve(list.size() + static_cast<std::size_t>(std::distance(range.first, range.second)));
    for (auto it = range.first; it != range.second; ++it) list.push_back(it->second);
}

std::uint32_t ProcessorAdapter::getNumInputs() { return static_cast<std::uint32_t>(processor->getNumInputNodes()); }

std::uint32_t ProcessorAdapter::getNumOutputs() { return static_cast<std::uint32_t>(processor->getNumOutputNodes()); }

std::shared_ptr<INode> ProcessorAdapter::getInput(std::uint32_t index) {
    return pinAt(
        inputs, getNumInputs(), index, [this](std::uint64_t i) { return processor->getInputNode(i); },
        "OutOfBound-InputNodes");
}

std::shared_ptr<INode> ProcessorAdapter::getOutput(std::uint32_t index) {
    return pinAt(
        outputs, getNumOutputs(), index, [this](std::uint64_t i) { return processor->getOutputNode(i); },
        "OutOfBound-OutputNodes");
}

bool ProcessorAdapter::canAddInput() {
    return dynamic_cast<::processing::VariableInputAdapter*>(processor.get()) != nullptr;
}

bool ProcessorAdapter::canAddOutput() {
    return dynamic_cast<::processing::VariableOutputAdapter*>(processor.get()) != nullptr;
}

// The processor grows one pin through its Variable...Adapter side; the pin's adapter is filed
// where its node sits among `nodes`.
template <class Variable, class Node>
std::shared_ptr<INode> ProcessorAdapter::grow(Pins& pins, std::shared_ptr<Node> (Variable::*add)(),
                                              const std::vector<std::shared_ptr<Node>>& (PA::*nodes)() const) {
    auto* variable = dynamic_cast<Variable*>(processor.get());
    if (!variable) return {};
    auto node = (variable->*add)();
    if (!node) return {};
    return addPin(pins, indexOf(((*processor).*nodes)(), node), node);
}

std::shared_ptr<INode> ProcessorAdapter::addInput() {
    return grow(inputs, &::processing::VariableInputAdapter::addInput, &PA::getInputNodes);
}

std::shared_ptr<INode> ProcessorAdapter::addOutput() {
    return grow(outputs, &::processing::VariableOutputAdapter::addOutput, &PA::getOutputNodes);
}

std::shared_ptr<INode> ProcessorAdapter::addPin(Pins& pins, std::uint64_t index, const NodeAdapter::NodePtr& node) {
    // The adapter goes to its node's index, so that asking for that pin later gives this very
    // adapter, whether or not the earlier pins were ever asked for.
    auto adapter = NodeAdapter::create(node);
    if (pins.size() <= index) pins.resize(index + 1);
    pins[index] = adapter;
    refreshParameters();
    notifyListeners(this, IOChangedEvent{getSelfProcessor()});
    return adapter;
}

std::string ProcessorAdapter::getStatusText() { return processor->getStatusText(); }

boost::signals2::connection ProcessorAdapter::connectIOChangedListener(const IOChangedListener& listener) {
    return addEventListener(listener);
}

boost::signals2::connection ProcessorAdapter::connectIOChangedListener(const IOChangedListener& listener,
                                                                       const std::weak_ptr<void>& owner) {
    return addTrackedEventListener(listener, owner);
}

boost::signals2::connection ProcessorAdapter::connectPropertyListener(const PropertyListener& listener) {
    return processor->::processing::ProcessAdapter::PropertySender::addEventListener(listener);
}

boost::signals2::connection ProcessorAdapter::connectPropertyListener(const PropertyListener& listener,
                                                                      const std::weak_ptr<void>& owner) {
    return processor->::processing::ProcessAdapter::PropertySender::addTrackedEventListener(listener, owner);
}

void ProcessorAdapter::setProcessAdapter(const ProcessAdapterPtr& adapter) {
    processor = adapter;
    setupParameters();
}

ProcessorAdapter::AdapterPtr ProcessorAdapter::getParameterAdapter(const ParameterPtr& parameter) {
    auto found = parameterAdapters.find(parameter);
    if (found != parameterAdapters.end()) return found->second;
    auto adapter = ParameterAdapter::create(parameter);
    parameterAdapters.emplace(parameter, adapter);
    return adapter;
}

void ProcessorAdapter::addRelation(const std::string& group, const ParameterPtr& parameter) {
    if (!parameter) return;
    // An adapter already filed stays where it is (the right side is unique).
    parameters.insert(Groups::value_type(group, getParameterAdapter(parameter)));
}

void ProcessorAdapter::setupParameters() {
    if (auto* owner = dynamic_cast<pparam::HasParameter*>(processor.get())) {
        const std::uint64_t count = owner->numParameters();
        for (std::uint64_t i = 0; i < count; ++i) addParameterAdapter(owner->getParameter(i));
    }
    if (auto* producer = dynamic_cast<pparam::HasOutParameter*>(processor.get())) {
        const std::uint64_t count = producer->numOutParameters();
        for (std::uint64_t i = 0; i < count; ++i) addRelation(outputGroup, producer->getOutParameter(i));
    }
    if (auto* midi = dynamic_cast<::processing::MidiEventProcessor*>(processor.get())) {
        addRelation(midiGroup, midi->getChannelParameter());
        addRelation(midiGroup, midi->getSendParameter());
    }
    if (auto* plugin = dynamic_cast<IPlugin*>(processor.get())) {
        addRelation(editorPositionGroup, plugin->getEditorXParameter());
        addRelation(editorPositionGroup, plugin->getEditorYParameter());
    }
}

void ProcessorAdapter::refreshParameters() {
    auto* owner = dynamic_cast<pparam::HasParameter*>(processor.get());
    if (!owner) return;
    const std::uint64_t count = owner->numParameters();
    if (count == parameters.left.count(defaultGroup)) return;
    for (std::uint64_t i = 0; i < count; ++i) addParameterAdapter(owner->getParameter(i));
}

void ProcessorAdapter::addParameterAdapter(const ParameterPtr& parameter) {
    if (!parameter) return;
    addRelation(groupOf(*parameter), parameter);
}

// The IO-changed listeners and the adapter cache are not saved: a loaded adapter makes new
// parameter adapters for parameters it meets afterwards.
//
// The groups are written as their count and then (group, adapter) in the groups' order. Version 0
// wrote the bimap itself: where the order of a group's parameters differs from the container's
// own, the container writes pointers to its nodes, which are objects read in place. Its loader
// checks every such pointer against its own nodes before it follows one, so a version-0 state is
// read with pointers into members allowed for the bimap alone.
template <class Archive>
void ProcessorAdapter::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<IProcessor>(*this);
    ar << processor;
    ar << inputs;
    ar << outputs;
    const std::uint64_t count = parameters.size();
    ar << count;
    for (const auto& relation : parameters.left) {
        ar << relation.first;
        ar << relation.second;
    }
}

template <class Archive>
void ProcessorAdapter::load(Archive& ar, const unsigned int version) {
    ar >> boost::serialization::base_object<IProcessor>(*this);
    ar >> processor;
    ar >> inputs;
    ar >> outputs;
    parameters.clear();
    if (version == 0) {
        ::processing::PointersIntoMembers intoNodes(ar);
        ar >> parameters;
    } else {
        std::uint64_t count = 0;
        ar >> count;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::string group;
            AdapterPtr adapter;
            ar >> group;
            ar >> adapter;
            parameters.insert(Groups::value_type(group, adapter));
        }
    }
    if (!processor) KEX_THROW(com::kexError::SerializationError, "damaged processor in the saved state: no processor");
}

template void ProcessorAdapter::save(boost::archive::text_oarchive&, const unsigned int) const;
template void ProcessorAdapter::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::processing
