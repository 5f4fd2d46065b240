// The built-in processor that routes one of N stereo inputs to its stereo output. Its parameter
// "switch selector" chooses the input; a change of input is a cross-fade along the channels'
// fade durations and curves, so the output never clicks. Inputs can be added while the circuit
// runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/split_member.hpp>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/SwitchProcessor.h"

namespace processing {

class InputSwitch : public SwitchProcessor<PinSide::input> {
public:
    /// n inputs (1 to Switch::maxChannels, else IllegalArgumentException), input 0 selected and
    /// fading in.
    InputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    InputSwitch();
    ~InputSwitch() override;

    void onAudioSetupChanged() override;
    /// The inputs, each times its channel's gain, summed into the output.
    void process(std::uint32_t n) override;

    /// A new input, silent until selected.
    std::shared_ptr<ProcessAdapter::InputNode> addInput() override;

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void afterLoading();

    std::vector<Frames*> inputBlocks;
    Frames frames;
};

}  // namespace processing
