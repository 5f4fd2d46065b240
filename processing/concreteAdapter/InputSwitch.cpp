#include "processing/concreteAdapter/InputSwitch.h"

#include <algorithm>
#include <string>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/FadeMix.h"
#include "processing/concreteAdapter/SampleCounts.h"
#include "processing/concreteAdapter/SwitchState.h"
#include "processing/concreteAdapter/dspTools.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {
float sampleRateOf(const std::shared_ptr<IHostInfo>& host) {
    if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    return host->getSampleRate();
}
}  // namespace

InputSwitch::InputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : ProcessAdapter(hostInfo, checkedChannelCount(n, "an input switch", "inputs"), 1),
      Switch(static_cast<std::size_t>(n), sampleRateOf(hostInfo)),
      inputBlocks(static_cast<std::size_t>(n), nullptr) {
    frames.allocate(0);
    selector = parameter::Parameter::create(0);
    selector->setName("switch selector");
    selectorHandler.connect(selector, this, &InputSwitch::onSelectorChanged);
    parameters.push_back(selector);
    setName("InputSwitch");
    getOutputNode(0)->setName(getName() + " OutputNode");
    for (std::size_t k = 0; k < getNumInputNodes(); ++k) {
        appendChannelParameters(k);
        getInputNode(k)->setName(getName() + " InputNode");
    }
    selector->setValue(0.0f);
    const std::int32_t block = hostInfo->getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != frames.getLength()) frames.resize(static_cast<std::uint64_t>(block));
}

InputSwitch::InputSwitch() { frames.allocate(0); }

InputSwitch::~InputSwitch() = default;

void InputSwitch::appendChannelParameters(std::size_t k) {
    parameters.push_back(fadeInDuration(k));
    parameters.push_back(fadeInCurveType(k));
    parameters.push_back(fadeOutDuration(k));
    parameters.push_back(fadeOutCurveType(k));
}

Switch::ParameterPtr InputSwitch::getParameter(std::uint64_t i) { return parameters.at(i); }

void InputSwitch::switched(std::size_t oldIndex, std::size_t newIndex) { lastSwitch.emplace(oldIndex, newIndex); }

void InputSwitch::selectAndAnnounce(std::size_t i) {
    std::optional<std::pair<std::size_t, std::size_t>> change;
    {
        // The two fade restarts reach the audio thread as one unit; the listeners run after.
        GWL_STATE_LOCK(lock, mutex);
        // A selected input that is rising towards 1 already is left alone: selecting it again would
        // restart its fade from time 0, and automation that repeats the value on every block
        // would hold an exponential fade-in near silence.
        if (getCount() == 0) return;
        if (i % getCount() == getCurrent() && fades[getCurrent()].end == 1.0f) return;
        lastSwitch.reset();
        select(i);
        change = lastSwitch;
    }
    if (change) announceSwitchState(*this, true, change->first, change->second);
}

void InputSwitch::onSelectorChanged(void*, const float& value) {
    selectAndAnnounce(static_cast<std::size_t>(optionFromValue(value, static_cast<int>(getCount()))));
}

void InputSwitch::setState(std::size_t i) { selectAndAnnounce(i); }

std::size_t InputSwitch::getState() {
    const auto& adapterNode = getNode();
    return adapterNode && adapterNode->isActive() ? getCurrent() : inactiveState;
}

void InputSwitch::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const std::int32_t block = host->getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != frames.getLength()) frames.resize(static_cast<std::uint64_t>(block));
    const float rate = host->getSampleRate();
    if (sampleCounts::isUsable(rate)) setSamplesPerMs(rate / 1000.0f);
}

void InputSwitch::process(std::uint32_t n) {
    GWL_STATE_LOCK(lock, mutex);
    for (std::size_t k = 0; k < getCount(); ++k) {
        ProcessAdapter::InputNode& pin = *inputNodes[k];
        inputBlocks[k] = pin.isActive() ? pin.popFrames() : nullptr;
    }
    if (frames.getLength() < n) frames.resize(n);  // only when the graph breaks its contract
    float* outL = frames.getChannel(0);
    float* outR = frames.getChannel(1);
    std::fill(outL, outL + n, 0.0f);
    std::fill(outR, outR + n, 0.0f);
    for (std::size_t k = 0; k < getCount(); ++k) {
        const Frames* in = inputBlocks[k];
        fadeMix::addFaded(fades[k], in ? in->getChannel(0) : nullptr, in ? in->getChannel(1) : nullptr, outL, outR, n);
    }
    getOutputNode(0)->PushAndCopy(&frames, n);
}

std::shared_ptr<ProcessAdapter::InputNode> InputSwitch::addInput() {
    GWL_STATE_LOCK(lock, mutex);
    if (getCount() >= maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "an input switch takes at most " + std::to_string(maxChannels) + " inputs");
    auto pin = addInputNode("Inputswitch InputNode(" + std::to_string(getNumInputNodes() + 2) + ")");
    addChannel();
    appendChannelParameters(getCount() - 1);
    inputBlocks.push_back(nullptr);
    return pin;
}

void InputSwitch::afterLoading() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged input switch in the saved state: " + what);
    };
    if (!selector) refuse("no selector");
    if (getNumInputNodes() != getCount() || getNumOutputNodes() != 1)
        refuse(std::to_string(getNumInputNodes()) + " inputs for " + std::to_string(getCount()) + " channels");
    if (parameters.size() != 4 * getCount() + 1) refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    if (sampleCounts::isUsable(rate)) setSamplesPerMs(rate / 1000.0f);
    inputBlocks.assign(getCount(), nullptr);
    selectorHandler.connect(selector, this, &InputSwitch::onSelectorChanged);
    const std::int32_t block = host->getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != frames.getLength()) frames.resize(static_cast<std::uint64_t>(block));
}

}  // namespace processing
