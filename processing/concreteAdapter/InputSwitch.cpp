/*
 * Mixes the inputs into one output block, each times its channel's gain, so a change of selection
 * is heard as one fade falling while another rises. The whole block is mixed in one pass per
 * channel, with the fades stepping sample by sample. Processing and adding an input share a lock,
 * because pins, channels, fades and collected pointers must agree in number whenever a block runs.
 */
#include "processing/concreteAdapter/InputSwitch.h"

#include <algorithm>
#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/concreteAdapter/FadeMix.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "tarsel/com/Exception.h"

namespace processing {

InputSwitch::InputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : SwitchProcessor(hostInfo, n), inputBlocks(static_cast<std::size_t>(n), nullptr) {
    frames.allocate(0);
    setName("InputSwitch");
    getOutputNode(0)->setName(getName() + " OutputNode");
    for (std::size_t k = 0; k < getNumInputNodes(); ++k) getInputNode(k)->setName(getName() + " InputNode");
    selector->setValue(0.0f);
    fitToBlockSize(frames, *hostInfo);
}

InputSwitch::InputSwitch() { frames.allocate(0); }

InputSwitch::~InputSwitch() = default;

void InputSwitch::onAudioSetupChanged() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    fitToBlockSize(frames, *host);
    SwitchProcessor::onAudioSetupChanged();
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
    // The mix below only adds, so the buffer must start at zero; with no active input the block
    // stays silent.
    std::fill(outL, outL + n, 0.0f);
    std::fill(outR, outR + n, 0.0f);
    for (std::size_t k = 0; k < getCount(); ++k) {
        const Frames* in = inputBlocks[k];
        // Runs for silent and inactive channels too, since each fade has to advance n steps per
        // block. At gains of 0.25 and 0.75, samples 0.4 and 0.8 give 0.1 + 0.6 = 0.7.
        fadeMix::addFaded(fades[k], in ? in->getChannel(0) : nullptr, in ? in->getChannel(1) : nullptr, outL, outR, n);
    }
    getFirstOutputNode()->PushAndCopy(&frames, n);
}

std::shared_ptr<ProcessAdapter::InputNode> InputSwitch::addInput() {
    GWL_STATE_LOCK(lock, mutex);
    // Checked before anything is added, so a refused call leaves pins and channels as they were.
    if (getCount() >= maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "an input switch takes at most " + std::to_string(maxChannels) + " inputs");
    auto pin = addInputNode("Inputswitch InputNode(" + std::to_string(getNumInputNodes() + 2) + ")");
    addChannel();
    // Needs the index of the channel just added, so addChannel has to come first: going from 3
    // channels to 4, it is 3.
    appendChannelParameters(getCount() - 1);
    inputBlocks.push_back(nullptr);
    return pin;
}

void InputSwitch::afterLoading() {
    afterLoadingSwitch();
    // Sized by the restored channel count, hence after afterLoadingSwitch; process writes one slot
    // per channel without growing the list.
    inputBlocks.assign(getCount(), nullptr);
    fitToBlockSize(frames, *GWL_REQUIRE_HOST_INFO(*this));
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void InputSwitch::save(Archive& ar, const unsigned int /*version*/) const {
    saveSwitch(ar, *this);
}

template <class Archive>
void InputSwitch::load(Archive& ar, const unsigned int /*version*/) {
    loadSwitch(ar, *this);
    afterLoading();
}

template void InputSwitch::save(boost::archive::text_oarchive&, const unsigned int) const;
template void InputSwitch::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
