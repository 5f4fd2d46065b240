// Test helpers: run a processor on its own (a block pushed onto its input pin, the result popped
// from its output pin), and write processors to a text archive and read them back.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/Frames.h"
#include "processing/GraphArchiveClasses.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/tests/TestKit.h"

namespace processing::testrig {

using testkit::TestHostInfo;

/// A stereo signal: left and right sample vectors of equal length.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t n = 0, float l = 0.0f, float r = 0.0f) : left(n, l), right(n, r) {}
    std::size_t size() const { return left.size(); }
};

/// Runs `adapter` (one input pin, one output pin) over `input` in blocks of `blockSize` and
/// returns what its output pin handed on.
inline Stereo run(ProcessAdapter& adapter, const Stereo& input, std::uint32_t blockSize) {
    Stereo out;
    Frames block(blockSize);
    for (std::size_t at = 0; at < input.size(); at += blockSize) {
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

/// Registers what a processor's archive holds besides the processors themselves.
template <class Archive>
void registerGraphTypes(Archive& ar) {
    registerGraphArchiveClasses(ar);
    ar.template register_type<TestHostInfo>();
}

/// Writes the host info, then the objects, each through a shared pointer to PObject, and reads
/// them back the same way; `registerTypes` registers the processor classes on both archives.
template <class Register>
std::vector<std::shared_ptr<PObject>> roundTrip(const std::shared_ptr<IHostInfo>& host,
                                                const std::vector<std::shared_ptr<PObject>>& objects,
                                                Register registerTypes, std::shared_ptr<IHostInfo>& hostBack,
                                                std::string* text = nullptr) {
    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        registerGraphTypes(out);
        registerTypes(out);
        out << host << objects;
    }
    if (text) *text = stream.str();
    std::vector<std::shared_ptr<PObject>> back;
    {
        boost::archive::text_iarchive in(stream);
        registerGraphTypes(in);
        registerTypes(in);
        in >> hostBack;
        // The test host does not archive its facts: the reader's host has those of the writer's.
        auto original = std::dynamic_pointer_cast<TestHostInfo>(host);
        auto reader = std::dynamic_pointer_cast<TestHostInfo>(hostBack);
        if (original && reader) {
            reader->sampleRate = original->sampleRate;
            reader->blockSize = original->blockSize;
        }
        in >> back;
    }
    return back;
}

}  // namespace processing::testrig
