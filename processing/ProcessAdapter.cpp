/*
 * Feeds an adapter's input pins with one block from the graph and then runs the adapter on it. The
 * nodes hold plain pointers back to their adapter, which its destructor clears, so a node that
 * outlives it finds null. The delay set on the adapter node prepares the pin streams that the
 * block processing reads, so the input alignment must be in place before the delay is set.
 */
#include "processing/ProcessAdapter.h"

#include "com/kexError/KEXError.h"

namespace processing {

namespace {
// The plain pointer becomes a shared one through the adapter's weak self reference, so a detached
// pin and an expired adapter both give an empty result.
std::shared_ptr<ProcessAdapter> ownerOf(ProcessAdapter* adapter) {
    if (!adapter) return {};
    return std::dynamic_pointer_cast<ProcessAdapter>(adapter->getSelf().lock());
}

// The offset at which an input of delay d joins inputs aligned to `aligned`.
inline std::uint64_t inputOffsetOf(std::uint64_t aligned, std::uint64_t d) { return aligned > d ? aligned - d : 0; }
}  // namespace

ProcessAdapter::ProcessAdapter(const std::shared_ptr<IHostInfo>& hostInfo, std::uint64_t numInputs,
                               std::uint64_t numOutputs)
    : PObject("unnamed"), outputNodes(numOutputs), inputNodes(numInputs), hostInfo(hostInfo) {
    node = makePObject<ProcessAdapterNode>(this);
    for (std::uint64_t i = 1; i <= numInputs; ++i)
        inputNodes[i - 1] = makePObject<InputNode>(this, "ProcessAdapter InputNode(" + std::to_string(i) + ")");
    for (std::uint64_t i = 1; i <= numOutputs; ++i)
        outputNodes[i - 1] = makePObject<OutputNode>(this, "ProcessAdapter OutputNode(" + std::to_string(i) + ")");
    noteFirstPins();
}

ProcessAdapter::ProcessAdapter() : PObject("unnamed") {}

ProcessAdapter::~ProcessAdapter() {
    // Nodes may outlive their adapter (a graph or a view still holds them): they must not reach
    // back into it.
    if (node) node->detach();
    for (auto& pin : inputNodes)
        if (pin) pin->detach();
    for (auto& pin : outputNodes)
        if (pin) pin->detach();
}

std::shared_ptr<ProcessAdapter::InputNode> ProcessAdapter::getInputNode(std::uint64_t i) {
    if (i >= inputNodes.size()) KEX_THROW(com::kexError::IndexOutOfBoundException, "OutOfBound-InputNodes");
    return inputNodes[i];
}

std::shared_ptr<ProcessAdapter::OutputNode> ProcessAdapter::getOutputNode(std::uint64_t i) {
    if (i >= outputNodes.size()) KEX_THROW(com::kexError::IndexOutOfBoundException, "OutOfBound-OutputNodes");
    return outputNodes[i];
}

// Appending may move the list's storage while processIn walks it by reference, so a pin must not
// be added during processing.
std::shared_ptr<ProcessAdapter::InputNode> ProcessAdapter::addInputNode(const std::string& name) {
    auto pin = makePObject<InputNode>(this, name);
    inputNodes.push_back(pin);
    noteFirstPins();
    return pin;
}

std::shared_ptr<ProcessAdapter::OutputNode> ProcessAdapter::addOutputNode(const std::string& name) {
    auto pin = makePObject<OutputNode>(this, name);
    outputNodes.push_back(pin);
    noteFirstPins();
    return pin;
}

// Must run after every change to the lists: processIn dereferences the first input without a null
// check when there is exactly one pin.
void ProcessAdapter::noteFirstPins() noexcept {
    firstInput = inputNodes.empty() ? nullptr : inputNodes.front().get();
    firstOutput = outputNodes.empty() ? nullptr : outputNodes.front().get();
}

void ProcessAdapter::setInputDelays(std::uint64_t delay) {
    // A lone pin has nothing to be aligned with, and processIn bypasses its stream.
    if (inputNodes.size() < 2) return;
    for (auto& pin : inputNodes) {
        auto& stream = pin->getStream();
        stream.setup(stream.getBlock(), delay);
    }
}

template <class Side>
std::shared_ptr<ProcessAdapter> ProcessAdapter::PinNode<Side>::getProcessAdapter() const {
    return ownerOf(adapter);
}

// The member body above is visible only here, so other sources link against these two
// instantiations.
template class ProcessAdapter::PinNode<ProcessAdapter::InputSide>;
template class ProcessAdapter::PinNode<ProcessAdapter::OutputSide>;

void ProcessAdapterNode::setDelay(std::uint64_t value) {
    // The pins are aligned to the latest input; the adapter's own latency comes on top of that.
    if (adapter) adapter->setInputDelays(inputDelay);
    delay = value;
}

void ProcessAdapterNode::processIn(std::uint32_t n) {
    if (!adapter) return;
    const auto& pins = adapter->getInputNodes();
    if (pins.size() == 1) {
        ProcessAdapter::InputNode& pin = *adapter->getFirstInputNode();
        pin.process(pin.gather(n), n);
    } else {
        for (const auto& pinPointer : pins) {
            ProcessAdapter::InputNode& pin = *pinPointer;
            if (inputDelay != 0) {
                // Every pin passes its stream, so all pins come out aligned to the same moment.
                auto& stream = pin.getStream();
                for (ProcessorNode* p : pin.getPredecessors()) {
                    if (!p->isActive()) continue;
                    // With an alignment of 100, a predecessor of delay 30 joins at offset 70 and
                    // one of delay 100 at 0; a larger delay also gives 0 instead of wrapping
                    // around.
                    stream.add(*p->popFrames(), n, inputOffsetOf(inputDelay, p->getDelay()));
                }
                Frames& own = pin.getFrames();
                stream.read(n, own.getChannels());
                pin.PushAndCopy(&own, n);
            } else {
                pin.process(pin.gather(n), n);
            }
        }
    }
    // Comes last because the adapter pops one block from every input pin; with no input pins the
    // loop does nothing and the adapter still runs.
    adapter->process(n);
}

}  // namespace processing
