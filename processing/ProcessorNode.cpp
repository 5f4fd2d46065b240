#include "processing/ProcessorNode.h"

#include "com/kexError/KEXError.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {
// The offset at which an input of delay d joins inputs aligned to `aligned`.
inline std::uint64_t offsetOf(std::uint64_t aligned, std::uint64_t d) { return aligned > d ? aligned - d : 0; }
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
    for (ProcessorNode* p : predecessors) {
        if (!p->isActive()) continue;
        stream.add(*p->popFrames(), n, offsetOf(inputDelay, p->getDelay()));
    }
}

}  // namespace processing
