// The envelope inside the ADSR trigger: attack, decay, sustain and release, each with a target
// level, a duration and a slope (curve) type, plus the gate's threshold and hold time and the
// level mode. The running stage's fade is the envelope's value.
//
// The parameters' handlers run on whatever thread changes a parameter, while the envelope runs on
// the audio thread without a lock. A handler therefore never writes the fade: it hands its
// change (a new level for a stage, a new curve) over through atomics, and the audio thread takes
// it over whole at its next step.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "com/events/ListenerList.h"
#include "processing/IHostInfo.h"
#include "processing/OneOwnerArchive.h"
#include "processing/concreteAdapter/Tweens.h"
#include "processing/concreteAdapter/dspTools.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/RunningState.h"

namespace processing {

class ADSR : public parameter::HasParameter {
public:
    using ParameterPtr = std::shared_ptr<parameter::Parameter>;

    enum Stage : std::int32_t { attack = 0, decay = 1, sustain = 2, release = 3 };
    static constexpr int stageCount = 4;
    /// "attack", "decay", "sustain", "release".
    static const std::array<std::string, stageCount> stageNames;

    /// An idle envelope (release, gain 0) whose durations of 1 stand for maxSeconds seconds, with
    /// its fourteen parameters and "mode". tarsel::com::exceptions::IllegalStateException
    /// "Hostinfo == NULL" without host info.
    ADSR(const std::shared_ptr<IHostInfo>& hostInfo, float maxSeconds);
    /// Nothing: only for loading.
    ADSR();
    ADSR(const ADSR&) = delete;
    ADSR& operator=(const ADSR&) = delete;
    ~ADSR() override;

    /// Per stage level, duration and slope type, then "trigger_threshold" and "trigger_hold";
    /// empty beyond.
    ParameterPtr getParameter(std::uint64_t i) override;
    std::uint64_t numParameters() override { return parameters.size(); }

    /// Block size and sample rate from the host info; values of 0 keep the ones in use.
    void updateAudioSetup();
    /// Starts stage s from the value the envelope has reached.
    void setStage(std::int32_t s);
    /// The gate, once per block, with the block's mean level.
    void input(float level);
    /// One sample of the envelope.
    float next();

    std::int32_t getStage() const { return stage; }
    const FadeValue& getFade() const { return fade; }
    std::int32_t getHoldCounter() const { return holdCounter; }
    float getRelativeFactor() const { return relativeFactor; }
    float getLastLevel() const { return lastLevel; }
    float getMaxSeconds() const { return maxSeconds; }
    std::int32_t getBlockSize() const { return blockSize.load(std::memory_order_relaxed); }
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    ParameterPtr getDuration(int k) const { return durations.at(static_cast<std::size_t>(k)); }
    ParameterPtr getLevel(int k) const { return levels.at(static_cast<std::size_t>(k)); }
    ParameterPtr getSlopeType(int k) const { return slopeTypes.at(static_cast<std::size_t>(k)); }
    ParameterPtr getThreshold() const { return threshold; }
    ParameterPtr getHold() const { return hold; }
    ParameterPtr getMode() const { return mode; }

