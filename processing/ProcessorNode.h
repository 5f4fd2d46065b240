// The nodes of the audio road. Each node is one vertex of the graph; it hands the block it
// produces to its active successors through its frame stack (one entry per successor, copies
// for all but the last), and each successor pops exactly one entry per block.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/split_member.hpp>

#include "com/Serializable.h"
#include "processing/Frames.h"
#include "processing/GenericDCStream.h"
#include "processing/PObject.h"

namespace processing {

/// The steps a node of the road offers to the graph.
class Processor {
public:
    virtual ~Processor() = default;
    /// Consumes the block and hands the result on.
    virtual void process(Frames* block, std::uint32_t n) = 0;
    /// Stores the node's delay in samples.
    virtual void setDelay(std::uint64_t delay) = 0;
    /// The node's step in the processing order.
    virtual void processIn(std::uint32_t n) = 0;
    virtual bool isStart() const = 0;
    /// True for the node whose PushAndCopy keeps the block on its own stack (the end node).
    virtual bool keepsFrames() const = 0;
    /// The samples of delay the node itself adds.
    virtual std::uint64_t getLatency() = 0;
};

class Graph;
namespace testkit {
struct GraphAccess;
}  // namespace testkit

// PObject comes first: every object of the saved state has its PObject at its own address, so a
// damaged object number that makes the archive take one object for another still finds the one
// owner the archive keeps for it (a PObject at another offset gave a second owner of the node).
class ProcessorNode : public PObject, public Processor {
public:
    /// What a rebuild gives a node for processing. The editing side keeps the plan of the last
    /// commit with the node (`getCommittedPlan`) and compares the next rebuild's against it, so
    /// that a commit carries only the nodes whose plan changed.
    struct Plan {
        bool active = false;
        std::uint64_t outCount = 0;
        std::uint64_t delay = 0;
        std::uint64_t inputDelay = 0;
        std::vector<ProcessorNode*> predecessors;
        std::uint64_t framesLength = 0;  // the own block (0: none, the node never needs one)
        bool hasStream = false;          // a ring, only where the processing road reads one
        std::uint64_t streamBlock = 0;
        std::uint64_t streamDelay = 0;
        std::uint64_t streamRoom = 0;  // samples each ring has room for
        std::uint64_t stackCapacity = 0;
        std::uint64_t copyCount = 0;     // copy buffers (one per out-edge, as the saved state counts them)
        std::uint64_t copyPrepared = 0;  // the first ones, sized for the block, that are copied into
        std::uint64_t copyLength = 0;
        bool operator==(const Plan&) const = default;
    };
    /// The resources of one node's new plan, made off the audio thread; `adopt` swaps them in and
    /// leaves the old ones here, to be freed off the audio thread too.
    struct Change {
        ProcessorNode* node = nullptr;
        Plan plan;
        std::vector<ProcessorNode*> predecessors;
        std::unique_ptr<Frames> frames;                  // null: the own block stays
        std::unique_ptr<GenericDCStream<float>> stream;  // null: the stream stays
        bool stackChanged = false;
        std::vector<Frames*> frameStack;
        bool copiesChanged = false;
        std::vector<std::shared_ptr<Frames>> copyBuffers;
        bool inputsChanged = false;
        std::vector<Frames*> inputs;  // the end node's inputs at delay 0
    };

    /// Where the last rebuild's search met and placed the node (editing side only). The search
    /// runs backwards from the end node; with these marks the next rebuild starts it again at the
    /// first input an edit changed instead of at the end node, and keeps what came before.
    struct OrderMark {
        static constexpr std::uint64_t none = ~std::uint64_t{0};
        std::uint64_t position = none;    // in the order; none: not in it
        std::uint64_t found = none;       // how many nodes the search had met before this one
        std::uint64_t placedBefore = 0;   // how many it had placed by then
        std::uint64_t foundByEnd = 0;     // how many it had met when it was done with this one
        std::uint64_t placedByEnd = 0;    // how many it had placed by then
        ProcessorNode* parent = nullptr;  // the node whose input the search met this one through
        std::uint64_t delay = 0;          // the rebuild's delay, input delay and successor count
        std::uint64_t inputDelay = 0;
        std::uint64_t outCount = 0;
        std::uint64_t keptInputs = none;  // inputs unchanged at the front since the last rebuild
        std::uint64_t visit = 0;          // the last update that met the node
        std::uint64_t planned = 0;        // the last update that planned it
        bool searching = false;           // on the search's path in that update
        bool placed() const { return position != none; }
    };

