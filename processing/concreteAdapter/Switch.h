// The channel selector behind the switches and the step sequencer: a number of channels, one of
// them selected, each with a gain that is a fade and four parameters of its own (how long and
// along which curve it fades in when selected, and out when left). A new selection starts the
// old channel's fade towards 0 and the new one's towards 1 at the same moment: a cross-fade.
//
// The switch never touches audio: its owner steps every channel's fade once per sample and
// applies the gain. It takes no lock either: the owner serializes select and fadeTo with the
// audio thread (its state lock), so that a restart of a fade reaches the audio thread whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>

#include "com/events/ListenerList.h"
#include "processing/concreteAdapter/Tweens.h"
#include "processing/parameter/RunningState.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

class Switch : public parameter::HasParameter {
public:
    using ParameterPtr = std::shared_ptr<parameter::Parameter>;

    /// The most channels a switch takes; more (a script's typo, a damaged state) are refused.
    static constexpr std::size_t maxChannels = 1024;

    /// n channels, all silent, channel 0 selected; the fades' time base from the sample rate.
    Switch(std::size_t n, float sampleRate);
    /// No channel: only for loading.
    Switch();
    Switch(const Switch&) = delete;
    Switch& operator=(const Switch&) = delete;
    ~Switch() override;

    /// The channels' parameters, four per channel: fade-in duration, fade-out duration, fade-in
    /// curve type, fade-out curve type. std::out_of_range beyond the end.
    ParameterPtr getParameter(std::uint64_t i) override;
    std::uint64_t numParameters() override;

    /// Called by select after the selection changed.
    virtual void switched(std::size_t oldIndex, std::size_t newIndex) = 0;
    /// Appends one silent channel with its four parameters.
    virtual void addChannel();

    /// Makes channel i mod count the selected one: the old channel fades out, the new one in.
    void select(std::size_t i);
    /// Steps channel k's fade once and restarts it from the value reached towards target, along
    /// the channel's fade-out duration and curve when that value is above the target, else its
    /// fade-in ones. Returns the new fade's change.
    float fadeTo(std::size_t k, float target);

    ParameterPtr fadeInDuration(std::size_t k) const { return fadeInDurations.at(k); }
    ParameterPtr fadeOutDuration(std::size_t k) const { return fadeOutDurations.at(k); }
    ParameterPtr fadeInCurveType(std::size_t k) const { return fadeInCurveTypes.at(k); }
    ParameterPtr fadeOutCurveType(std::size_t k) const { return fadeOutCurveTypes.at(k); }

    std::size_t getCount() const { return count; }
    /// The selected channel; may be read on any thread.
    std::size_t getCurrent() const { return current.load(std::memory_order_relaxed); }
    float getSamplesPerMs() const { return samplesPerMs.load(std::memory_order_relaxed); }
    /// The fades' time base: samples per millisecond. Fades already running keep their steps.
    void setSamplesPerMs(float value) { samplesPerMs.store(value, std::memory_order_relaxed); }
    /// Channel k's fade; its value is the channel's gain.
    FadeValue& getFade(std::size_t k) { return fades.at(k); }
    const FadeValue& getFade(std::size_t k) const { return fades.at(k); }

    // The fades and the selection for a save between two blocks (the owner holds its state lock
    // for the capture): room first, off the audio thread, so that the copy allocates nothing.
    void reserveFadesCopy() { capturedFades.storage().reserve(fades.size()); }
    /// False when there was no room (a channel came after the reserve).
    bool captureFades() noexcept {
        if (capturedFades.storage().capacity() < fades.size()) return false;
        capturedFades.capture(fades);
        capturedCurrent.capture(getCurrent());
        return true;
    }
    void releaseFades() noexcept {
        capturedFades.release();
        capturedCurrent.release();
    }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        std::uint64_t stored = count;
        ar << stored;
        ar << capturedFades.savedOr(fades);
        ar << fadeInDurations << fadeOutDurations << fadeInCurveTypes << fadeOutCurveTypes << parameters;
        std::uint64_t selected = capturedCurrent.savedOr(getCurrent());
        ar << selected;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        std::uint64_t stored = 0;
        ar >> stored;
        ar >> fades;
        ar >> fadeInDurations >> fadeOutDurations >> fadeInCurveTypes >> fadeOutCurveTypes >> parameters;
        std::uint64_t selected = 0;
        ar >> selected;
        afterLoading(stored, selected);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

protected:
    std::size_t count = 0;
    std::atomic<std::size_t> current{0};
    std::atomic<float> samplesPerMs{0.0f};
    std::vector<FadeValue> fades;
    std::vector<ParameterPtr> fadeInDurations;
    std::vector<ParameterPtr> fadeOutDurations;
    std::vector<ParameterPtr> fadeInCurveTypes;
    std::vector<ParameterPtr> fadeOutCurveTypes;
    std::vector<ParameterPtr> parameters;

private:
    void setUpChannel();
    void connectDisplayHandlers(std::size_t k);
    /// Checks what was read (a damaged state is refused, never divided by) and connects the
    /// display handlers again; the stored display texts stay until the next value change.
    void afterLoading(std::uint64_t storedCount, std::uint64_t selected);

    CapturedCopy<std::vector<FadeValue>> capturedFades;
    CapturedCopy<std::size_t> capturedCurrent;
    // The display handlers on the channels' parameters; the parameters may outlive the switch.
    std::vector<com::events::ValueChangedConnection> displayConnections;
};

}  // namespace processing
