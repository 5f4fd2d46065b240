// What the input step and the output step share: the step sequencer with its translators and
// "Step Type", the steps' parameters, the realignment when the host's transport starts, the
// "switch state" announcement of a change of step and the state interface. The two differ only in
// the side of their N pins and in how they move the audio, which the concrete steps add.
//
// This layer keeps no archive of its own: saveSteps and loadSteps write the concrete step's
// ProcessAdapter base and the fields below as the concrete step's own, so the archives do not
// see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/unique_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "com/IHasState.h"
#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ParameterHandler.h"
#include "processing/concreteAdapter/StateLock.h"
#include "processing/concreteAdapter/Step.h"
#include "processing/concreteAdapter/StepTransport.h"
#include "processing/concreteAdapter/SwitchState.h"
#include "processing/concreteAdapter/ValueTranslator.h"
#include "processing/concreteAdapter/VariableIOAdapters.h"
#include "processing/parameter/HasParameter.h"

namespace processing {

template <PinSide side>
class StepProcessor : public ProcessAdapter,
                      public parameter::HasParameter,
                      public com::Serializable,
                      public std::conditional_t<side == PinSide::input, VariableInputAdapter, VariableOutputAdapter>,
                      public com::IHasState,
                      public RunningState {
public:
    using ParameterPtr = std::shared_ptr<parameter::Parameter>;

    ~StepProcessor() override;

    void reserveRunning() override;
    bool captureRunning() noexcept override;
    void releaseRunning() noexcept override;

    /// The translators and the fades take the host's sample rate.
    void onAudioSetupChanged() override;

    /// "Step Type", then per step its duration, fade-in duration, fade-in curve type, fade-out
    /// duration and fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override { return parameters.at(i); }
    std::uint64_t numParameters() override { return parameters.size(); }

    /// The steps cannot be set from outside: does nothing.
    void setState(std::size_t) override {}
    /// The current step, or inactiveState while the processor's node is inactive.
    std::size_t getState() override;

    /// Announces a change of step as "switch state" with the indices of the N pins.
    virtual void onStepSwitched(std::size_t oldIndex, std::size_t newIndex);

    Step& getStep() { return *step; }
    ParameterPtr getStepType() const { return stepType; }
    const FixTimeValue& getFixTime() const { return fixTime; }
    SyncTranslator* getSync() const { return sync.get(); }

protected:
    /// n steps on the `side` pins and one pin on the other side (n checked as checkedChannelCount
    /// does), fixed times, every channel silent until the first change of step.
    StepProcessor(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    StepProcessor();

    /// The archive of a concrete step `self`: its ProcessAdapter base, then the parameters, the
    /// step type, the translators and the step.
    template <class Archive, class Concrete>
    static void saveSteps(Archive& ar, const Concrete& self) {
        ar.template register_type<FixTimeValue>();
        ar.template register_type<SyncTranslator>();
        ar << boost::serialization::base_object<ProcessAdapter>(self);
        ar << self.parameters << self.stepType;
        if (RunningState::writingCaptured()) {
            // The count-down and the fades come from the copy of the block boundary.
            ar << self.fixTime << self.sync << self.step;
            return;
        }
        // A change of step made on another thread meanwhile would tear the count-down being written.
        GWL_STATE_LOCK(lock, self.stateMutex);
        ar << self.fixTime << self.sync << self.step;
    }
    template <class Archive, class Concrete>
    static void loadSteps(Archive& ar, Concrete& self) {
        ar.template register_type<FixTimeValue>();
        ar.template register_type<SyncTranslator>();
        ar >> boost::serialization::base_object<ProcessAdapter>(self);
        ar >> self.parameters >> self.stepType >> self.fixTime >> self.sync;
        takeFromArchive(ar, self.sync);
        ar >> self.step;
        takeFromArchive(ar, self.step);
    }

    /// Under the state lock on the audio thread: follows the host's transport; its start restarts
    /// the sequence at the first step, lined up with the beat.
    void followTransport(IHostInfo& host);
    /// Under the state lock: IllegalStateException when the steps are at Switch::maxChannels.
    void checkRoomForStep() const;
    /// Under the state lock, after the new pin: one more step with its parameters, and the
    /// sequence starts again at the first step.
    void appendStep();
    /// The fades' time base from a usable sample rate.
    void takeSampleRate(float rate);
    /// Refuses a damaged loaded state (com::kexError::SerializationError) and connects the
    /// handlers again.
    void afterLoadingSteps();

    mutable StateMutex stateMutex;
    std::unique_ptr<Step> step;
    std::vector<ParameterPtr> parameters;

private:
    void onStepTypeChanged(void* sender, const float& value);
    void appendStepParameters(std::size_t i);

    bool playing = false;  // under stateMutex
    ParameterPtr stepType;
    FixTimeValue fixTime;
    std::unique_ptr<SyncTranslator> sync;
    ParameterHandler stepTypeHandler;
    SwitchStateAnnouncer announcer;  // under stateMutex
    TempoFacts tempo;                // under stateMutex
};

extern template class StepProcessor<PinSide::input>;
extern template class StepProcessor<PinSide::output>;

}  // namespace processing
