#include "processing/concreteAdapter/OutputSwitch.h"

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

OutputSwitch::OutputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : ProcessAdapter(hostInfo, 1, checkedChannelCount(n, "an output switch", "outputs")),
      Switch(static_cast<std::size_t>(n), sampleRateOf(hostInfo)),
      outputBlocks(static_cast<std::size_t>(n), nullptr) {
    selector = parameter::Parameter::create(0);
    selector->setName("switch selector");
    selectorHandler.connect(selector, this, &OutputSwitch::onSelectorChanged);
    parameters.push_back(selector);
    setName("OutputSwitch");
    getInputNode(0)->setName(getName() + " InputNode");
    for (std::size_t k = 0; k < getNumOutputNodes(); ++k) {
        appendChannelParameters(k);
        getOutputNode(k)->setName(getName() + " OutputNode");
    }
    selector->setValue(0.0f);
}

OutputSwitch::OutputSwitch() = default;

OutputSwitch::~OutputSwitch() = default;

void OutputSwitch::appendChannelParameters(std::size_t k) {
    parameters.push_back(fadeInDuration(k));
    parameters.push_back(fadeInCurveType(k));
    parameters.push_back(fadeOutDuration(k));
    parameters.push_back(fadeOutCurveType(k));
}

Switch::ParameterPtr OutputSwitch::getParameter(std::uint64_t i) { return parameters.at(i); }

void OutputSwitch::switched(std::size_t oldIndex, std::size_t newIndex) { lastSwitch.emplace(oldIndex, newIndex); }

void OutputSwitch::selectAndAnnounce(std::size_t i) {
    std::optional<std::pair<std::size_t, std::size_t>> change;
    {
        // The two fade restarts reach the audio thread as one unit; the listeners run after.
        GWL_STATE_LOCK(lock, mutex);
        // A selected output that is rising towards 1 already is left alone: selecting it again would
        // restart its fade from time 0, and automation that repeats the value on every block
        // would hold an exponential fade-in near silence.
        if (getCount() == 0) return;
        if (i % getCount() == getCurrent() && fades[getCurrent()].end == 1.0f) return;
        lastSwitch.reset();
        select(i);
        change = lastSwitch;
    }
    if (change) announceSwitchState(*this, false, change->first, change->second);
}

void OutputSwitch::onSelectorChanged(void*, const float& value) {
    selectAndAnnounce(static_cast<std::size_t>(optionFromValue(value, static_cast<int>(getCount()))));
}

void OutputSwitch::setState(std::size_t i) { selectAndAnnounce(i); }

std::size_t OutputSwitch::getState() {
    const auto& adapterNode = getNode();
    return adapterNode && adapterNode->isActive() ? getCurrent() : inactiveState;
}

void OutputSwitch::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    if (sampleCounts::isUsable(rate)) setSamplesPerMs(rate / 1000.0f);
}

void OutputSwitch::process(std::uint32_t n) {
    GWL_STATE_LOCK(lock, mutex);
    Frames* in = getInputNode(0)->popFrames();
    node->PushAndCopy(in, n);
    for (std::size_t k = 0; k < getCount(); ++k)
        outputBlocks[k] = outputNodes[k]->isActive() ? node->popFrames() : nullptr;
    for (std::size_t k = 0; k < getCount(); ++k) {
        if (Frames* out = outputBlocks[k])
            fadeMix::scaleFaded(fades[k], out->getChannel(0), out->getChannel(1), n);
        else
            fadeMix::advance(fades[k], n);
    }
    for (std::size_t k = 0; k < getCount(); ++k)
        if (outputBlocks[k]) outputNodes[k]->PushAndCopy(outputBlocks[k], n);
}

std::shared_ptr<ProcessAdapter::OutputNode> OutputSwitch::addOutput() {
    GWL_STATE_LOCK(lock, mutex);
    if (getCount() >= maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "an output switch takes at most " + std::to_string(maxChannels) + " outputs");
    auto pin = addOutputNode("outputswitch outputNode(" + std::to_string(getNumOutputNodes() + 2) + ")");
    addChannel();
    appendChannelParameters(getCount() - 1);
    outputBlocks.push_back(nullptr);
    return pin;
}

void OutputSwitch::afterLoading() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged output switch in the saved state: " + what);
    };
    if (!selector) refuse("no selector");
    if (getNumOutputNodes() != getCount() || getNumInputNodes() != 1 || !node)
        refuse(std::to_string(getNumOutputNodes()) + " outputs for " + std::to_string(getCount()) + " channels");
    if (parameters.size() != 4 * getCount() + 1) refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    const float rate = host->getSampleRate();
    if (sampleCounts::isUsable(rate)) setSamplesPerMs(rate / 1000.0f);
    outputBlocks.assign(getCount(), nullptr);
    selectorHandler.connect(selector, this, &OutputSwitch::onSelectorChanged);
}

}  // namespace processing
