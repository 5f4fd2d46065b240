// The built-in processor that plays its N stereo inputs one after the other into its stereo
// output: input i is heard for the duration of step i, then the next takes over with a
// cross-fade, and after the last the first comes again. The durations are fixed times (10 ms to
// 1000 ms) or note lengths at the host's tempo, as "Step Type" chooses; when the host's
// transport starts, the sequence restarts at the first input, lined up with the beat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/unique_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "com/IHasState.h"
#include "com/Serializable.h"
#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/concreteAdapter/Step.h"
#include "processing/concreteAdapter/StepTransport.h"
#include "processing/concreteAdapter/SwitchState.h"
#include "processing/concreteAdapter/ValueTranslator.h"
#include "processing/concreteAdapter/VariableIOAdapters.h"
#include "processing/parameter/HasParameter.h"

namespace processing {

class InputStep : public ProcessAdapter,
                  public parameter::HasParameter,
                  public com::Serializable,
                  public VariableInputAdapter,
                  public com::IHasState {
public:
    using ParameterPtr = std::shared_ptr<parameter::Parameter>;

    /// n inputs (1 to Switch::maxChannels, else IllegalArgumentException), fixed times, every
    /// input silent until the first change of step.
    InputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    InputStep();
    ~InputStep() override;

    void onAudioSetupChanged() override;
    void process(std::uint32_t n) override;

    /// "Step Type", then per step its duration, fade-in duration, fade-in curve type, fade-out
    /// duration and fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override { return parameters.at(i); }
    std::uint64_t numParameters() override { return parameters.size(); }

    /// A new input and step; the sequence starts again at the first input.
    std::shared_ptr<ProcessAdapter::InputNode> addInput() override;

    /// The steps cannot be set from outside: does nothing.
    void setState(std::size_t) override {}
    /// The current step, or inactiveState while the processor's node is inactive.
    std::size_t getState() override;

    Step& getStep() { return *step; }
    ParameterPtr getStepType() const { return stepType; }
    const FixTimeValue& getFixTime() const { return fixTime; }
    SyncTranslator* getSync() const { return sync.get(); }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        ar.template register_type<FixTimeValue>();
        ar.template register_type<SyncTranslator>();
        ar << boost::serialization::base_object<ProcessAdapter>(*this);
        ar << parameters << stepType << fixTime << sync << step;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        ar.template register_type<FixTimeValue>();
        ar.template register_type<SyncTranslator>();
        ar >> boost::serialization::base_object<ProcessAdapter>(*this);
        ar >> parameters >> stepType >> fixTime >> sync >> step;
        afterLoading();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    void onStepTypeChanged(void* sender, const float& value);
    void onStepSwitched(std::size_t oldIndex, std::size_t newIndex);
    void appendStepParameters(std::size_t i);
    void afterLoading();

    StateMutex stateMutex;
    bool playing = false;
    ParameterPtr stepType;
    Frames output;
    std::vector<Frames*> inputBlocks;
    std::vector<ParameterPtr> parameters;
    std::unique_ptr<Step> step;
    FixTimeValue fixTime;
    std::unique_ptr<SyncTranslator> sync;
    ParameterHandler stepTypeHandler;
    SwitchStateAnnouncer announcer;  // under stateMutex
    TempoFacts tempo;                // under stateMutex
};

}  // namespace processing