    explicit ProcessorNode(const std::string& name = "unnamed");
    ~ProcessorNode() override;

    void setDelay(std::uint64_t value) override { delay = value; }
    /// Gathers the inputs (silence, the single input's block, or the delay-aligned sum of several)
    /// and processes the result.
    void processIn(std::uint32_t n) override;
    bool isStart() const override { return false; }
    bool keepsFrames() const override { return false; }
    std::uint64_t getLatency() override { return 0; }

    /// Hands a block to the active successors: the block itself for the last one to pop, a copy
    /// into a copy buffer for each further one. The end node keeps the block itself.
    void PushAndCopy(Frames* block, std::uint32_t n);
    /// Takes the newest block off the frame stack; an empty stack throws StackUnderflow.
    Frames* popFrames();
    std::int32_t getFrameStackSize() const { return static_cast<std::int32_t>(frameStack.size()); }
    /// Drops every entry of the frame stack (the blocks are not the stack's).
    void clearFrameStack() { frameStack.clear(); }
    /// Makes room for `entries` entries, so that pushing them never allocates.
    void reserveFrameStack(std::size_t entries) { frameStack.reserve(entries); }

    /// Grows (new empty owning blocks appended) or shrinks (entries removed from the end) the
    /// copy-buffer list to k entries.
    void setCopyBufferCount(std::uint64_t k);
    std::uint64_t getCopyBufferCount() const { return copyBufferCount; }
    /// The count alone, for a node in a graph: the graph's next commit makes the buffers, since
    /// the audio thread may be copying into the present ones.
    void planCopyBufferCount(std::uint64_t k) {
        storedCopyBuffers = k;
        copyBufferCount = k;
    }
    const std::vector<std::shared_ptr<Frames>>& getCopyBuffers() const { return copyBuffers; }

    /// The node's input: silence in its own block when it has no predecessor, the predecessor's
    /// block itself when it has one, the sum of all inputs aligned to getInputDelay() in its own
    /// block when it has several.
    Frames* gather(std::uint32_t n);

    // The state below is written by the order rebuild and read by the processing road.
    /// Read without the processing mutex by the plug-in object (the end node's flag).
    bool isActive() const { return active.load(std::memory_order_relaxed); }
    void setActive(bool value) { active.store(value, std::memory_order_relaxed); }
    /// Inactive, no predecessors, no successors counted, delay 0: the rebuild's starting point.
    void resetRebuildState() {
        setActive(false);
        predecessors.clear();
        outCount = 0;
        delay = 0;
        inputDelay = 0;
    }
    std::uint64_t getOutCount() const { return outCount; }
    void setOutCount(std::uint64_t value) { outCount = value; }
    std::uint64_t getDelay() const { return delay; }
    /// The delay to which the inputs are aligned: the node's delay less its own latency.
    std::uint64_t getInputDelay() const { return inputDelay; }
    void setInputDelay(std::uint64_t value) { inputDelay = value; }
    /// Stores the delays the order rebuild computed, without the stream set-up that setDelay
    /// may do (the rebuild sets up every stream once, with its final timing).
    void storeDelays(std::uint64_t value, std::uint64_t input) {
        delay = value;
        inputDelay = input;
    }
    /// The host's two output channels while this node's block goes to them and nowhere else (the
    /// end node's only input, at delay 0), for one block; null otherwise. A node may then produce
    /// its block in them, so that the end node has nothing to copy.
    float* const* getDirectOutputs() const { return directOutputs; }
    void setDirectOutputs(float* const* outputs) { directOutputs = outputs; }
    const std::vector<ProcessorNode*>& getPredecessors() const { return predecessors; }
    void addPredecessor(ProcessorNode* node) { predecessors.push_back(node); }
    void clearPredecessors() { predecessors.clear(); }
    Frames& getFrames() { return *frames; }
    GenericDCStream<float>& getStream() { return *stream; }
    /// The plan of the graph's last commit (editing side only).
    const Plan& getCommittedPlan() const { return committed; }
    void setCommittedPlan(const Plan& plan) { committed = plan; }
    /// Takes a change's plan and resources; only while no block runs (at a block's start, or
    /// with the processing lock held). Allocates and frees nothing.
    virtual void adopt(Change& change) noexcept;
    std::uint64_t getVertex() const { return vertex; }
    void setVertex(std::uint64_t index) { vertex = index; }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        ar << boost::serialization::base_object<PObject>(*this);
        // The buffers' count, or the count read for a node no graph has made buffers for yet.
        std::uint64_t count = storedCopyBuffers;
        ar << count;
    }
    /// Reads the record; the copy-buffer count is kept, not made: it is only known to be sound
    /// once the node's successors are read (the graph that reads the node checks it against them
    /// and makes the buffers).
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        ar >> boost::serialization::base_object<PObject>(*this);
        std::uint64_t count = 0;
        ar >> count;
        storedCopyBuffers = count;
    }
    /// The copy-buffer count of the record the node was read from (0 for a node made otherwise).
    std::uint64_t getStoredCopyBufferCount() const { return storedCopyBuffers; }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

