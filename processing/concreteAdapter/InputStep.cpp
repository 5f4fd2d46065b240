#include "processing/concreteAdapter/InputStep.h"

#include <algorithm>
#include <string>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/FadeMix.h"
#include "processing/concreteAdapter/SampleCounts.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {
float sampleRateOf(const std::shared_ptr<IHostInfo>& host) {
    if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    return host->getSampleRate();
}
}  // namespace

InputStep::InputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : ProcessAdapter(hostInfo, checkedChannelCount(n, "an input step", "inputs"), 1),
      stepType(parameter::Parameter::create(0)),
      inputBlocks(static_cast<std::size_t>(n), nullptr),
      fixTime(10.0f, sampleRateOf(hostInfo)) {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    output.allocate(0);
    const float rate = host->getSampleRate();
    setName("StepInputAdapter");
    getOutputNode(0)->setName(getName() + " OutputNode");
    step = std::make_unique<Step>(&fixTime, static_cast<std::size_t>(n), rate);
    step->setOnSwitched([this](std::size_t o, std::size_t k) { onStepSwitched(o, k); });
    sync = std::make_unique<SyncTranslator>(host);
    stepType->setName("Step Type");
    stepType->setDisplay("fix");
    parameters.push_back(stepType);
    stepTypeHandler.connect(stepType, this, &InputStep::onStepTypeChanged);
    for (std::size_t i = 0; i < getNumInputNodes(); ++i) {
        getInputNode(i)->setName("StepInputNode[" + std::to_string(i + 1) + "]");
        appendStepParameters(i);
    }
    step->setStepCount(n);
    const std::int32_t block = host->getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != output.getLength()) output.resize(static_cast<std::uint64_t>(block));
}

InputStep::InputStep() { output.allocate(0); }

InputStep::~InputStep() = default;

void InputStep::appendStepParameters(std::size_t i) {
    parameters.push_back(step->durationParameter(i));
    parameters.push_back(step->fadeInDuration(i));
    parameters.push_back(step->fadeInCurveType(i));
    parameters.push_back(step->fadeOutDuration(i));
    parameters.push_back(step->fadeOutCurveType(i));
}

void InputStep::onStepTypeChanged(void*, const float& value) {
    stepTransport::applyStepType(*stepType, value, *step, &fixTime, sync.get());
}

void InputStep::onStepSwitched(std::size_t oldIndex, std::size_t newIndex) {
    announcer.announce(*this, true, oldIndex, newIndex);
}

std::size_t InputStep::getState() {
    const auto& adapterNode = getNode();
    return adapterNode && adapterNode->isActive() && step ? step->getCurrent() : inactiveState;
}

void InputStep::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    fixTime.setSampleRate(rate);
    const std::int32_t block = host->getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != output.getLength()) output.resize(static_cast<std::uint64_t>(block));
    if (sampleCounts::isUsable(rate)) step->setSamplesPerMs(rate / 1000.0f);
    sync->checkHostInfo();
}

void InputStep::process(std::uint32_t n) {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    GWL_STATE_LOCK(lock, stateMutex);
    const bool nowPlaying = stepTransport::isPlaying(*host);
    if (nowPlaying != playing) {
        playing = nowPlaying;
        // A stop only stores the flag: the sequence runs on while the transport is stopped.
        if (playing) stepTransport::realign(*host, *step, tempo);
    }
    const std::size_t steps = static_cast<std::size_t>(step->getStepCount());
    for (std::size_t i = 0; i < steps; ++i) {
        ProcessAdapter::InputNode& pin = *inputNodes[i];
        inputBlocks[i] = pin.isActive() ? pin.popFrames() : nullptr;
    }
    if (output.getLength() < n) output.resize(n);  // only when the graph breaks its contract
    float* outL = output.getChannel(0);
    float* outR = output.getChannel(1);
    // Stretch by stretch: a change of step happens only on the first sample of a stretch, so
    // every channel's fade can be applied over the whole stretch in one pass.
    for (std::uint32_t s = 0; s < n;) {
        const std::uint32_t span = step->tickSpan(n - s);
        std::fill(outL + s, outL + s + span, 0.0f);
        std::fill(outR + s, outR + s + span, 0.0f);
        for (std::size_t j = 0; j < steps; ++j) {
            const Frames* in = inputBlocks[j];
            fadeMix::addFaded(step->getFade(j), in ? in->getChannel(0) + s : nullptr, in ? in->getChannel(1) + s : nullptr,
                              outL + s, outR + s, span);
        }
        s += span;
    }
    getOutputNode(0)->PushAndCopy(&output, n);
}

std::shared_ptr<ProcessAdapter::InputNode> InputStep::addInput() {
    GWL_STATE_LOCK(lock, stateMutex);
    if (step->getCount() >= Switch::maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "an input step takes at most " + std::to_string(Switch::maxChannels) + " inputs");
    auto pin = addInputNode("stepinput inputNode(" + std::to_string(getNumInputNodes() + 2) + ")");
    step->addChannel();
    step->setStepCount(step->getStepCount() + 1);
    appendStepParameters(step->getCount() - 1);
    inputBlocks.push_back(nullptr);
    step->reset();
    return pin;
}

void InputStep::afterLoading() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged input step in the saved state: " + what);
    };
    if (!step || !sync || !stepType) refuse("a part is missing");
    if (step->getTranslator() != &fixTime && step->getTranslator() != sync.get()) refuse("a foreign translator");
    if (getNumInputNodes() != step->getCount() || getNumOutputNodes() != 1)
        refuse(std::to_string(getNumInputNodes()) + " inputs for " + std::to_string(step->getCount()) + " steps");
    if (parameters.size() != 1 + 5 * step->getCount()) refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    step->setOnSwitched([this](std::size_t o, std::size_t k) { onStepSwitched(o, k); });
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const std::int32_t block = host->getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != output.getLength()) output.resize(static_cast<std::uint64_t>(block));
    const float rate = host->getSampleRate();
    if (sampleCounts::isUsable(rate)) step->setSamplesPerMs(rate / 1000.0f);
    stepTypeHandler.connect(stepType, this, &InputStep::onStepTypeChanged);
    inputBlocks.assign(static_cast<std::size_t>(step->getStepCount()), nullptr);
    playing = false;
}

}  // namespace processing
