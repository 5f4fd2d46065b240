// The built-in gain stage: one stereo input, one stereo output and the parameter "Volume", whose
// value (0 to 1) is the gain. A change never jumps: the gain glides linearly from the gain in
// effect to the new value over 5 ms worth of samples, sample by sample.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/serialization/split_member.hpp>

#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ParameterHandler.h"
#include "processing/concreteAdapter/Tweens.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

namespace testkit {
struct VolumeLayout;
}  // namespace testkit

class Volume : public ProcessAdapter, public parameter::HasParameter, public com::Serializable {
public:
    /// One input, one output, the parameter at `gain`; the ramp length from the sample rate.
    Volume(const std::shared_ptr<IHostInfo>& hostInfo, float gain);
    /// Only for loading: no parameter.
    Volume();
    ~Volume() override;

    /// Connects the ramp to the parameter; the creator calls it once the processor is under its
    /// shared pointer, loading calls it again.
    void connectVolumeParameter();

    /// The ramp length follows the sample rate.
    void onAudioSetupChanged() override;
    void process(std::uint32_t n) override;

    /// Retargets the ramp: from the gain in effect to `value`, over the ramp length.
    virtual void onVolumeChanged(void* sender, const float& value);

    /// The "Volume" parameter, whatever the index.
    std::shared_ptr<parameter::Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return 1; }

    /// Samples the ramp takes: sample rate / 1000 * 5, at least 1.
    float getRampLength() const { return fade.duration; }

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void setRampLength(float sampleRate);
    void applyRetarget();
    void afterLoading();

    // The parameter is what a save reads of this processor beside its bases; the fade, which
    // every block writes, comes last, more than a cache line after it: a save while blocks go on
    // would otherwise take that line from the audio thread once for every Volume.
    std::shared_ptr<parameter::Parameter> volume;
    ParameterHandler volumeHandler;
    std::atomic<std::uint64_t> retarget{0};
    std::atomic<std::uint32_t> retargetCount{0};
    std::byte apart[20]{};
    // The fade belongs to the audio thread once the processor runs; a parameter handler running
    // on another thread hands its new target over through `retarget` (sequence number in the
    // high half, the target's bits in the low half), and the next block restarts the ramp from
    // the gain in effect. So a block never mixes an old start with a new end.
    FadeValue fade;
    std::uint32_t appliedRetarget = 0;
    friend struct testkit::VolumeLayout;
};

}  // namespace processing