protected:
    // What blocks only read or never touch comes first: the object begins a cache line (see
    // makePObject), and the line that ends its name, which a save reads, would otherwise hold the
    // frame stack, which every block writes, and hand that line to the saving thread once for
    // every node and save.
    std::uint64_t vertex = 0;
    std::vector<std::shared_ptr<Frames>> copyBuffers;
    std::uint64_t storedCopyBuffers = 0;
    std::uint64_t copyBufferCount = 0;
    Plan committed;
    OrderMark orderMark;
    // The audio thread's working values while it retimes the delays within a block.
    std::uint64_t retimedDelay = 0;
    std::uint64_t retimedInputDelay = 0;
    // What the processing road touches for every block, last and together: a node that a block
    // passes with one input and one successor (most pins) touches only the line of the stack, the
    // inputs and the successor count, and an adapter's node finds its adapter, the first field
    // after these, on the line of its delays. A block of a large circuit then fetches as little
    // as it can from the shared cache, which the work of other cores evicts.
    std::vector<Frames*> frameStack;
    std::vector<ProcessorNode*> predecessors;
    std::uint64_t outCount = 0;
    std::uint64_t delay = 0;
    std::uint64_t inputDelay = 0;
    float* const* directOutputs = nullptr;
    std::unique_ptr<Frames> frames;
    std::atomic<bool> active{false};
    std::unique_ptr<GenericDCStream<float>> stream;
    friend class Graph;
    friend struct testkit::GraphAccess;
};

/// A node that passes its input on unchanged.
class NOPNode : public ProcessorNode, public com::Serializable {
public:
    explicit NOPNode(const std::string& name = "unnamed") : ProcessorNode(name) {}
    void process(Frames* block, std::uint32_t n) override { PushAndCopy(block, n); }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<ProcessorNode>(*this);
    }
};

/// Where the host's input block enters the graph.
class StartNode : public NOPNode {
public:
    StartNode() : NOPNode("startNode") {}
    bool isStart() const override { return true; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<NOPNode>(*this);
    }
};

/// Where the host's output is summed, aligned to the graph's total delay, in the node's stream.
/// Without delay nothing needs aligning: the inputs are summed straight into the host's buffers.
class EndNode : public NOPNode {
public:
    EndNode() : NOPNode("endNode") {}
    void processIn(std::uint32_t n) override;
    bool keepsFrames() const override { return true; }
    /// Writes the block's n samples to both output channels: the oldest of the stream, or, at
    /// delay 0, the sum of the inputs taken by processIn (silence without any).
    void writeOutput(float* const* outputs, std::uint32_t n);
    /// Forgets the inputs taken for a block that did not end.
    void dropInputs() { inputs.clear(); }
    /// Makes room for `count` inputs, so that taking them never allocates.
    void reserveInputs(std::size_t count) { inputs.reserve(count); }
    std::size_t getInputsCapacity() const { return inputs.capacity(); }
    void adopt(Change& change) noexcept override;
    /// The node whose block alone becomes the output at delay 0 (it has no other successor);
    /// null when there are several inputs, none, or a delay to align.
    ProcessorNode* soleInput() const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<NOPNode>(*this);
    }

private:
    std::vector<Frames*> inputs;  // the blocks of the current block at delay 0
};

/// For one block: offers the host's output channels to the end node's sole input (see
/// `ProcessorNode::getDirectOutputs`) and withdraws them when the block ends, however it ends.
class DirectOutputScope {
public:
    DirectOutputScope(const EndNode& end, float* const* outputs) : node(end.soleInput()) {
        if (node) node->setDirectOutputs(outputs);
    }
    ~DirectOutputScope() {
        if (node) node->setDirectOutputs(nullptr);
    }
    DirectOutputScope(const DirectOutputScope&) = delete;
    DirectOutputScope& operator=(const DirectOutputScope&) = delete;

private:
    ProcessorNode* node;
};

}  // namespace processing
