// The built-in processor that sends its stereo input to one of N stereo outputs. Its parameter
// "switch selector" chooses the output; a change of output is a cross-fade: the old output fades
// out while the new one fades in. Outputs can be added while the circuit runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/split_member.hpp>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/SwitchProcessor.h"

namespace processing {

class OutputSwitch : public SwitchProcessor<PinSide::output> {
public:
    /// n outputs (1 to Switch::maxChannels, else IllegalArgumentException), output 0 selected and
    /// fading in.
    OutputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    OutputSwitch();
    ~OutputSwitch() override;

    /// Every active output gets the input times its channel's gain.
    void process(std::uint32_t n) override;

    /// A new output, silent until selected.
    std::shared_ptr<ProcessAdapter::OutputNode> addOutput() override;

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void afterLoading();

    // The blocks of the current call. Each holds the input (the graph hands the adapter's node
    // the input block and a copy of it per further active output), so the gains are applied in
    // place and no block of our own is needed.
    std::vector<Frames*> outputBlocks;
};

}  // namespace processing
