// The step sequencer behind the input and output step processors: a switch whose channels are
// the steps, one duration parameter per step, a translator that turns a duration into samples,
// and the count-down of the samples left in the current step. The owner calls tick once per
// sample, before it steps the fades; the step itself never touches audio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>

#include "com/events/ListenerList.h"
#include "processing/OneOwnerArchive.h"
#include "processing/PointersIntoMembers.h"
#include "processing/concreteAdapter/Switch.h"
#include "processing/concreteAdapter/ValueTranslator.h"

namespace processing {

class Step : public Switch {
public:
    using SwitchedFunction = std::function<void(std::size_t, std::size_t)>;

    /// count steps, all silent, each lasting 0.35 of the translator's range; the count-down
    /// reads the first step's length. The translator is not owned.
    Step(ValueTranslator* translator, std::size_t count, float sampleRate);
    /// No step: only for loading.
    Step();
    ~Step() override;

    /// Tells onSwitched, when set.
    void switched(std::size_t oldIndex, std::size_t newIndex) override;
    /// One more switch channel and its duration parameter. stepCount is the owner's to raise.
    void addChannel() override;

    /// Step i's duration parameter.
    ParameterPtr durationParameter(std::size_t i) const { return durations.at(i); }
    /// remaining = the translated length of the current step's duration.
    void reloadDuration();
    /// The per-sample advance: the sample on which the count-down reads 0 or less starts the
    /// next step (cross-fade, switched, count-down reloaded).
    void tick();
    /// The ticks of the next sample and of as many following samples as change no step, at most
    /// `samples` in all; returns how many samples that was (at least 1 when samples > 0). Runs
    /// exactly as that many calls of tick, so that an owner can mix the stretch in one pass.
    std::uint32_t tickSpan(std::uint32_t samples);
    /// Selects the next step.
    void next();
    /// Back to the first step with a fresh count-down: the current step fades out, the first in.
    void reset();
    /// Sets every duration to its own value again, so that they show the texts of the translator
    /// now in use; the count-down stays.
    void refreshDurations();

    /// The translator; swapped by the owner on any thread, read on the audio thread.
    ValueTranslator* getTranslator() const { return translator.load(std::memory_order_acquire); }
    void setTranslator(ValueTranslator* value) { translator.store(value, std::memory_order_release); }
    std::int32_t getStepCount() const { return stepCount; }
    void setStepCount(std::int32_t value) { stepCount = value; }
    std::int32_t getRemaining() const { return remaining; }
    void setRemaining(std::int32_t value) { remaining = value; }
    void setOnSwitched(SwitchedFunction function) { onSwitched = std::move(function); }

    /// The fades, the selection and the count-down for a save between two blocks (the owner holds
    /// its state lock).
    bool captureStep() noexcept {
        capturedCount.capture({stepCount, remaining});
        return captureFades();
    }
    void releaseStep() noexcept {
        releaseFades();
        capturedCount.release();
    }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        ar << boost::serialization::base_object<Switch>(*this);
        ValueTranslator* t = getTranslator();
        ar << t;
        if (capturedCount.inForce()) {
            // The count-down as it stood at the block boundary; the live one runs on meanwhile.
            const CountDown& saved = capturedCount.value();
            ar << saved.stepCount << saved.remaining;
        } else {
            ar << stepCount << remaining;
        }
        ar << durations;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        ar >> boost::serialization::base_object<Switch>(*this);
        ValueTranslator* t = nullptr;
        {
            // The translator is the step processor's fixed-time member or its sync translator;
            // the processor refuses any other before the step uses it.
            PointersIntoMembers intoMembers(ar);
            ar >> t;
        }
        setTranslator(t);
        ar >> stepCount >> remaining;
        ar >> durations;
        afterLoading();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    struct CountDown {
        std::int32_t stepCount = 0;
        std::int32_t remaining = 0;
    };

    void addDuration(std::size_t i);
    void connectDisplayHandler(const ParameterPtr& p);
    void afterLoading();

    std::atomic<ValueTranslator*> translator{nullptr};
    std::int32_t stepCount = 0;
    std::int32_t remaining = 0;
    std::vector<ParameterPtr> durations;
    CapturedCopy<CountDown> capturedCount;
    SwitchedFunction onSwitched;
    // The display handlers on the durations; the parameters may outlive the step.
    std::vector<com::events::ValueChangedConnection> displayConnections;
};

/// A step belongs to its step processor alone: made for it by the archive and kept by the archive
/// until the processor takes it, so a read that fails half-way frees it.
template <class Archive>
void load_construct_data(Archive& ar, Step* step, const unsigned int /*version*/) {
    constructForOneOwner(ar, step);
}

}  // namespace processing
