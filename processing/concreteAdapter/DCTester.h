// A test device for the graph's delay compensation: delays its input by the "Delay" parameter's
// share of 32,768 samples and reports exactly that as its latency. Every change of the parameter
// is announced as "process delay", so the graph rebuilds its order and delays.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/serialization/split_member.hpp>

#include "com/Serializable.h"
#include "processing/GenericDCStream.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ParameterHandler.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

class DCTester : public ProcessAdapter, public parameter::HasParameter, public com::Serializable {
public:
    /// The longest delay, at "Delay" 1.
    static constexpr std::uint64_t maxDelay = 32768;

    explicit DCTester(const std::shared_ptr<IHostInfo>& hostInfo);
    /// Only for loading: no parameter, no delay line.
    DCTester();
    ~DCTester() override;

    /// Sets the delay line up for the host's block size and the longest delay, silent.
    void setupStream(const std::shared_ptr<IHostInfo>& hostInfo);
    /// Connects the announcement to the parameter; the creator calls it once the processor is
    /// under its shared pointer, loading calls it again.
    void connectDelayParameter();

    void onAudioSetupChanged() override;
    /// The delay in samples: the truncation of 32768 * the parameter's value, the value taken
    /// into [0, 1] first (a damaged or hand-edited state may hold any float).
    std::uint64_t getLatency() override;
    void process(std::uint32_t n) override;

    /// Announces the current latency as "process delay" (0, latency); the value is not used.
    virtual void onDelayChanged(void* sender, const float& value);

    /// "Delay", whatever the index.
    std::shared_ptr<parameter::Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return 1; }

    const GenericDCStream<float>& getStream() const { return stream; }

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void afterLoading();

    GenericDCStream<float> stream{0, 0, true};
    std::shared_ptr<parameter::Parameter> delay;
    ParameterHandler delayHandler;
};

}  // namespace processing
