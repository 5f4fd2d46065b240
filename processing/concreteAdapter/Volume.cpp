#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/concreteAdapter/Volume.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

namespace processing {

Volume::Volume(const std::shared_ptr<IHostInfo>& hostInfo, float gain) : ProcessAdapter(hostInfo, 1, 1) {
    fade.value = gain;
    if (gain > 0.0f) {
        fade.start = gain;
        fade.end = gain;
    }
    setName("Volume");
    volume = parameter::Parameter::create(0);
    volume->setName("Volume");
    volume->setValue(gain);
    getInputNode(0)->setName("Volume Input Node");
    getOutputNode(0)->setName("Volume Output Node");
    setRampLength(GWL_REQUIRE_HOST_INFO(*this)->getSampleRate());
}

Volume::Volume() = default;

Volume::~Volume() = default;

void Volume::connectVolumeParameter() { volumeHandler.connect(volume, this, &Volume::onVolumeChanged); }

void Volume::setRampLength(float sampleRate) {
    float length = sampleRate / 1000.0f * 5.0f;
    if (!(length > std::numeric_limits<float>::min())) length = std::numeric_limits<float>::min();
    if (!(length > 1.0f)) length = 1.0f;
    fade.duration = length;
}

void Volume::onAudioSetupChanged() { setRampLength(GWL_REQUIRE_HOST_INFO(*this)->getSampleRate()); }

void Volume::onVolumeChanged(void* /*sender*/, const float& value) {
    std::uint32_t sequence = retargetCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (sequence == 0) sequence = retargetCount.fetch_add(1, std::memory_order_relaxed) + 1;  // 0 means none
    retarget.store(static_cast<std::uint64_t>(sequence) << 32 | std::bit_cast<std::uint32_t>(value),
                   std::memory_order_release);
}

void Volume::applyRetarget() {
    std::uint64_t pending = retarget.load(std::memory_order_acquire);
    auto sequence = static_cast<std::uint32_t>(pending >> 32);
    if (sequence == appliedRetarget) return;
    appliedRetarget = sequence;
    fade.retarget(std::bit_cast<float>(static_cast<std::uint32_t>(pending)));
}

namespace {

// data[k] *= gain for k < n, four samples at a time: the same products as a plain loop, without
// the loop-carried reloads that possible aliasing would force.
void scale(float* data, std::uint64_t n, float gain) {
    using Four = float __attribute__((vector_size(16)));
    std::uint64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        Four v;
        std::memcpy(&v, data + k, sizeof v);
        v *= gain;
        std::memcpy(data + k, &v, sizeof v);
    }
    for (; k < n; ++k) data[k] *= gain;
}

}  // namespace

void Volume::process(std::uint32_t n) {
    Frames* block = getFirstInputNode()->popFrames();
    applyRetarget();
    const std::uint64_t count = std::min<std::uint64_t>(n, block->getLength());
    float* left = block->getChannel(0);
    float* right = block->getChannel(1);
    // The fade steps in a local copy, so that its fields stay in registers while samples are
    // stored.
    FadeValue ramp = fade;
    std::uint64_t k = 0;
    for (; k < count && ramp.isMoving(); ++k) {
        const float gain = ramp.next();
        left[k] *= gain;
        right[k] *= gain;
    }
    if (k < count) {
        // Settled: every further step yields the target, as next() would.
        ramp.value = ramp.end;
        scale(left + k, count - k, ramp.end);
        scale(right + k, count - k, ramp.end);
    }
    fade = ramp;
    getFirstOutputNode()->PushAndCopy(block, n);
}

std::shared_ptr<parameter::Parameter> Volume::getParameter(std::uint64_t) { return volume; }

void Volume::afterLoading() {
    std::shared_ptr<IHostInfo> host = GWL_REQUIRE_HOST_INFO(*this);
    connectVolumeParameter();
    setRampLength(host->getSampleRate());
    // A restored Volume fades in from silence to its stored gain.
    if (volume) fade.retarget(volume->getValue());
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void Volume::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<ProcessAdapter>(*this);
    ar << volume;
}

template <class Archive>
void Volume::load(Archive& ar, const unsigned int /*version*/) {
    ar >> boost::serialization::base_object<ProcessAdapter>(*this);
    ar >> volume;
    afterLoading();
}

template void Volume::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Volume::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
