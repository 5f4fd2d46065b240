// What the input switch and the output switch share: the selector parameter and the channels'
// fade parameters, the selection under the state lock with its "switch state" announcement, the
// state interface and the fades' time base. The two differ only in the side of their N pins and in
// how they move the audio, which the concrete switches add.
//
// This layer keeps no archive of its own: saveSwitch and loadSwitch write the concrete switch's
// ProcessAdapter and Switch bases and the fields below as the concrete switch's own, so the
// archives do not see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "com/IHasState.h"
#include "com/Serializable.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/ParameterHandler.h"
#include "processing/concreteAdapter/StateLock.h"
#include "processing/concreteAdapter/Switch.h"
#include "processing/concreteAdapter/SwitchState.h"
#include "processing/concreteAdapter/VariableIOAdapters.h"

namespace processing {

template <PinSide side>
class SwitchProcessor : public ProcessAdapter,
                        public com::Serializable,
                        public Switch,
                        public std::conditional_t<side == PinSide::input, VariableInputAdapter, VariableOutputAdapter>,
                        public com::IHasState,
                        public RunningState {
public:
    ~SwitchProcessor() override;

    void reserveRunning() override;
    bool captureRunning() noexcept override;
    void releaseRunning() noexcept override;

    /// The fades take the host's sample rate.
    void onAudioSetupChanged() override;
    /// Selects the channel in whose band of the range the value lies.
    virtual void onSelectorChanged(void* sender, const float& value);

    /// The selector, then per channel its fade-in duration, fade-in curve type, fade-out duration
    /// and fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override;
    std::uint64_t numParameters() override { return parameters.size(); }
    /// Records the change; it is announced once the state lock is released.
    void switched(std::size_t oldIndex, std::size_t newIndex) override;

    /// Selects channel i mod the channel count.
    void setState(std::size_t i) override;
    /// The selected channel, or inactiveState while the processor's node is inactive.
    std::size_t getState() override;

    ParameterPtr getSelector() const { return selector; }

protected:
    /// n channels on the `side` pins and one pin on the other side (n checked as
    /// checkedChannelCount does), with their parameters; channel 0 selected and fading in.
    SwitchProcessor(const std::shared_ptr<IHostInfo>& hostInfo, int n);
    /// Only for loading.
    SwitchProcessor();

    /// The archive of a concrete switch `self`: its ProcessAdapter base, its Switch base, the
    /// parameters and the selector.
    template <class Archive, class Concrete>
    static void saveSwitch(Archive& ar, const Concrete& self) {
        ar << boost::serialization::base_object<ProcessAdapter>(self);
        if (RunningState::writingCaptured()) {
            // The fades come from the copy of the block boundary: blocks go on meanwhile.
            ar << boost::serialization::base_object<Switch>(self);
        } else {
            // A selection made on another thread meanwhile would tear the fades being written.
            GWL_STATE_LOCK(lock, self.mutex);
            ar << boost::serialization::base_object<Switch>(self);
        }
        ar << self.parameters;
        ar << self.selector;
    }
    template <class Archive, class Concrete>
    static void loadSwitch(Archive& ar, Concrete& self) {
        ar >> boost::serialization::base_object<ProcessAdapter>(self);
        ar >> boost::serialization::base_object<Switch>(self);
        ar >> self.parameters;
        ar >> self.selector;
    }

    /// The parameters of the channel just added.
    void appendChannelParameters(std::size_t k);
    /// Refuses a damaged loaded state (com::kexError::SerializationError), takes the host's rate
    /// and connects the selector again.
    void afterLoadingSwitch();

    mutable StateMutex mutex;
    ParameterPtr selector;
    std::vector<ParameterPtr> parameters;

private:
    /// select(i) under the state lock, then the announcement of a change.
    void selectAndAnnounce(std::size_t i);

    ParameterHandler selectorHandler;
    std::optional<std::pair<std::size_t, std::size_t>> lastSwitch;  // under `mutex`
    SwitchStateAnnouncer announcer;
};

extern template class SwitchProcessor<PinSide::input>;
extern template class SwitchProcessor<PinSide::output>;

}  // namespace processing
