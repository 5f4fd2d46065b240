/*
 * Measures the mean level of each stereo block, lets it drive the envelope's gate and publishes
 * the envelope as a read-only output parameter. `process` steps the envelope once per sample,
 * replaces the audio it read with silence and passes the block on. The envelope exists only after
 * the main constructor or a load, which is why the forwarding methods test for it.
 */
#include "processing/concreteAdapter/ADSRTrigger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/unique_ptr.hpp>

#include "com/kexError/KEXError.h"

namespace processing {

namespace {
// The unit of the output parameter names the envelope's stage.
const std::array<std::string, ADSR::stageCount> stageSuffixes = {"_a", "_d", "_s", "_r"};
}  // namespace

ADSRTrigger::ADSRTrigger(const std::shared_ptr<IHostInfo>& hostInfo) : ProcessAdapter(hostInfo, 1, 1) {
    setName("ADSRTrigger");
    getInputNode(0)->setName(getName() + " InputNode");
    getOutputNode(0)->setName(getName() + " OutputNode");
    output = parameter::Parameter::create(0);
    output->setReadOnly(true);
    output->setValue(0.0f);
    output->setName("ADSR Output");
    // Durations run from 0 to 1 and stand for up to 5 seconds.
    adsr = std::make_unique<ADSR>(hostInfo, 5.0f);
}

ADSRTrigger::ADSRTrigger() = default;

ADSRTrigger::~ADSRTrigger() = default;

// From here until `releaseRunning`, a save writes the copied envelope state, so blocks processed
// meanwhile can't mix into it.
bool ADSRTrigger::captureRunning() noexcept {
    if (adsr) adsr->captureEnvelope();
    return true;
}

void ADSRTrigger::releaseRunning() noexcept {
    if (adsr) adsr->releaseEnvelope();
}

void ADSRTrigger::onAudioSetupChanged() {
    if (adsr) adsr->updateAudioSetup();
}

void ADSRTrigger::process(std::uint32_t n) {
    Frames* block = getFirstInputNode()->popFrames();
    const std::uint64_t length = block->getLength();
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, length));
    float* left = block->getChannel(0);
    float* right = block->getChannel(1);
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The channels are averaged before the absolute value is taken: 0.6 and 0.2 count as 0.4,
        // while 0.5 and -0.5 cancel to 0.
        sum += static_cast<float>(std::fabs(static_cast<double>((left[i] + right[i]) * 0.5f)));
        left[i] = 0.0f;
        right[i] = 0.0f;
        // Only the progress matters here; the value is read at the output interval. The gate is
        // updated after the loop, so these steps still follow the previous block's decision.
        adsr->next();
    }
    sampleCounter += count;
    // An empty block has no level (and is never divided by).
    adsr->input(length > 0 ? sum / static_cast<float>(length) : 0.0f);
    if (sampleCounter >= outputInterval) {
        // Restarting at 0 drops any excess, so updates fall on block ends and their spacing is a
        // whole number of blocks.
        sampleCounter = 0;
        // The clamp is needed because relative levels scale with the input and can exceed 1. This
        // step may also change the stage, so the stage is read afterwards for the unit.
        const float v = std::clamp(adsr->next(), 0.0f, 1.0f);
        output->setValue(v);
        output->setUnit(stageSuffixes[static_cast<std::size_t>(adsr->getStage())]);
    }
    getFirstOutputNode()->PushAndCopy(block, n);
}

std::shared_ptr<parameter::Parameter> ADSRTrigger::getParameter(std::uint64_t i) {
    return adsr ? adsr->getParameter(i) : nullptr;
}

std::uint64_t ADSRTrigger::numParameters() { return adsr ? adsr->numParameters() : 0; }

std::shared_ptr<parameter::Parameter> ADSRTrigger::getOutParameter(std::uint64_t) { return output; }

void ADSRTrigger::afterLoading() {
    if (!adsr || !output) KEX_THROW(com::kexError::SerializationError, "damaged ADSR trigger in the saved state");
    if (getNumInputNodes() != 1 || getNumOutputNodes() != 1)
        KEX_THROW(com::kexError::SerializationError, "damaged ADSR trigger in the saved state: pins");
    // The counter is not saved; a loaded trigger starts a full interval.
    sampleCounter = 0;
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void ADSRTrigger::save(Archive& ar, const unsigned int /*version*/) const {
    // Text archives are read in sequence, so `load` must keep exactly this order.
    ar << boost::serialization::base_object<ProcessAdapter>(*this);
    ar << output;
    ar << adsr;
}

template <class Archive>
void ADSRTrigger::load(Archive& ar, const unsigned int /*version*/) {
    ar >> boost::serialization::base_object<ProcessAdapter>(*this);
    ar >> output;
    ar >> adsr;
    // Until this call the archive owns the envelope as well. It comes before `afterLoading`, which
    // can throw, so that a single owner frees it.
    takeFromArchive(ar, adsr);
    afterLoading();
}

// The template bodies are visible only here, so a further archive type needs its own
// instantiation.
template void ADSRTrigger::save(boost::archive::text_oarchive&, const unsigned int) const;
template void ADSRTrigger::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
