#include "processing/concreteAdapter/OutputStep.h"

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

OutputStep::OutputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : ProcessAdapter(hostInfo, 1, checkedChannelCount(n, "an output step", "outputs")),
      stepType(parameter::Parameter::create(0)),
      outputBlocks(static_cast<std::size_t>(n), nullptr),
      fixTime(10.0f, sampleRateOf(hostInfo)) {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    setName("StepOutputAdapter");
    getInputNode(0)->setName(getName() + " InputNode");
    step = std::make_unique<Step>(&fixTime, static_cast<std::size_t>(n), host->getSampleRate());
    step->setOnSwitched([this](std::size_t o, std::size_t k) { onStepSwitched(o, k); });
    sync = std::make_unique<SyncTranslator>(host);
    stepType->setName("Step Type");
    stepType->setDisplay("fix");
    parameters.push_back(stepType);
    stepTypeHandler.connect(stepType, this, &OutputStep::onStepTypeChanged);
    for (std::size_t i = 0; i < getNumOutputNodes(); ++i) {
        getOutputNode(i)->setName("StepOutputode[" + std::to_string(i + 1) + "]");
        appendStepParameters(i);
    }
    step->setStepCount(n);
}

OutputStep::OutputStep() = default;

OutputStep::~OutputStep() = default;

void OutputStep::appendStepParameters(std::size_t i) {
    parameters.push_back(step->durationParameter(i));
    parameters.push_back(step->fadeInDuration(i));
    parameters.push_back(step->fadeInCurveType(i));
    parameters.push_back(step->fadeOutDuration(i));
    parameters.push_back(step->fadeOutCurveType(i));
}

void OutputStep::onStepTypeChanged(void*, const float& value) {
    stepTransport::applyStepType(*stepType, value, *step, &fixTime, sync.get());
}

void OutputStep::onStepSwitched(std::size_t oldIndex, std::size_t newIndex) {
    announcer.announce(*this, false, oldIndex, newIndex);
}

std::size_t OutputStep::getState() {
    const auto& adapterNode = getNode();
    return adapterNode && adapterNode->isActive() && step ? step->getCurrent() : inactiveState;
}

void OutputStep::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    fixTime.setSampleRate(rate);
    sync->checkHostInfo();
    if (sampleCounts::isUsable(rate)) step->setSamplesPerMs(rate / 1000.0f);
}

void OutputStep::process(std::uint32_t n) {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    GWL_STATE_LOCK(lock, stateMutex);
    const bool nowPlaying = stepTransport::isPlaying(*host);
    if (nowPlaying != playing) {
        playing = nowPlaying;
        // A stop only stores the flag: the sequence runs on while the transport is stopped.
        if (playing) stepTransport::realign(*host, *step, tempo);
    }
    Frames* in = getInputNode(0)->popFrames();
    node->PushAndCopy(in, n);
    const std::size_t steps = static_cast<std::size_t>(step->getStepCount());
    for (std::size_t i = 0; i < steps; ++i)
        outputBlocks[i] = outputNodes[i]->isActive() ? node->popFrames() : nullptr;
    // Stretch by stretch: a change of step happens only on the first sample of a stretch.
    for (std::uint32_t s = 0; s < n;) {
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
    if (step->getCount() >= Switch::maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "an output step takes at most " + std::to_string(Switch::maxChannels) + " outputs");
    auto pin = addOutputNode("StepOutput outputNode(" + std::to_string(getNumOutputNodes() + 2) + ")");
    step->addChannel();
    step->setStepCount(step->getStepCount() + 1);
    appendStepParameters(step->getCount() - 1);
    outputBlocks.push_back(nullptr);
    step->reset();
    return pin;
}

void OutputStep::afterLoading() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged output step in the saved state: " + what);
    };
    if (!step || !sync || !stepType) refuse("a part is missing");
    if (step->getTranslator() != &fixTime && step->getTranslator() != sync.get()) refuse("a foreign translator");
    if (getNumOutputNodes() != step->getCount() || getNumInputNodes() != 1 || !node)
        refuse(std::to_string(getNumOutputNodes()) + " outputs for " + std::to_string(step->getCount()) + " steps");
    if (parameters.size() != 1 + 5 * step->getCount()) refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    step->setOnSwitched([this](std::size_t o, std::size_t k) { onStepSwitched(o, k); });
    stepTypeHandler.connect(stepType, this, &OutputStep::onStepTypeChanged);
    outputBlocks.assign(static_cast<std::size_t>(step->getStepCount()), nullptr);
    playing = false;
    // Loading needs no host; when there is one, the fades take its rate at once.
    if (std::shared_ptr<IHostInfo> host = getHostInfo()) {
        const float rate = host->getSampleRate();
        if (sampleCounts::isUsable(rate)) step->setSamplesPerMs(rate / 1000.0f);
    }
}

}  // namespace processing
