/*
 * Copies the input to the active outputs and scales each copy in place by the fade of its channel,
 * which makes a change of the selected output a cross-fade. The base class keeps the selector, the
 * fades and the channel count; this class adds the pins' audio path and one block slot per
 * channel. process and addOutput hold the same mutex, so pins, fades and outputBlocks agree in
 * number whenever a block is processed. Loading restores the base state first and then sizes the
 * block list from it.
 */
#include "processing/concreteAdapter/OutputSwitch.h"

#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/concreteAdapter/FadeMix.h"
#include "processing/concreteAdapter/StateLock.h"
#include "tarsel/com/Exception.h"

namespace processing {

OutputSwitch::OutputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n)
    : SwitchProcessor(hostInfo, n), outputBlocks(static_cast<std::size_t>(n), nullptr) {
    setName("OutputSwitch");
    getInputNode(0)->setName(getName() + " InputNode");
    for (std::size_t k = 0; k < getNumOutputNodes(); ++k) getOutputNode(k)->setName(getName() + " OutputNode");
    selector->setValue(0.0f);
}

OutputSwitch::OutputSwitch() = default;

OutputSwitch::~OutputSwitch() = default;

void OutputSwitch::process(std::uint32_t n) {
    GWL_STATE_LOCK(lock, mutex);
    Frames* in = getFirstInputNode()->popFrames();
    node->PushAndCopy(in, n);
    // Blocks are popped only for active outputs, and all of them before any is scaled. The
    // pointers are valid for this call alone and are set anew in the next.
    for (std::size_t k = 0; k < getCount(); ++k)
        outputBlocks[k] = outputNodes[k]->isActive() ? node->popFrames() : nullptr;
    // Both branches move the fade by n samples, so all channels stay in step during a cross-fade,
    // even when one of the outputs is inactive.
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
    // Tested before anything is added, so a refused call leaves pins, channels and block slots
    // unchanged.
    if (getCount() >= maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "an output switch takes at most " + std::to_string(maxChannels) + " outputs");
    auto pin = addOutputNode("outputswitch outputNode(" + std::to_string(getNumOutputNodes() + 2) + ")");
    addChannel();
    // Must follow addChannel, because the index comes from the count that includes the new
    // channel: going from two outputs to three, it is 2.
    appendChannelParameters(getCount() - 1);
    outputBlocks.push_back(nullptr);
    return pin;
}

void OutputSwitch::afterLoading() {
    afterLoadingSwitch();
    outputBlocks.assign(getCount(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void OutputSwitch::save(Archive& ar, const unsigned int /*version*/) const {
    saveSwitch(ar, *this);
}

template <class Archive>
void OutputSwitch::load(Archive& ar, const unsigned int /*version*/) {
    loadSwitch(ar, *this);
    afterLoading();
}

template void OutputSwitch::save(boost::archive::text_oarchive&, const unsigned int) const;
template void OutputSwitch::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
