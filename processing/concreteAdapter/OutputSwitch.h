// The built-in processor that sends its stereo input to one of N stereo outputs. Its parameter
// "switch selector" chooses the output; a change of output is a cross-fade: the old output fades
// out while the new one fades in. Outputs can be added while the circuit runs.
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

class OutputSwitch : public ProcessAdapter,
                     public com::Serializable,
                     public Switch,
                     public VariableOutputAdapter,
                     public com::IHasState {
public:
    /// n outputs (1 to Switch::maxChannels, else IllegalArgumentException), output 0 selected and
    /// fading in.
    OutputSwitch(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    OutputSwitch();
    ~OutputSwitch() override;

    void onAudioSetupChanged() override;
    /// Every active output gets the input times its channel's gain.
    void process(std::uint32_t n) override;
    /// Selects the output in whose band of the range the value lies.
    virtual void onSelectorChanged(void* sender, const float& value);

    /// The selector, then per output its fade-in duration, fade-in curve type, fade-out duration
    /// and fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override;
    std::uint64_t numParameters() override { return parameters.size(); }
    /// Records the change; it is announced once the state lock is released.
    void switched(std::size_t oldIndex, std::size_t newIndex) override;

    /// A new output, silent until selected.
    std::shared_ptr<ProcessAdapter::OutputNode> addOutput() override;

    /// Selects output i mod the output count.
    void setState(std::size_t i) override;
    /// The selected output, or inactiveState while the processor's node is inactive.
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
    void selectAndAnnounce(std::size_t i);
    void appendChannelParameters(std::size_t k);
    void afterLoading();

    StateMutex mutex;
    // The blocks of the current call. Each holds the input (the graph hands the adapter's node
    // the input block and a copy of it per further active output), so the gains are applied in
    // place and no block of our own is needed.
    std::vector<Frames*> outputBlocks;
    ParameterPtr selector;
    std::vector<ParameterPtr> parameters;
    ParameterHandler selectorHandler;
    std::optional<std::pair<std::size_t, std::size_t>> lastSwitch;  // under `mutex`
};

}  // namespace processing
