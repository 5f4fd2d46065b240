// The built-in processor that plays its N stereo inputs one after the other into its stereo
// output: input i is heard for the duration of step i, then the next takes over with a
// cross-fade, and after the last the first comes again. The durations are fixed times (10 ms to
// 1000 ms) or note lengths at the host's tempo, as "Step Type" chooses; when the host's
// transport starts, the sequence restarts at the first input, lined up with the beat.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/split_member.hpp>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/StepProcessor.h"

namespace processing {

class InputStep : public StepProcessor<PinSide::input> {
public:
    /// n inputs (1 to Switch::maxChannels, else IllegalArgumentException), fixed times, every
    /// input silent until the first change of step.
    InputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    InputStep();
    ~InputStep() override;

    void onAudioSetupChanged() override;
    void process(std::uint32_t n) override;

    /// A new input and step; the sequence starts again at the first input.
    std::shared_ptr<ProcessAdapter::InputNode> addInput() override;

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void afterLoading();

    Frames output;
    std::vector<Frames*> inputBlocks;
};

}  // namespace processing
