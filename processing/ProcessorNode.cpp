#include "processing/ProcessorNode.h"

#include <algorithm>

#include "com/kexError/KEXError.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {
// The offset at which an input of delay d joins inputs aligned to `aligned`.
inline std::uint64_t offsetOf(std::uint64_t aligned, std::uint64_t d) { return aligned > d ? aligned - d : 0; }

// Both channels of `from` added to silence (first) or to `to`, n samples: bit for bit what a
// stream gives, and a loop of our own, not the C library's copy, whose slow path the host's
// buffers may fall into.
void addInto(float* const* to, float* const* from, std::uint32_t n, bool first) {
    for (int c = 0; c < 2; ++c) {
        float* __restrict out = to[c];
        const float* __restrict in = from[c];
        if (first) {
            for (std::uint32_t k = 0; k < n; ++k) out[k] = 0.0f + in[k];
        } else {
            for (std::uint32_t k = 0; k < n; ++k) out[k] += in[k];
        }
    }
}
}  // namespace

ProcessorNode::ProcessorNode(const std::string& name) : PObject(name), frames(std::make_unique<Frames>()) {}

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
        stream.add(*p->popFrames(), n, offsetOf(inputDelay, p->delay));
    }
    stream.read(n, frames->getChannels());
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
        stream.add(*p->popFrames(), n, offsetOf(inputDelay, p->getDelay()));
    }
}

void EndNode::writeOutput(float* const* outputs, std::uint32_t n) {
    if (delay != 0) {
        stream.read(n, outputs);
        return;
    }
    if (inputs.empty()) {
        for (int c = 0; c < 2; ++c) std::fill(outputs[c], outputs[c] + n, 0.0f);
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
