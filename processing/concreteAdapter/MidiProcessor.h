// Turns incoming MIDI into parameter values: every control change sets the parameter of its
// controller number, pitch bend sets "pitchbend". The user connects these parameters to any other
// parameter of the circuit. No audio pins, no audio work, and it never sends MIDI on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/MidiEventProcessor.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

class MidiProcessor : public ProcessAdapter,
                      public parameter::HasParameter,
                      public com::Serializable,
                      public MidiEventProcessor {
public:
    /// "pitchbend" and one parameter per controller 0 to 127.
    static constexpr std::uint64_t parameterCount = 129;

    /// No pins; named "midi_receiver"; "pitchbend" at 0.5, the controller parameters at 0,
    /// parameter i (1 to 128) named "cc(" i - 1 ")" and the controller's name.
    explicit MidiProcessor(const std::shared_ptr<IHostInfo>& hostInfo);
    /// Only for loading: the parameter list comes from the archive.
    MidiProcessor();
    ~MidiProcessor() override;

    /// Nothing to do: the processor works on MIDI alone.
    void process(std::uint32_t n) override;
    /// Kept for processors that derive from this one; does nothing here.
    virtual void refresh();
    /// A further parameter saved with the processor; this processor never sets it.
    virtual std::shared_ptr<parameter::Parameter> getExtraParameter();

    /// parameters[i]: 0 "pitchbend", 1 + k controller k; empty from 129 on.
    std::shared_ptr<parameter::Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return parameterCount; }

    /// Control changes and pitch bends of the (channel-filtered) list set their parameters, at
    /// once, on this thread.
    void onMidiEvents(tarsel::dsp::IMidiEvents* events) override;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

private:
    std::shared_ptr<parameter::Parameter> extraParameter;
    std::vector<std::shared_ptr<parameter::Parameter>> parameters;
};

}  // namespace processing
