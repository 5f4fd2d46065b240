// The model object of one processor of the graph: built-in processors and remote-channel
// receivers directly, hosted plug-ins through PluginAdapter. It presents the processor's pins as
// node adapters (made when first asked for and kept), its parameters as parameter adapters sorted
// into named groups, adds pins to processors that can grow them, and forwards name, status text and
// property listeners to the processor. It processes no audio and does not touch the graph: the
// model controller puts new pins into the graph and removes the processor.
//
// No lock of its own: it runs on its caller's thread (the GUI thread, editor scripts, the loading
// of a saved state); pins are added inside the graph's edit session by the model controller.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/bimap.hpp>
#include <boost/bimap/multiset_of.hpp>
#include <boost/bimap/set_of.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include "processing/ModelInterfaces.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ProcessAdapter.h"
#include "tarsel/com/events/EventSender.h"

namespace gwl::processing {

class ProcessorAdapter : public IProcessor, public tarsel::com::events::EventSender<IProcessor::IOChangedEvent> {
public:
    using ProcessAdapterPtr = std::shared_ptr<::processing::ProcessAdapter>;
    using ParameterPtr = std::shared_ptr<::processing::parameter::Parameter>;
    using AdapterPtr = std::shared_ptr<ParameterAdapter>;
    /// (group name, adapter): groups in byte order, the order of adding within a group; every
    /// adapter at most once.
    using Groups = boost::bimap<boost::bimaps::multiset_of<std::string>,
                                boost::bimaps::set_of<AdapterPtr, std::owner_less<AdapterPtr>>>;

    /// The group of parameters that carry no group name of their own.
    static const std::string defaultGroup;         // "."
    static const std::string outputGroup;          // "output parameter"
    static const std::string midiGroup;            // "midi config"
    static const std::string editorPositionGroup;  // "editor"

    ProcessorAdapter() = default;
    ~ProcessorAdapter() override;

    /// Asks the controller to remove this processor (its removeProcessor with itself).
    bool removeFrom(const std::shared_ptr<IModelController>& controller) override;
    /// The processor's name, as given (no white space trimmed).
    void setName(const std::string& name) override;
    std::string getName() const override;
    /// Asks every pin adapter (pins never asked for are passed over) and every parameter adapter,
    /// all of them even after a refusal, and only when all agreed its own removal listeners.
    bool confirmRemoval() override;
    void getParameterGroups(std::set<std::string>& groups) const override;
    void getParameters(const std::string& group, ParameterList& parameters) const override;

    std::shared_ptr<IProcessor> getSelfProcessor() override { return selfAs<IProcessor>(); }
    std::uint32_t getNumInputs() override;
    std::uint32_t getNumOutputs() override;
    /// The pin of input node `index` (below getNumInputs; the processor's own range check throws
    /// otherwise); the same adapter for as long as the pin exists.
    std::shared_ptr<INode> getInput(std::uint32_t index) override;
    std::shared_ptr<INode> getOutput(std::uint32_t index) override;
    bool canAddInput() override;
    bool canAddOutput() override;
    /// A new output pin of a processor that can grow one, at the index of its node; listeners are
    /// told. Empty (nothing changes) for any other processor. The graph is not touched.
    std::shared_ptr<INode> addOutput() override;
    std::shared_ptr<INode> addInput() override;
    std::int32_t getNumPrograms() override { return 0; }
    std::string getProgramName(std::int32_t) override { return ""; }
    std::string getStatusText() override;
    void setProgram(std::int32_t) override {}
    boost::signals2::connection connectIOChangedListener(const IOChangedListener& listener) override;
    boost::signals2::connection connectIOChangedListener(const IOChangedListener& listener,
                                                         const std::weak_ptr<void>& owner) override;
    /// Listeners go to the processor's own property sender; the adapter keeps nothing.
    boost::signals2::connection connectPropertyListener(const PropertyListener& listener) override;
    boost::signals2::connection connectPropertyListener(const PropertyListener& listener,
                                                        const std::weak_ptr<void>& owner) override;
    /// Stores the processor and files its parameters into groups (added to what is there).
    virtual void setProcessAdapter(const ProcessAdapterPtr& adapter);
    virtual ProcessAdapterPtr getProcessAdapter() const { return processor; }

    /// The one adapter of `parameter` for this processor, made on first request.
    AdapterPtr getParameterAdapter(const ParameterPtr& parameter);
    const Groups& getGroups() const { return parameters; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;  // ProcessorAdapter.cpp
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    using Pins = std::vector<std::shared_ptr<NodeAdapter>>;

    void setupParameters();
    /// Files parameters that appeared with a new pin.
    void refreshParameters();
    void addParameterAdapter(const ParameterPtr& parameter);
    void addRelation(const std::string& group, const ParameterPtr& parameter);
    using PA = ::processing::ProcessAdapter;
    template <class Variable, class Node>
    std::shared_ptr<INode> grow(Pins& pins, std::shared_ptr<Node> (Variable::*add)(),
                                const std::vector<std::shared_ptr<Node>>& (PA::*nodes)() const);
    /// Files the new pin's adapter at its node's index and tells the listeners.
    std::shared_ptr<INode> addPin(Pins& pins, std::uint64_t index, const NodeAdapter::NodePtr& node);

    ProcessAdapterPtr processor;
    Pins inputs;
    Pins outputs;
    Groups parameters;
    std::map<ParameterPtr, AdapterPtr, std::owner_less<ParameterPtr>> parameterAdapters;
};

}  // namespace gwl::processing

BOOST_CLASS_VERSION(gwl::processing::ProcessorAdapter, 1)
