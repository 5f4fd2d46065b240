/*
 * Sums the active inputs into one output block, each scaled by its step's fade, while the step
 * sequence moves on. Pins, steps and collected frame pointers are parallel lists under one index,
 * so adding an input and loading must leave them equally long. Processing and adding an input take
 * the same lock, so the lists never grow in the middle of a block.
 */
#include "processing/concreteAdapter/InputStep.h"

#include <algorithm>
#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/concreteAdapter/FadeMix.h"
#include "processing/concreteAdapter/ProcessorConventions.h"

namespace processing {

// The base is built first and refuses an n out of range, so the cast for inputBlocks never meets a
// negative number.
InputStep::InputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : StepProcessor(hostInfo, n), inputBlocks(static_cast<std::size_t>(n), nullptr) {
    output.allocate(0);
    setName("StepInputAdapter");
    getOutputNode(0)->setName(getName() + " OutputNode");
    for (std::size_t i = 0; i < getNumInputNodes(); ++i)
        getInputNode(i)->setName("StepInputNode[" + std::to_string(i + 1) + "]");
    fitToBlockSize(output, *hostInfo);
}

InputStep::InputStep() { output.allocate(0); }

InputStep::~InputStep() = default;

void InputStep::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    fitToBlockSize(output, *host);
    StepProcessor::onAudioSetupChanged();
}

void InputStep::process(std::uint32_t n) {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    GWL_STATE_LOCK(lock, stateMutex);
    followTransport(*host);
    const std::size_t steps = static_cast<std::size_t>(step->getStepCount());
    for (std::size_t i = 0; i < steps; ++i) {
        ProcessAdapter::InputNode& pin = *inputNodes[i];
        // An inactive pin leaves null. Its fade still steps below, so an input that turns active
        // in mid-fade joins at the right gain.
        inputBlocks[i] = pin.isActive() ? pin.popFrames() : nullptr;
    }
    if (output.getLength() < n) output.resize(n);  // only when the graph breaks its contract
    float* outL = output.getChannel(0);
    float* outR = output.getChannel(1);
    // Stretch by stretch: a change of step happens only on the first sample of a stretch, so
    // every channel's fade can be applied over the whole stretch in one pass.
    for (std::uint32_t s = 0; s < n;) {
        // Must lie between 1 and n - s, or the loop would stall or write past the block. With n =
        // 512 and a first span of 200, the second pass starts at s = 200 and asks for at most 312.
        const std::uint32_t span = step->tickSpan(n - s);
        std::fill(outL + s, outL + s + span, 0.0f);
        std::fill(outR + s, outR + s + span, 0.0f);
        for (std::size_t j = 0; j < steps; ++j) {
            const Frames* in = inputBlocks[j];
            fadeMix::addFaded(step->getFade(j), in ? in->getChannel(0) + s : nullptr,
                              in ? in->getChannel(1) + s : nullptr, outL + s, outR + s, span);
        }
        s += span;
    }
    getFirstOutputNode()->PushAndCopy(&output, n);
}

std::shared_ptr<ProcessAdapter::InputNode> InputStep::addInput() {
    GWL_STATE_LOCK(lock, stateMutex);
    // Comes before anything is added: if it throws, pins, blocks and steps still match.
    checkRoomForStep();
    auto pin = addInputNode("stepinput inputNode(" + std::to_string(getNumInputNodes() + 2) + ")");
    inputBlocks.push_back(nullptr);
    appendStep();
    return pin;
}

void InputStep::afterLoading() {
    afterLoadingSteps();
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    fitToBlockSize(output, *host);
    takeSampleRate(host->getSampleRate());
    // The pointers matter only within one block, so loading just makes an empty slot per step; the
    // step count must be restored by then.
    inputBlocks.assign(static_cast<std::size_t>(step->getStepCount()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void InputStep::save(Archive& ar, const unsigned int /*version*/) const {
    saveSteps(ar, *this);
}

template <class Archive>
void InputStep::load(Archive& ar, const unsigned int /*version*/) {
    loadSteps(ar, *this);
    afterLoading();
}

template void InputStep::save(boost::archive::text_oarchive&, const unsigned int) const;
template void InputStep::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
