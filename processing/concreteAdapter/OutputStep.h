// The built-in processor that sends its stereo input to its N stereo outputs one after the other:
// output i receives it for the duration of step i, then the next takes over with a cross-fade,
// and after the last the first comes again. The mirror image of the input step: the same
// sequencer, "Step Type", realignment on the transport's start and "switch state" event.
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

class OutputStep : public ProcessAdapter,
                  public parameter::HasParameter,
                  public com::Serializable,
                  public VariableOutputAdapter,
                  public com::IHasState {
public:
    using ParameterPtr = std::shared_ptr<parameter::Parameter>;

    /// n outputs (1 to Switch::maxChannels, else IllegalArgumentException), fixed times, every
    /// output silent until the first change of step.
    OutputStep(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    OutputStep();
    ~OutputStep() override;

    void onAudioSetupChanged() override;
    void process(std::uint32_t n) override;

    /// "Step Type", then per step its duration, fade-in duration, fade-in curve type, fade-out
    /// duration and fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override { return parameters.at(i); }
    std::uint64_t numParameters() override { return parameters.size(); }

    /// A new output and step; the sequence starts again at the first output.
    std::shared_ptr<ProcessAdapter::OutputNode> addOutput() override;

    /// The steps cannot be set from outside: does nothing.
    void setState(std::size_t) override {}
    /// The current step, or inactiveState while the processor's node is inactive.
    std::size_t getState() override;

    /// Announces a change of step as "switch state" with output indices.
    virtual void onStepSwitched(std::size_t oldIndex, std::size_t newIndex);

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
    void appendStepParameters(std::size_t i);
    void afterLoading();

    StateMutex stateMutex;
    bool playing = false;
    ParameterPtr stepType;
    // The blocks of the current call. Each holds the input (the graph hands the adapter's node
    // the input block and a copy of it per further active output), so the gains are applied in
    // place and no block of our own is needed.
    std::vector<Frames*> outputBlocks;
    std::vector<ParameterPtr> parameters;
    std::unique_ptr<Step> step;
    FixTimeValue fixTime;
    std::unique_ptr<SyncTranslator> sync;
    ParameterHandler stepTypeHandler;
    SwitchStateAnnouncer announcer;  // under stateMutex
    TempoFacts tempo;                // under stateMutex
};

}  // namespace processing
