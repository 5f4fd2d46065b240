/*
 * Drives a processor over a whole signal in blocks, and sends a host with its objects through a
 * text archive held in memory. Writer and reader share one registration template, since Boost
 * numbers classes in the order they are registered and both sides must agree. On the way back the
 * host is read first and given its facts, and only then are the objects read.
 */
#include "processing/testing/RoundTrip.h"

#include <algorithm>
#include <sstream>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/Frames.h"
#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"

namespace processing::testkit {

Stereo run(ProcessAdapter& adapter, const Stereo& input, std::uint32_t blockSize) {
    Stereo out;
    Frames block(blockSize);
    for (std::size_t at = 0; at < input.size(); at += blockSize) {
        // The last block may be shorter: 10 samples with a `blockSize` of 4 run as 4, 4 and 2.
        // `blockSize` must be above 0, as `at` advances by it.
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, input.size() - at));
        for (std::uint32_t k = 0; k < n; ++k) {
            block.getChannel(0)[k] = input.left[at + k];
            block.getChannel(1)[k] = input.right[at + k];
        }
        auto in = adapter.getInputNode(0);
        auto outNode = adapter.getOutputNode(0);
        in->setOutCount(1);
        outNode->setOutCount(1);
        in->PushAndCopy(&block, n);
        adapter.process(n);
        Frames* result = outNode->popFrames();
        out.left.insert(out.left.end(), result->getChannel(0), result->getChannel(0) + n);
        out.right.insert(out.right.end(), result->getChannel(1), result->getChannel(1) + n);
    }
    return out;
}

namespace {

template <class Archive>
void registerInOrder(Archive& ar) {
    ar.template register_type<TestHostInfo>();
    ar.template register_type<TimedHostInfo>();
    // Comes before registerTypes, which can only pass on the keys the factory already holds.
    registerBuiltinProcessors();
    gwl::processing::ModelFactory::instance().registerTypes(ar);
}

}  // namespace

void registerArchiveClasses(boost::archive::text_oarchive& ar) { registerInOrder(ar); }
void registerArchiveClasses(boost::archive::text_iarchive& ar) { registerInOrder(ar); }

void handFactsOn(const std::shared_ptr<IHostInfo>& writer, const std::shared_ptr<IHostInfo>& reader, float sampleRate) {
    auto from = std::dynamic_pointer_cast<TestHostInfo>(writer);
    auto to = std::dynamic_pointer_cast<TestHostInfo>(reader);
    // Unless both are TestHostInfo, nothing is copied and `sampleRate` is ignored too.
    if (!from || !to) return;
    to->copyFactsFrom(*from);
    if (sampleRate > 0.0f) to->sampleRate = sampleRate;
}

std::vector<std::shared_ptr<PObject>> roundTripObjects(const std::shared_ptr<IHostInfo>& host,
                                                       const std::vector<std::shared_ptr<PObject>>& objects,
                                                       std::shared_ptr<IHostInfo>& hostBack,
                                                       const RoundTripOptions& options) {
    std::stringstream stream;
    {
        // The archive writes its last characters when destroyed, so this block ends before the
        // stream is read.
        boost::archive::text_oarchive out(stream);
        registerArchiveClasses(out);
        out << host << objects;
    }
    if (options.text) *options.text = stream.str();
    std::vector<std::shared_ptr<PObject>> back;
    boost::archive::text_iarchive in(stream);
    registerArchiveClasses(in);
    in >> hostBack;
    handFactsOn(host, hostBack, options.readerSampleRate);
    in >> back;
    return back;
}

}  // namespace processing::testkit
