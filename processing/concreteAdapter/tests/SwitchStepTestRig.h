// Test helpers of the switches, steps and the ADSR trigger: a host whose time info a test sets,
// the expected value of a fade curve written out from its definition, feeding and collecting a
// processor's pins, and writing processors to a text archive and reading them back.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/Frames.h"
#include "processing/GraphArchiveClasses.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/tests/TestKit.h"
#include "tarsel/dsp/TimeInfo.h"

namespace processing::switchrig {

/// A host whose time info the test sets; remembers the last request mask.
class TimedHostInfo : public testkit::TestHostInfo {
public:
    tarsel::dsp::TimeInfo time;
    bool withoutTimeInfo = false;
    std::uint32_t lastRequest = 0xFFFFFFFFu;
    int timeInfoCalls = 0;

    TimedHostInfo() {
        time.tempo = 120.0;
        time.sampleRate = 44100.0;
    }

    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t request) override {
        lastRequest = request;
        ++timeInfoCalls;
        return withoutTimeInfo ? nullptr : &time;
    }

    void setPlaying(bool playing, double ppqPos = 0.0) {
        time.ppqPos = ppqPos;
        if (playing)
            time.flags |= tarsel::dsp::TimeInfo::TransportPlaying;
        else
            time.flags &= ~tarsel::dsp::TimeInfo::TransportPlaying;
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<testkit::TestHostInfo>(*this);
    }
};

/// The curve `id` of a fade from b by c over d steps at step t, written out as the curves are
/// defined (single precision, in the defined order), independently of the fade's own code.
inline float curveAt(int id, float b, float d, float c, float t) {
    if (id < 1 || id > 5) return (c * t) / d + b;
    const float p = t / d;
    if (id == 5) return static_cast<float>(std::pow(2.0, (static_cast<double>(p) - 1.0) * 10.0)) * c + b;
    float v = p * c;
    for (int k = 0; k < id; ++k) v *= p;
    return v + b;
}

/// The normalised parameter value that selects curve `id`.
inline float curveValue(int id) { return (static_cast<float>(id) + 0.5f) / 6.0f; }

/// A block of n samples: left[i] = l + i * step, right[i] = -(left[i]).
inline void fill(Frames& block, std::uint32_t n, float l, float step = 0.0f) {
    block.setLength(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        block.getChannel(0)[i] = l + static_cast<float>(i) * step;
        block.getChannel(1)[i] = -(l + static_cast<float>(i) * step);
    }
}

/// Makes a node take part in the processing order with `successors` active successors.
inline void activate(ProcessorNode& node, std::uint64_t successors) {
    node.setActive(true);
    node.setOutCount(successors);
    node.setCopyBufferCount(successors > 0 ? successors - 1 : 0);
}

/// Registers what the archives of these tests hold besides the processors themselves.
template <class Archive>
void registerGraphTypes(Archive& ar) {
    registerGraphArchiveClasses(ar);
    ar.template register_type<testkit::TestHostInfo>();
    ar.template register_type<TimedHostInfo>();
}

/// Writes the host info and the objects (each through a shared pointer to PObject) and reads
/// them back the same way. The host read back gets the writer's facts before the objects are
/// read, since the test host does not archive them (a plug-in's host info has its own); a
/// `readerSampleRate` above 0 replaces the writer's rate there.
template <class Register>
std::vector<std::shared_ptr<PObject>> roundTrip(const std::shared_ptr<TimedHostInfo>& host,
                                                const std::vector<std::shared_ptr<PObject>>& objects,
                                                Register registerTypes, std::shared_ptr<TimedHostInfo>& hostBack,
                                                float readerSampleRate = 0.0f) {
    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        registerGraphTypes(out);
        registerTypes(out);
        std::shared_ptr<IHostInfo> h = host;
        out << h << objects;
    }
    std::vector<std::shared_ptr<PObject>> back;
    boost::archive::text_iarchive in(stream);
    registerGraphTypes(in);
    registerTypes(in);
    std::shared_ptr<IHostInfo> h;
    in >> h;
    hostBack = std::dynamic_pointer_cast<TimedHostInfo>(h);
    if (hostBack) {
        hostBack->sampleRate = host->sampleRate;
        hostBack->blockSize = host->blockSize;
        hostBack->time = host->time;
        if (readerSampleRate > 0.0f) hostBack->sampleRate = readerSampleRate;
    }
    in >> back;
    return back;
}

}  // namespace processing::switchrig
