// The built-in processor that routes one of N stereo inputs to its stereo output. Its parameter
// "switch selector" chooses the input; a change of input is a cross-fade along the channels'
// fade durations and curves, so the output never clicks. Inputs can be added while the circuit
// runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>

#include "com/IHasState.h"
#include "com/Serializable.h"
#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ProcessorConventions.h"
#include "processing/concreteAdapter/Switch.h"
#include "processing/concreteAdapter/VariableIOAdapters.h"

namespace processing {

class InputSwitch : public ProcessAdapter,
                    public com::Serializable,
                    public Switch,
                    public VariableInputAdapter,
                    public com::IHasState {
public:
    /// n inputs (1 to Switch::maxChannels, else IllegalArgumentException), input 0 selected and
    /// fading in.
    InputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    InputSwitch();
    ~InputSwitch() override;

    void onAudioSetupChanged() override;
    /// The inputs, each times its channel's gain, summed into the output.
    void process(std::uint32_t n) override;
    /// Selects the input in whose band of the range the value lies.
    virtual void onSelectorChanged(void* sender, const float& value);

    /// The selector, then per input its fade-in duration, fade-in curve type, fade-out duration
    /// and fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override;
    std::uint64_t numParameters() override { return parameters.size(); }
    /// Records the change; it is announced once the state lock is released.
    void switched(std::size_t oldIndex, std::size_t newIndex) override;

    /// A new input, silent until selected.
    std::shared_ptr<ProcessAdapter::InputNode> addInput() override;

    /// Selects input i mod the input count.
    void setState(std::size_t i) override;
    /// The selected input, or inactiveState while the processor's node is inactive.
    std::size_t getState() override;

    ParameterPtr getSelector() const { return selector; }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        ar << boost::serialization::base_object<ProcessAdapter>(*this);
        ar << boost::serialization::base_object<Switch>(*this);
        ar << parameters;
        ar << selector;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        ar >> boost::serialization::base_object<ProcessAdapter>(*this);
        ar >> boost::serialization::base_object<Switch>(*this);
        ar >> parameters;
        ar >> selector;
        afterLoading();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    /// select(i) under the state lock, then the announcement of a change.
    void selectAndAnnounce(std::size_t i);
    void appendChannelParameters(std::size_t k);
    void afterLoading();

    StateMutex mutex;
    std::vector<Frames*> inputBlocks;
    Frames frames;
    ParameterPtr selector;
    std::vector<ParameterPtr> parameters;
    ParameterHandler selectorHandler;
    std::optional<std::pair<std::size_t, std::size_t>> lastSwitch;  // under `mutex`
};

}  // namespace processing
