// The base of everything in the graph that processes audio as a unit with pins: built-in
// processors, hosted plug-ins, remote-channel receivers. An adapter owns one input node per
// input pin, one output node per output pin and one adapter node that stands for it in the
// processing order; the graph connects every input node to the adapter node and the adapter
// node to every output node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "com/Serializable.h"
#include "com/events/EventSender.h"
#include "processing/IHostInfo.h"
#include "processing/PObject.h"
#include "processing/ProcessorNode.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace processing {

/// Sent by a processor whose pins changed.
struct IOChangedEvent : com::events::Event {};

class ProcessAdapterNode;

class ProcessAdapter : public PObject,
                       public com::events::EventSender<IOChangedEvent>,
                       public tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged> {
public:
    // The two kinds of pin are one class on either side: distinct types, so that the graph and the
    // saved state tell them apart, with one body.
    struct InputSide;
    struct OutputSide;
    template <class Side>
    class PinNode;
    using InputNode = PinNode<InputSide>;
    using OutputNode = PinNode<OutputSide>;

    using PropertySender = tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged>;
    using IOChangedSender = com::events::EventSender<IOChangedEvent>;

    /// Pins named "ProcessAdapter InputNode(i)" and "ProcessAdapter OutputNode(i)", i from 1.
    ProcessAdapter(const std::shared_ptr<IHostInfo>& hostInfo, std::uint64_t numInputs, std::uint64_t numOutputs);
    /// No pins, no node, no host info: only for loading from an archive.
    ProcessAdapter();
    ~ProcessAdapter() override;

    /// The samples of delay the adapter adds. A change is announced as the property
    /// "process delay", which makes the graph rebuild its order and delays.
    virtual std::uint64_t getLatency() { return 0; }
    /// A text about the adapter's state for display.
    virtual std::string getStatusText() { return ""; }
    /// Processes one block: pops exactly one block from every input node and pushes exactly one
    /// block on every output node (PushAndCopy is safe on an output node that leads nowhere).
    virtual void process(std::uint32_t n) = 0;
    /// Input pin i; IndexOutOfBoundException "OutOfBound-InputNodes" when there is none.
    virtual std::shared_ptr<InputNode> getInputNode(std::uint64_t i);
    /// Output pin i; IndexOutOfBoundException "OutOfBound-OutputNodes" when there is none.
    std::shared_ptr<OutputNode> getOutputNode(std::uint64_t i);

    std::uint64_t getNumInputNodes() const { return inputNodes.size(); }
    std::uint64_t getNumOutputNodes() const { return outputNodes.size(); }
    const std::shared_ptr<ProcessAdapterNode>& getNode() const { return node; }
    const std::vector<std::shared_ptr<InputNode>>& getInputNodes() const { return inputNodes; }
    const std::vector<std::shared_ptr<OutputNode>>& getOutputNodes() const { return outputNodes; }
    /// Input pin 0 and output pin 0 (null when there is none), for the processing road: the pins'
    /// lists lie elsewhere in memory, and reading them would be one more line of every adapter for
    /// every block.
    InputNode* getFirstInputNode() const noexcept { return firstInput; }
    OutputNode* getFirstOutputNode() const noexcept { return firstOutput; }
    std::shared_ptr<IHostInfo> getHostInfo() const { return hostInfo.lock(); }

    /// Appends a new pin with the given name and returns it.
    std::shared_ptr<InputNode> addInputNode(const std::string& name);
    std::shared_ptr<OutputNode> addOutputNode(const std::string& name);

    /// With two or more input pins, sets every pin's stream up for (its block, delay), zeroed.
    void setInputDelays(std::uint64_t delay);

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<PObject>(*this);
        ar & hostInfo;
        ar & inputNodes;
        ar & outputNodes;
        ar & node;
        if constexpr (Archive::is_loading::value) noteFirstPins();
    }

protected:
    // `process` reaches its pins through these, not through getInputNode/getOutputNode: copying a
    // shared pointer writes the pin's reference counts, which a save takes at every object it
    // writes, so every block would have to take those lines back from the saving thread.
    std::vector<std::shared_ptr<OutputNode>> outputNodes;
    std::vector<std::shared_ptr<InputNode>> inputNodes;
    std::shared_ptr<ProcessAdapterNode> node;
    std::weak_ptr<IHostInfo> hostInfo;

private:
    void noteFirstPins() noexcept;

    // The lists' first pins, kept whenever the lists change.
    InputNode* firstInput = nullptr;
    OutputNode* firstOutput = nullptr;
};

/// A pin of an adapter. An input pin is fed by its adapter's node and popped by the adapter's
/// process; an output pin is filled by its adapter's process and popped by its successors.
template <class Side>
class ProcessAdapter::PinNode final : public NOPNode {
public:
    PinNode(ProcessAdapter* adapter = nullptr, const std::string& name = "unnamed") : NOPNode(name), adapter(adapter) {}
    void processIn(std::uint32_t) override {}
    /// The owning adapter, empty when it is gone.
    std::shared_ptr<ProcessAdapter> getProcessAdapter() const;
    ProcessAdapter* getAdapter() const { return adapter; }
    /// Called by the adapter's destructor.
    void detach() { adapter = nullptr; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<NOPNode>(*this);
        ar & adapter;
    }

private:
    ProcessAdapter* adapter;
};

/// The adapter's place in the processing order: feeds the input pins, then runs the adapter.
class ProcessAdapterNode : public ProcessorNode, public com::Serializable {
public:
    explicit ProcessAdapterNode(ProcessAdapter* adapter = nullptr) : ProcessorNode("unnamed"), adapter(adapter) {}

    void process(Frames*, std::uint32_t) override {}
    /// Sets the input pins' streams up for the input alignment, then stores the delay.
    void setDelay(std::uint64_t value) override;
    void processIn(std::uint32_t n) override;
    std::uint64_t getLatency() override { return adapter ? adapter->getLatency() : 0; }
    ProcessAdapter* getAdapter() const { return adapter; }
    /// Called by the adapter's destructor.
    void detach() { adapter = nullptr; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<ProcessorNode>(*this);
        ar & adapter;
    }

private:
    ProcessAdapter* adapter;
    friend struct testkit::GraphAccess;
};

}  // namespace processing
