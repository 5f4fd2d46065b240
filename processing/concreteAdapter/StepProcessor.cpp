/*
 * Joins a step sequencer to a processor's pins, parameters and host. The step counts through one
 * of two translators, fixed time or host sync, and "Step Type" chooses which. A change of step
 * comes back through the onSwitched callback and is announced from here. The state lock guards the
 * count-down, the fades and the transport flag, which the audio thread and other threads share.
 * Pins, steps and parameters must grow together, and loading refuses a state in which their
 * numbers disagree.
 */
#include "processing/concreteAdapter/StepProcessor.h"

#include <mutex>
#include <string>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/concreteAdapter/SampleCounts.h"
#include "processing/concreteAdapter/Switch.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {
template <PinSide side>
constexpr bool stepOnInputs = side == PinSide::input;
template <PinSide side>
constexpr const char* stepProcessorName = stepOnInputs<side> ? "an input step" : "an output step";
}  // namespace

template <PinSide side>
StepProcessor<side>::StepProcessor(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : ProcessAdapter(hostInfo, pinCount(side, PinSide::input, n, stepProcessorName<side>),
                     pinCount(side, PinSide::output, n, stepProcessorName<side>)),
      stepType(parameter::Parameter::create(0)),
      fixTime(10.0f, sampleRateOf(hostInfo)) {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    // Made in the body, when fixTime already exists, because the Step constructor works out its
    // first count-down through that translator.
    step = std::make_unique<Step>(&fixTime, static_cast<std::size_t>(n), host->getSampleRate());
    step->setOnSwitched([this](std::size_t o, std::size_t k) { onStepSwitched(o, k); });
    sync = std::make_unique<SyncTranslator>(host);
    stepType->setName("Step Type");
    // Written by hand, as the handler that sets this text on later changes is not connected yet.
    stepType->setDisplay("fix");
    parameters.push_back(stepType);
    stepTypeHandler.connect(stepType, this, &StepProcessor::onStepTypeChanged);
    for (std::size_t i = 0; i < step->getCount(); ++i) appendStepParameters(i);
    step->setStepCount(n);
}

template <PinSide side>
StepProcessor<side>::StepProcessor() = default;

template <PinSide side>
StepProcessor<side>::~StepProcessor() = default;

template <PinSide side>
void StepProcessor<side>::reserveRunning() {
    GWL_STATE_LOCK(lock, stateMutex);
    if (step) step->reserveFadesCopy();
}

template <PinSide side>
bool StepProcessor<side>::captureRunning() noexcept {
    // The lock the block itself takes next; a change of step holds it only briefly.
    if (!lockStateBriefly(stateMutex)) return false;
    // The mutex is already held from the line above; adopt_lock takes it over only to release it
    // on return.
    const std::lock_guard<StateMutex> lock(stateMutex, std::adopt_lock);
    return !step || step->captureStep();
}

template <PinSide side>
void StepProcessor<side>::releaseRunning() noexcept {
    if (step) step->releaseStep();
}

template <PinSide side>
void StepProcessor<side>::appendStepParameters(std::size_t i) {
    // The order fixes the parameter indices: "Step Type" is 0 and step i starts at 1 + 5 * i, so
    // the third step's duration is parameter 11. A change here must also be made in the size check
    // of afterLoadingSteps.
    parameters.push_back(step->durationParameter(i));
    parameters.push_back(step->fadeInDuration(i));
    parameters.push_back(step->fadeInCurveType(i));
    parameters.push_back(step->fadeOutDuration(i));
    parameters.push_back(step->fadeOutCurveType(i));
}

template <PinSide side>
void StepProcessor<side>::onStepTypeChanged(void*, const float& value) {
    // The translator pointer is atomic, so it can be swapped here without the state lock. The
    // running step keeps its count-down; the new translator sets the length from the next reload
    // on.
    stepTransport::applyStepType(*stepType, value, *step, &fixTime, sync.get());
}

template <PinSide side>
void StepProcessor<side>::onStepSwitched(std::size_t oldIndex, std::size_t newIndex) {
    announcer.announce(*this, stepOnInputs<side>, oldIndex, newIndex);
}

template <PinSide side>
std::size_t StepProcessor<side>::getState() {
    const auto& adapterNode = getNode();
    // A processor without a node or without a step also reports inactiveState.
    return adapterNode && adapterNode->isActive() && step ? step->getCurrent() : inactiveState;
}

template <PinSide side>
void StepProcessor<side>::takeSampleRate(float rate) {
    // A rate of 44100 gives 44.1 samples per millisecond. A rate of 0 or one that is not finite
    // leaves the former time base in place.
    if (sampleCounts::isUsable(rate)) step->setSamplesPerMs(rate / 1000.0f);
}

template <PinSide side>
void StepProcessor<side>::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    // The samples left in the current step are not converted; the new rate shows in the length of
    // the next step loaded.
    fixTime.setSampleRate(rate);
    takeSampleRate(rate);
    sync->checkHostInfo();
}

