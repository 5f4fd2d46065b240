// Host stand-ins for the processing tests: a host info with settable facts, and one whose time
// info the test sets. Neither archives its facts (a plug-in's host info has its own): a reader
// hands the writer's facts on with `copyFactsFrom`.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/void_cast.hpp>

#include "processing/ArchiveOwnership.h"
#include "processing/IHostInfo.h"
#include "tarsel/dsp/TimeInfo.h"

namespace processing::testkit {

class TestHostInfo : public IHostInfo {
public:
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 64;

    float getSampleRate() override { return sampleRate; }
    std::int32_t getBlockSize() override { return blockSize; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return nullptr; }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener& listener,
                                                         const std::weak_ptr<void>& owner) override {
        HostIOSignal::slot_type slot(listener);
        slot.track_foreign(owner);
        return hostIOChanged.connect(slot);
    }
    void sendHostIOChanged() { hostIOChanged(this, gwl::processing::HostIOChanged{}); }

    /// Takes the facts of the host an archive was written with.
    virtual void copyFactsFrom(const TestHostInfo& writer) {
        sampleRate = writer.sampleRate;
        blockSize = writer.blockSize;
    }

    template <class Archive>
    void serialize(Archive&, const unsigned int) {
        boost::serialization::void_cast_register<TestHostInfo, IHostInfo>();
    }

private:
    using HostIOSignal = boost::signals2::signal<void(void*, const gwl::processing::HostIOChanged&)>;
    HostIOSignal hostIOChanged;
};

/// A host whose time info the test sets; remembers the last request mask.
class TimedHostInfo : public TestHostInfo {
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

    void copyFactsFrom(const TestHostInfo& writer) override {
        TestHostInfo::copyFactsFrom(writer);
        if (auto timed = dynamic_cast<const TimedHostInfo*>(&writer)) time = timed->time;
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<TestHostInfo>(*this);
    }
};

/// Test hosts read through a pointer are owned by the archive from the start, as the plug-in's own.
template <class Archive, class T>
requires std::derived_from<T, TestHostInfo>
void load_construct_data(Archive& ar, T* host, const unsigned int /*version*/) { constructOwnedByArchive(ar, host); }

}  // namespace processing::testkit
