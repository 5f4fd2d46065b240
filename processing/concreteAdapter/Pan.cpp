#include "processing/concreteAdapter/Pan.h"

#include <algorithm>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

namespace processing {

Pan::Pan(const std::shared_ptr<IHostInfo>& hostInfo) : ProcessAdapter(hostInfo, 1, 1) {
    setName("Pan");
    getOutputNode(0)->setName("PanAdapter_Output");
    getInputNode(0)->setName("PanAdapter_Input");
    pan = parameter::Parameter::create(0);
    pan->setName("Pan");
    pan->setValue(0.5f);
}

Pan::Pan() = default;

Pan::~Pan() = default;

void Pan::process(std::uint32_t n) {
    Frames* block = getFirstInputNode()->popFrames();
    if (pan) {
        const std::uint64_t count = std::min<std::uint64_t>(n, block->getLength());
        const parameter::Parameter& p = *pan;
        float* left = block->getChannel(0);
        float* right = block->getChannel(1);
        // The value is read afresh for every sample (a relaxed atomic load): another thread may
        // change it while the block runs.
        for (std::uint64_t k = 0; k < count; ++k) {
            const float v = p.getValue();
            left[k] *= 1.0f - v;
            right[k] *= v;
        }
    }
    getFirstOutputNode()->PushAndCopy(block, n);
}

std::shared_ptr<parameter::Parameter> Pan::getParameter(std::uint64_t) { return pan; }

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void Pan::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<ProcessAdapter>(*this);
    ar & pan;
}

template void Pan::serialize(boost::archive::text_oarchive&, const unsigned int);
template void Pan::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
