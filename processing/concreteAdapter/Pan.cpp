#include "processing/concreteAdapter/Pan.h"

#include <algorithm>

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
    Frames* block = getInputNode(0)->popFrames();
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
    getOutputNode(0)->PushAndCopy(block, n);
}

std::shared_ptr<parameter::Parameter> Pan::getParameter(std::uint64_t) { return pan; }

}  // namespace processing
