/*
 * Copies the input to the active outputs and shapes each copy with the fade of its step, so that
 * the outputs take turns. Within process the order is fixed: follow the transport, push the input
 * through the inner node, take one block per active output, apply the gains stretch by stretch,
 * then push the blocks out. The base class holds the sequencer, the pins and the mutex;
 * outputBlocks adds one slot per step and must grow with them. process and addOutput take the same
 * lock, so a block never meets a half-added output.
 */
#include "processing/concreteAdapter/OutputStep.h"

#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/concreteAdapter/FadeMix.h"
#include "processing/concreteAdapter/ProcessorConventions.h"

namespace processing {

OutputStep::OutputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : StepProcessor(hostInfo, n), outputBlocks(static_cast<std::size_t>(n), nullptr) {
    setName("StepOutputAdapter");
    getInputNode(0)->setName(getName() + " InputNode");
    for (std::size_t i = 0; i < getNumOutputNodes(); ++i)
        getOutputNode(i)->setName("StepOutputode[" + std::to_string(i + 1) + "]");
}

OutputStep::OutputStep() = default;

OutputStep::~OutputStep() = default;

void OutputStep::process(std::uint32_t n) {
    // The shared pointer keeps the host alive for the whole call. A missing host throws here,
    // before any block is taken from the input.
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    GWL_STATE_LOCK(lock, stateMutex);
    followTransport(*host);
    Frames* in = getFirstInputNode()->popFrames();
    node->PushAndCopy(in, n);
    const std::size_t steps = static_cast<std::size_t>(step->getStepCount());
    // An inactive output gets no block from the node, so popping for it would take one meant for
    // another output. Its null entry marks it for the loops below.
    for (std::size_t i = 0; i < steps; ++i) outputBlocks[i] = outputNodes[i]->isActive() ? node->popFrames() : nullptr;
    // Stretch by stretch: a change of step happens only on the first sample of a stretch.
    for (std::uint32_t s = 0; s < n;) {
        // The span must lie between 1 and n - s: zero would keep the loop from ending, more would
        // run past the block. With n = 512 and a first span of 200, the second call may cover at
        // most 312.
        const std::uint32_t span = step->tickSpan(n - s);
        for (std::size_t j = 0; j < steps; ++j) {
            if (Frames* out = outputBlocks[j])
                fadeMix::scaleFaded(step->getFade(j), out->getChannel(0) + s, out->getChannel(1) + s, span);
            else
                fadeMix::advance(step->getFade(j), span);
        }
        s += span;
    }
    for (std::size_t i = 0; i < steps; ++i)
        if (outputBlocks[i]) outputNodes[i]->PushAndCopy(outputBlocks[i], n);
}

std::shared_ptr<ProcessAdapter::OutputNode> OutputStep::addOutput() {
    GWL_STATE_LOCK(lock, stateMutex);
    // Comes before the pin, the block slot and the step are added, so an exception here leaves all
    // three as they were.
    checkRoomForStep();
    auto pin = addOutputNode("StepOutput outputNode(" + std::to_string(getNumOutputNodes() + 2) + ")");
    outputBlocks.push_back(nullptr);
    appendStep();
    return pin;
}

void OutputStep::afterLoading() {
    afterLoadingSteps();
    // The default constructor leaves this list empty, and process indexes it by step, so it is
    // sized once the steps are loaded.
    outputBlocks.assign(static_cast<std::size_t>(step->getStepCount()), nullptr);
    // Loading needs no host; when there is one, the fades take its rate at once.
    if (std::shared_ptr<IHostInfo> host = getHostInfo()) takeSampleRate(host->getSampleRate());
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void OutputStep::save(Archive& ar, const unsigned int /*version*/) const {
    saveSteps(ar, *this);
}

template <class Archive>
void OutputStep::load(Archive& ar, const unsigned int /*version*/) {
    loadSteps(ar, *this);
    afterLoading();
}

template void OutputStep::save(boost::archive::text_oarchive&, const unsigned int) const;
template void OutputStep::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