template <PinSide side>
void StepProcessor<side>::followTransport(IHostInfo& host) {
    const bool nowPlaying = stepTransport::isPlaying(host);
    // Only the change from stopped to playing realigns; doing it in every block would hold the
    // sequence at its first step.
    if (nowPlaying != playing) {
        playing = nowPlaying;
        // A stop only stores the flag: the sequence runs on while the transport is stopped.
        if (playing) stepTransport::realign(host, *step, tempo);
    }
}

template <PinSide side>
void StepProcessor<side>::checkRoomForStep() const {
    // appendStep makes no such check itself, so this has to come before the new pin, while nothing
    // has been changed yet.
    if (step->getCount() >= Switch::maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     std::string(stepProcessorName<side>) + " takes at most " + std::to_string(Switch::maxChannels) +
                         (stepOnInputs<side> ? " inputs" : " outputs"));
}

template <PinSide side>
void StepProcessor<side>::appendStep() {
    // The channel comes first, since the parameters are fetched from it. Raising the step count
    // lets tick reach the new step, and the reset comes last. Going from 4 to 5 steps takes the
    // parameter list from 21 to 26 entries.
    step->addChannel();
    step->setStepCount(step->getStepCount() + 1);
    appendStepParameters(step->getCount() - 1);
    step->reset();
}

template <PinSide side>
void StepProcessor<side>::afterLoadingSteps() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError,
                  std::string(stepOnInputs<side> ? "damaged input step" : "damaged output step") +
                      " in the saved state: " + what);
    };
    if (!step || !sync || !stepType) refuse("a part is missing");
    // The step does not own its translator, so the loaded pointer must be one of this processor's
    // two, which exist as long as it does.
    if (step->getTranslator() != &fixTime && step->getTranslator() != sync.get()) refuse("a foreign translator");
    const std::uint64_t stepPins = stepOnInputs<side> ? getNumInputNodes() : getNumOutputNodes();
    const std::uint64_t otherPins = stepOnInputs<side> ? getNumOutputNodes() : getNumInputNodes();
    // The output step hands its input on through the adapter's node.
    if (stepPins != step->getCount() || otherPins != 1 || (!stepOnInputs<side> && !node))
        refuse(std::to_string(stepPins) + (stepOnInputs<side> ? " inputs for " : " outputs for ") +
               std::to_string(step->getCount()) + " steps");
    // One step type and five parameters per step: 4 steps need exactly 21.
    if (parameters.size() != 1 + 5 * step->getCount())
        refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    // Neither the callback nor the handler connection is in the archive, so both are made anew.
    step->setOnSwitched([this](std::size_t o, std::size_t k) { onStepSwitched(o, k); });
    stepTypeHandler.connect(stepType, this, &StepProcessor::onStepTypeChanged);
    // A transport that is already running then counts as just started, and the next
    // followTransport realigns the sequence.
    playing = false;
}

// The member definitions are visible only here, and the header declares both instantiations
// extern, so the concrete steps link against these two.
template class StepProcessor<PinSide::input>;
template class StepProcessor<PinSide::output>;

}  // namespace processing