    /// What the blocks step, for a save between two blocks (the audio thread alone steps it).
    void captureEnvelope() noexcept { captured.capture(running()); }
    void releaseEnvelope() noexcept { captured.release(); }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        // The copy and the live fields are both members: the archive meets every object it writes
        // at an address of its own, never at a temporary's.
        if (captured.inForce()) {
            const Running& c = captured.value();
            saveWith(ar, c.stage, c.fade, c.reserved, c.lastLevel, c.gate, c.segmentDone, c.holdCounter,
                     c.relativeFactor);
        } else {
            saveWith(ar, stage, fade, reserved, lastLevel, gate, segmentDone, holdCounter, relativeFactor);
        }
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        ar >> hostInfo;
        takeHostFacts();
        ar >> stage;
        for (int k = 0; k < stageCount; ++k) ar >> durations[k] >> levels[k] >> slopeTypes[k];
        ar >> mode >> threshold >> fade >> parameters;
        ar >> reserved >> lastLevel >> maxSeconds;
        ar >> gate >> segmentDone;
        ar >> hold >> holdCounter >> relativeFactor;
        afterLoading();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    struct Running {
        std::int32_t stage = 0;
        FadeValue fade;
        float reserved = 0.0f;
        float lastLevel = 0.0f;
        float relativeFactor = 0.0f;
        ClockEdge gate;
        ClockEdge segmentDone;
        std::int32_t holdCounter = 0;
    };
    Running running() const noexcept {
        return {stage, fade, reserved, lastLevel, relativeFactor, gate, segmentDone, holdCounter};
    }
    template <class Archive>
    void saveWith(Archive& ar, const std::int32_t& atStage, const FadeValue& atFade, const float& atReserved,
                  const float& atLastLevel, const ClockEdge& atGate, const ClockEdge& atSegmentDone,
                  const std::int32_t& atHoldCounter, const float& atRelativeFactor) const {
        ar << hostInfo;
        ar << atStage;
        for (int k = 0; k < stageCount; ++k) ar << durations[k] << levels[k] << slopeTypes[k];
        ar << mode << threshold << atFade << parameters;
        ar << atReserved << atLastLevel << maxSeconds;
        ar << atGate << atSegmentDone;
        ar << hold << atHoldCounter << atRelativeFactor;
    }

    // Handlers of the parameters' value-changed signals.
    void onSlopeTypeChanged(parameter::Parameter* sender, float value);
    void onDurationChanged(parameter::Parameter* sender, float value);
    void onLevelChanged(parameter::Parameter* sender, float value);
    void onTriggerHoldChanged(parameter::Parameter* sender, float value);
    void onModeChanged();
    void connectHandlers();
    void takeHostFacts();
    void afterLoading();
    /// Takes over what the handlers handed over since the last step.
    void applyHandOver();
    /// Marks stage s's pending level change as done (the stage reads its level itself).
    void consumeLevelRequest(std::int32_t s);

    std::int32_t holdCounter = 0;
    std::weak_ptr<IHostInfo> hostInfo;
    std::int32_t stage = release;
    std::array<ParameterPtr, stageCount> durations;
    std::array<ParameterPtr, stageCount> levels;
    std::array<ParameterPtr, stageCount> slopeTypes;
    ParameterPtr threshold;
    ParameterPtr hold;
    ParameterPtr mode;
    FadeValue fade;
    std::vector<ParameterPtr> parameters;
    std::atomic<std::int32_t> blockSize{512};
    std::atomic<float> sampleRate{44100.0f};
    float reserved = 0.0f;
    float lastLevel = 0.0f;
    float relativeFactor = 0.0f;
    float maxSeconds = 0.0f;
    ClockEdge gate;
    ClockEdge segmentDone;

    // The hand-over from the handlers. A level request is (sequence << 32 | the level's bits),
    // one slot per stage; `handOvers` counts every request so that the audio thread looks at
    // the slots only when something came.
    std::atomic<std::uint32_t> handOvers{0};
    std::uint32_t handOversSeen = 0;
    std::atomic<std::int32_t> requestedCurve{-1};
    std::atomic<std::uint32_t> levelSequence{0};
    std::array<std::atomic<std::uint64_t>, stageCount> levelRequests{};
    std::array<std::uint32_t, stageCount> levelRequestsSeen{};

    CapturedCopy<Running> captured;
    // The handlers' connections; the parameters may outlive the envelope.
    std::vector<com::events::ValueChangedConnection> connections;
};

/// An envelope belongs to its trigger alone: made for it by the archive and kept by the archive
/// until the trigger takes it, so a read that fails half-way frees it.
template <class Archive>
void load_construct_data(Archive& ar, ADSR* adsr, const unsigned int /*version*/) {
    constructForOneOwner(ar, adsr);
}

}  // namespace processing
