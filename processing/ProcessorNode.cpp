#include "processing/ProcessorNode.h"

#include <algorithm>

#include "com/kexError/KEXError.h"
#include "processing/GenericDCStream.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {
// The offset at which an input of delay d joins inputs aligned to `aligned`.
inline std::uint64_t offsetOf(std::uint64_t aligned, std::uint64_t d) { return aligned > d ? aligned - d : 0; }

// n samples of `from` added to silence (first) or to `to`: bit for bit what a stream gives, and
// a loop of our own, not the C library's copy, whose slow path the host's buffers may fall into.
// Eight at a time: the compiler turns the group into vector operations at -O2, a plain loop not.
void addRun(float* __restrict to, const float* __restrict from, std::uint32_t n, bool first) {
    std::uint32_t k = 0;
    if (first) {
        for (; k + 8 <= n; k += 8) {
            float* t = to + k;
            const float* f = from + k;
            t[0] = 0.0f + f[0];
            t[1] = 0.0f + f[1];
            t[2] = 0.0f + f[2];
            t[3] = 0.0f + f[3];
            t[4] = 0.0f + f[4];
            t[5] = 0.0f + f[5];
            t[6] = 0.0f + f[6];
            t[7] = 0.0f + f[7];
        }
        for (; k < n; ++k) to[k] = 0.0f + from[k];
        return;
    }
    addSamples(to, from, n);
}

// Both channels of `from` added to silence (first) or to `to`.
void addInto(float* const* to, float* const* from, std::uint32_t n, bool first) {
    addRun(to[0], from[0], n, first);
    addRun(to[1], from[1], n, first);
}
}  // namespace

ProcessorNode::ProcessorNode(const std::string& name)
    : PObject(name), frames(std::make_unique<Frames>()), stream(std::make_unique<GenericDCStream<float>>(0, 0, true)) {}

ProcessorNode::~ProcessorNode() = default;

void ProcessorNode::processIn(std::uint32_t n) { process(gather(n), n); }

Frames* ProcessorNode::gather(std::uint32_t n) {
    if (predecessors.empty()) {
        frames->clear(n);
        return frames.get();
    }
    if (predecessors.size() == 1) return predecessors.front()->popFrames();
    if (inputDelay == 0) {
        // Every input is due now: the sum goes straight into the own block (what the stream
        // would give, without passing through it).
        bool first = true;
        for (ProcessorNode* p : predecessors) {
            if (!p->isActive()) continue;
            addInto(frames->getChannels(), p->popFrames()->getChannels(), n, first);
            first = false;
        }
        if (first) frames->clear(n);
        return frames.get();
    }
    for (ProcessorNode* p : predecessors) {
        if (!p->isActive()) continue;
        stream->add(*p->popFrames(), n, offsetOf(inputDelay, p->delay));
    }
    stream->read(n, frames->getChannels());
    return frames.get();
}

void ProcessorNode::PushAndCopy(Frames* block, std::uint32_t n) {
    if (outCount == 1) {  // the common case: one successor takes the block itself
        frameStack.push_back(block);
        return;
    }
    if (keepsFrames()) {
        frameStack.push_back(block);
        return;
    }
    const std::uint64_t k = outCount;
    if (k == 0) return;
    if (copyBuffers.size() < k - 1)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "ProcessorNode::PushAndCopy out of bounds.");
    frameStack.push_back(block);
    for (std::uint64_t i = 0; i + 1 < k; ++i) {
        Frames* copy = copyBuffers[i].get();
        copy->copyFrom(*block, n);
        frameStack.push_back(copy);
    }
}

Frames* ProcessorNode::popFrames() {
    if (frameStack.empty()) KEX_THROW(com::kexError::StackUnderflow, "StackUnderflow");
    Frames* top = frameStack.back();
    frameStack.pop_back();
    return top;
}

void ProcessorNode::setCopyBufferCount(std::uint64_t k) {
    storedCopyBuffers = k;
    copyBufferCount = k;
    while (copyBuffers.size() > k) copyBuffers.pop_back();
    while (copyBuffers.size() < k) copyBuffers.push_back(std::make_shared<Frames>());
}

void EndNode::processIn(std::uint32_t n) {
    if (delay == 0) {
        for (ProcessorNode* p : predecessors)
            if (p->isActive()) inputs.push_back(p->popFrames());
        return;
    }
    for (ProcessorNode* p : predecessors) {
        if (!p->isActive()) continue;
        stream->add(*p->popFrames(), n, offsetOf(inputDelay, p->getDelay()));
    }
}

void ProcessorNode::adopt(Change& change) noexcept {
    predecessors.swap(change.predecessors);
    outCount = change.plan.outCount;
    delay = change.plan.delay;
    inputDelay = change.plan.inputDelay;
    if (change.frames) frames.swap(change.frames);
    // A stream the audio thread retimed to this very timing already keeps its audio in flight.
    if (change.stream && !(change.plan.hasStream && stream->getTotal() != 0 &&
                           stream->isSetUpFor(change.plan.streamBlock, change.plan.streamDelay)))
        stream.swap(change.stream);
    if (change.stackChanged) frameStack.swap(change.frameStack);
    if (change.copiesChanged) copyBuffers.swap(change.copyBuffers);
    if (isActive() != change.plan.active) setActive(change.plan.active);
}

void EndNode::adopt(Change& change) noexcept {
    if (change.inputsChanged) inputs.swap(change.inputs);
    ProcessorNode::adopt(change);
}

ProcessorNode* EndNode::soleInput() const {
    if (delay != 0 || predecessors.size() != 1) return nullptr;
    ProcessorNode* p = predecessors.front();
    return p->isActive() && p->getOutCount() == 1 ? p : nullptr;
}

void EndNode::writeOutput(float* const* outputs, std::uint32_t n) {
    if (delay != 0) {
        stream->read(n, outputs);
        return;
    }
    if (inputs.empty()) {
        for (int c = 0; c < 2; ++c) std::fill(outputs[c], outputs[c] + n, 0.0f);
        return;
    }
    // The one input was produced in the host's buffers themselves: nothing to copy.
    if (inputs.size() == 1 && inputs.front()->getChannel(0) == outputs[0] &&
        inputs.front()->getChannel(1) == outputs[1]) {
        inputs.clear();
        return;
    }
    bool first = true;
    for (Frames* block : inputs) {
        addInto(outputs, block->getChannels(), n, first);
        first = false;
    }
    inputs.clear();
}

}  // namespace processing
