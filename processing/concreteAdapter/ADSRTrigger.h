// The built-in processor that turns the loudness of its stereo input into an ADSR envelope and
// publishes it on its output parameter "ADSR Output". Its audio output is silence. A block whose
// mean level is above the threshold opens the gate, which starts the attack; decay and sustain
// follow, and the release starts when the gate closes.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/serialization/split_member.hpp>

#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ADSR.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

class ADSRTrigger : public ProcessAdapter,
                    public parameter::HasParameter,
                    public parameter::HasOutParameter,
                    public com::Serializable,
                    public RunningState {
public:
    bool captureRunning() noexcept override;
    void releaseRunning() noexcept override;

    /// The samples between two updates of the output parameter.
    static constexpr std::uint32_t outputInterval = 2048;

    /// One input, one output, an idle envelope of up to 5 s per stage.
    explicit ADSRTrigger(const std::shared_ptr<IHostInfo>& hostInfo);
    /// Only for loading: no envelope, no output parameter.
    ADSRTrigger();
    ~ADSRTrigger() override;

    void onAudioSetupChanged() override;
    /// Silence out; the envelope steps once per sample and its gate reacts at the end of the block.
    void process(std::uint32_t n) override;

    /// The envelope's parameters; empty beyond them.
    std::shared_ptr<parameter::Parameter> getParameter(std::uint64_t i) override;
    std::uint64_t numParameters() override;
    /// "ADSR Output", whatever i is.
    std::shared_ptr<parameter::Parameter> getOutParameter(std::uint64_t i) override;
    std::uint64_t numOutParameters() override { return 1; }

    ADSR& getEnvelope() { return *adsr; }

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void afterLoading();

    std::unique_ptr<ADSR> adsr;
    std::uint32_t sampleCounter = 0;
    std::shared_ptr<parameter::Parameter> output;
};

}  // namespace processing
