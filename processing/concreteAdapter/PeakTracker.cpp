/*
 * Measures each block's level, silences the block, and publishes the level through a parameter at
 * intervals. The sum belongs to one block while the sample count runs on across blocks, so a
 * published value describes only the block that reached the interval, not the whole time since the
 * last one. The count is not saved and starts at zero in a loaded object.
 */
#include "processing/concreteAdapter/PeakTracker.h"

#include <algorithm>
#include <cmath>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

namespace processing {

PeakTracker::PeakTracker(const std::shared_ptr<IHostInfo>& hostInfo) : ProcessAdapter(hostInfo, 1, 1) {
    setName("PeakTracker");
    getInputNode(0)->setName(getName() + " InputNode");
    getOutputNode(0)->setName(getName() + " OutputNode");
    output = parameter::Parameter::create(0);
    output->setReadOnly(true);
    output->setValue(0.0f);
    output->setName("peak tracker output");
    offset = parameter::Parameter::create(0);
    offset->setName("offset");
}

PeakTracker::PeakTracker() = default;

PeakTracker::~PeakTracker() = default;

void PeakTracker::process(std::uint32_t n) {
    Frames* block = getFirstInputNode()->popFrames();
    const std::uint64_t count64 = std::min<std::uint64_t>(n, block->getLength());
    float* left = block->getChannel(0);
    float* right = block->getChannel(1);
    float sum = 0.0f;
    for (std::uint64_t k = 0; k < count64; ++k) {
        // The channels are averaged before the absolute value is taken, so opposite signals
        // cancel: 0.5 and -0.5 add nothing, while 0.5 and 0.5 add 0.5.
        sum += std::fabs((left[k] + right[k]) * 0.5f);
        left[k] = 0.0f;
        right[k] = 0.0f;
    }
    count += static_cast<std::uint32_t>(count64);
    if (count >= refreshInterval) {
        // The surplus is dropped, not carried over. With blocks of 300 samples the count reaches
        // 1200 in the fourth block, and the next refresh again takes four blocks.
        count = 0;
        const float length = static_cast<float>(block->getLength());
        // The length test prevents a division by zero, and a missing offset counts as 0. The sum
        // is not clamped here: a mean of 0.25 with an offset of 0.5 is passed on as 0.75.
        if (output && length > 0.0f) output->setValue(sum / length + (offset ? offset->getValue() : 0.0f));
    }
    getFirstOutputNode()->PushAndCopy(block, n);
}

std::shared_ptr<parameter::Parameter> PeakTracker::getParameter(std::uint64_t) { return offset; }

std::shared_ptr<parameter::Parameter> PeakTracker::getOutParameter(std::uint64_t) { return output; }

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void PeakTracker::serialize(Archive& ar, const unsigned int /*version*/) {
    // The archive holds offset before output, unlike the order of the members in the class;
    // swapping them would exchange the two parameters when an existing state is loaded.
    ar & boost::serialization::base_object<ProcessAdapter>(*this);
    ar & offset;
    ar & output;
}

template void PeakTracker::serialize(boost::archive::text_oarchive&, const unsigned int);
template void PeakTracker::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
