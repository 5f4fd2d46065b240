// The built-in processor that sends its stereo input to its N stereo outputs one after the other:
// output i receives it for the duration of step i, then the next takes over with a cross-fade,
// and after the last the first comes again. The mirror image of the input step: the same
// sequencer, "Step Type", realignment on the transport's start and "switch state" event.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/split_member.hpp>

#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/StepProcessor.h"

namespace processing {

class OutputStep : public StepProcessor<PinSide::output> {
public:
    /// n outputs (1 to Switch::maxChannels, else IllegalArgumentException), fixed times, every
    /// output silent until the first change of step.
    OutputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    OutputStep();
    ~OutputStep() override;

    void process(std::uint32_t n) override;

    /// A new output and step; the sequence starts again at the first output.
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
