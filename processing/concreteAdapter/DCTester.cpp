#include "processing/concreteAdapter/Announcements.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/ProcessorConventions.h"

#include <algorithm>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

namespace processing {

DCTester::DCTester(const std::shared_ptr<IHostInfo>& hostInfo) : ProcessAdapter(hostInfo, 1, 1) {
    setName("DC_Tester");
    delay = parameter::Parameter::create(0);
    delay->setName("Delay");
    getInputNode(0)->setName("DCTester Input Node");
    getOutputNode(0)->setName("DCTester Output Node");
    setupStream(hostInfo);
}

DCTester::DCTester() = default;

DCTester::~DCTester() = default;

void DCTester::setupStream(const std::shared_ptr<IHostInfo>& hostInfo) {
    // A host that has not told its block size yet still gets a working line: blocks longer than
    // the line's block are run through it in pieces (process).
    const std::int32_t blockSize = hostInfo ? hostInfo->getBlockSize() : 0;
    stream.setup(blockSize > 0 ? static_cast<std::uint64_t>(blockSize) : 1, maxDelay);
}

void DCTester::connectDelayParameter() { delayHandler.connect(delay, this, &DCTester::onDelayChanged); }

void DCTester::onAudioSetupChanged() { setupStream(GWL_REQUIRE_HOST_INFO(*this)); }

std::uint64_t DCTester::getLatency() {
    if (!delay) return 0;
    float v = delay->getValue();
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v > 1.0f) v = 1.0f;
    return static_cast<std::uint64_t>(static_cast<float>(maxDelay) * v);
}

void DCTester::process(std::uint32_t n) {
    Frames* block = getFirstInputNode()->popFrames();
    const std::uint64_t d = getLatency();  // one delay for the whole block
    const std::uint64_t count = std::min<std::uint64_t>(n, block->getLength());
    // The rings hold block + 32,768 samples: a piece no longer than the line's block added at an
    // offset of up to 32,768 never reaches the samples still to be read.
    const std::uint64_t piece = std::max<std::uint64_t>(stream.getBlock(), 1);
    float* channels[2];
    for (std::uint64_t done = 0; done < count && stream.getTotal() > 0; done += piece) {
        const std::uint64_t run = std::min(piece, count - done);
        channels[0] = block->getChannel(0) + done;
        channels[1] = block->getChannel(1) + done;
        stream.add(channels, run, d);
        stream.read(run, channels);
    }
    getFirstOutputNode()->PushAndCopy(block, n);
}

void DCTester::onDelayChanged(void* /*sender*/, const float& /*value*/) { announceProcessDelay(*this, getLatency()); }

void DCTester::afterLoading() {
    setupStream(GWL_REQUIRE_HOST_INFO(*this));
    connectDelayParameter();
}

std::shared_ptr<parameter::Parameter> DCTester::getParameter(std::uint64_t) { return delay; }

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void DCTester::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<ProcessAdapter>(*this);
    ar << delay;
}

template <class Archive>
void DCTester::load(Archive& ar, const unsigned int /*version*/) {
    ar >> boost::serialization::base_object<ProcessAdapter>(*this);
    ar >> delay;
    afterLoading();
}

template void DCTester::save(boost::archive::text_oarchive&, const unsigned int) const;
template void DCTester::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
