/*
 * Turns a loudness figure per block into an envelope value per sample. `input` decides once per
 * block whether the gate opens, stays or closes, and so starts attack or release; `next` moves the
 * fade one step and walks from attack through decay to sustain, where it waits for the gate to
 * close. Segments begin in `setStage`, while the parameters' handlers only update texts and post
 * requests that `applyHandOver` picks up. After a load, `afterLoading` must pass before stage
 * numbers and parameter pointers can be used.
 */
#include "processing/concreteAdapter/ADSR.h"

#include <bit>
#include <cmath>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/SampleCounts.h"
#include "tarsel/com/Exception.h"

namespace processing {

const std::array<std::string, ADSR::stageCount> ADSR::stageNames = {"attack", "decay", "sustain", "release"};

ADSR::ADSR(const std::shared_ptr<IHostInfo>& host, float maxSeconds) : hostInfo(host), maxSeconds(maxSeconds) {
    if (!sampleCounts::isUsable(maxSeconds))
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException,
                     "an envelope needs a positive longest duration");
    takeHostFacts();

    mode = parameter::Parameter::create(0);
    mode->setName("mode");
    connections.push_back(mode->addValueChangedListener([this](void*, const float&) { onModeChanged(); }));

    // The index k given to each parameter ties it to its stage; `onLevelChanged` reads it back.
    // Durations start at one second (value 0.2 when maxSeconds is 5) and levels step down 1, 0.75,
    // 0.5; the 0.25 of release is replaced by 0 at the end.
    for (int k = 0; k < stageCount; ++k) {
        const std::string& s = stageNames[static_cast<std::size_t>(k)];
        ParameterPtr slope = parameter::Parameter::create(k);
        slope->setName(s + " slope type");
        parameter::Parameter* raw = slope.get();
        // The listener captures a raw pointer: a shared one, stored inside the parameter it points
        // to, would keep that parameter alive for good.
        connections.push_back(
            slope->addValueChangedListener([this, raw](void*, const float& value) { onSlopeTypeChanged(raw, value); }));
        slope->setValue(0.0f);
        slope->setGroup(s);

        ParameterPtr duration = parameter::Parameter::create(k);
        raw = duration.get();
        connections.push_back(duration->addValueChangedListener(
            [this, raw](void*, const float& value) { onDurationChanged(raw, value); }));
        duration->setName(s + " duration");
        duration->setUnit(" s");
        duration->setDisplay("?");
        duration->setValue(1.0f / maxSeconds);
        duration->setGroup(s);

        ParameterPtr level = parameter::Parameter::create(k);
        level->setValue(1.0f - 0.25f * static_cast<float>(k));
        level->setName(s + " level");
        raw = level.get();
        connections.push_back(
            level->addValueChangedListener([this, raw](void*, const float& value) { onLevelChanged(raw, value); }));
        level->setGroup(s);

        durations[static_cast<std::size_t>(k)] = duration;
        levels[static_cast<std::size_t>(k)] = level;
        slopeTypes[static_cast<std::size_t>(k)] = slope;
        parameters.push_back(level);
        parameters.push_back(duration);
        parameters.push_back(slope);
    }

    threshold = parameter::Parameter::create(0);
    threshold->setValue(0.001f);
    threshold->setName("trigger_threshold");
    parameters.push_back(threshold);

    hold = parameter::Parameter::create(0);
    hold->setValue(0.1f);
    parameter::Parameter* rawHold = hold.get();
    connections.push_back(hold->addValueChangedListener(
        [this, rawHold](void*, const float& value) { onTriggerHoldChanged(rawHold, value); }));
    hold->setName("trigger_hold");
    hold->setUnit("s");
    parameters.push_back(hold);

    levels[release]->setValue(0.0f);
}

ADSR::ADSR() = default;

ADSR::~ADSR() {
    // The listeners capture `this`, so a parameter that is still held elsewhere must not call them
    // after this point.
    for (auto& connection : connections) connection.disconnect();
}

// Stage k takes the indices 3k (level), 3k + 1 (duration) and 3k + 2 (slope type), so 7 is the
// sustain duration; 12 is the threshold and 13 the hold time. `mode` has no index and is reached
// through `getMode`.
ADSR::ParameterPtr ADSR::getParameter(std::uint64_t i) { return i < parameters.size() ? parameters[i] : nullptr; }

void ADSR::takeHostFacts() {
    std::shared_ptr<IHostInfo> host = hostInfo.lock();
    if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    const std::int32_t block = host->getBlockSize();
    const float rate = host->getSampleRate();
    if (block > 0) blockSize.store(block, std::memory_order_relaxed);
    if (sampleCounts::isUsable(rate)) sampleRate.store(rate, std::memory_order_relaxed);
}

// A running segment keeps the step count it started with; a new sample rate counts from the next
// `setStage` or gate opening.
void ADSR::updateAudioSetup() { takeHostFacts(); }

// One slot serves all four stages: the latest request wins and becomes the curve of the fade,
// whichever stage is running.
void ADSR::onSlopeTypeChanged(parameter::Parameter* sender, float value) {
    const int id = curveTypeFromValue(value);
    requestedCurve.store(id, std::memory_order_relaxed);
    handOvers.fetch_add(1, std::memory_order_release);
    sender->setDisplay(curveTypeText(id));
}

// Only the text changes here. `setStage` reads the duration itself, so a new value takes effect
// when its stage next starts.
void ADSR::onDurationChanged(parameter::Parameter* sender, float value) {
    float seconds = maxSeconds * value;
    const float rate = getSampleRate();
    if (sampleCounts::isUsable(rate)) seconds = seconds * rate / rate;
    sender->setDisplay(sampleCounts::fixed3(seconds));
}

void ADSR::onLevelChanged(parameter::Parameter* sender, float value) {
    const std::int32_t k = sender->getIndex();
    if (k < 0 || k >= stageCount) return;
    std::uint32_t sequence = levelSequence.fetch_add(1, std::memory_order_relaxed) + 1;
    if (sequence == 0) sequence = levelSequence.fetch_add(1, std::memory_order_relaxed) + 1;  // 0: none yet
    // Number and level travel in one atomic word, so the audio thread can't pair one request's
    // number with another's level. Request 3 with level 0.5 is stored as 0x000000033F000000.
    levelRequests[static_cast<std::size_t>(k)].store(
        static_cast<std::uint64_t>(sequence) << 32 | std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
    // The release increment comes after the slot is written; the acquire load in `applyHandOver`
    // that sees the new count therefore sees the slot too.
    handOvers.fetch_add(1, std::memory_order_release);
}

// The factor 5 has to match the one in `input`: a value of 0.1 shows 0.5 and holds the gate for
// half a second.
void ADSR::onTriggerHoldChanged(parameter::Parameter* sender, float value) {
    sender->setDisplay(sampleCounts::fixed3(value * 5.0f));
}

// Changing the mode posts no request, so a running fade keeps its target until a stage starts or
// its level changes. Exactly 0.5 counts as relative.
void ADSR::onModeChanged() { mode->setUnit(mode->getValue() < 0.5f ? "absolute" : "relative"); }

void ADSR::consumeLevelRequest(std::int32_t s) {
    levelRequestsSeen[static_cast<std::size_t>(s)] =
        static_cast<std::uint32_t>(levelRequests[static_cast<std::size_t>(s)].load(std::memory_order_relaxed) >> 32);
}

void ADSR::applyHandOver() {
    const std::uint32_t count = handOvers.load(std::memory_order_acquire);
    if (count == handOversSeen) return;
    handOversSeen = count;
    const std::int32_t curve = requestedCurve.load(std::memory_order_relaxed);
    if (curve >= 0) fade.tween.type = curve;
    // Only a new level of the running stage moves the fade; the other stages read theirs when
    // they start.
    const std::uint64_t request = levelRequests[static_cast<std::size_t>(stage)].load(std::memory_order_relaxed);
    const auto sequence = static_cast<std::uint32_t>(request >> 32);
    if (sequence == levelRequestsSeen[static_cast<std::size_t>(stage)]) return;
    levelRequestsSeen[static_cast<std::size_t>(stage)] = sequence;
    const float factor = mode->getValue() < 0.5f ? 1.0f : relativeFactor;
    const float target = factor * std::bit_cast<float>(static_cast<std::uint32_t>(request));
    // An unchanged target must not rebase the fade: with its time kept, a new start value would
    // bend the curve.
    if (target == fade.end) return;
    // From the value reached; time and duration stay.
    fade.start = fade.value;
    fade.end = target;
    // `change` is derived from the two ends and must follow them. A fade at 0.5 whose level
    // becomes 0.8 goes on with start 0.5, end 0.8 and change 0.3.
    fade.change = fade.end - fade.start;
}

void ADSR::setStage(std::int32_t s) {
    if (s < 0 || s >= stageCount) return;
    stage = s;
    const auto k = static_cast<std::size_t>(s);
    // A value of 0.2 at 44100 Hz with maxSeconds 5 gives 44100 steps, one second.
    fade.duration = sampleCounts::fadeSteps(durations[k]->getValue() * getSampleRate() * maxSeconds);
    const float factor = mode->getValue() < 0.5f ? 1.0f : relativeFactor;
    // Starting from the value reached avoids a jump when a stage is cut short, as when the gate
    // closes during attack.
    fade.start = fade.value;
    fade.time = 0.0f;
    fade.end = factor * levels[k]->getValue();
    fade.change = fade.end - fade.start;
    // `fade.end` has just taken the stage's level, so a request still waiting for it has nothing
    // left to do.
    consumeLevelRequest(s);
    // The new segment has not ended: a segment of a single step must still be seen to end.
    segmentDone.update(false);
}

void ADSR::input(float level) {
    lastLevel = level;
    // While the hold counter runs, the gate stays open even for a silent block.
    const bool open = level > threshold->getValue() || holdCounter > 0;
    switch (gate.update(open)) {
        case ClockEdge::rising: {
            // Relative levels scale with the level of the block that opened the gate.
            relativeFactor = std::isfinite(lastLevel) ? lastLevel : 0.0f;
            // A falling gate always leads to release and `next` never leaves it, so an opening
            // gate goes from 3 to (3 + 1) % 4 = 0, attack. The relative factor must be set first
            // because `setStage` scales the target with it.
            if (stage != sustain) setStage((stage + 1) % stageCount);
            // A hold value of 0.1 at 44100 Hz gives 22050 samples. With blocks of 512 the counter
            // reaches 0 after 44 further blocks, and the next quiet block closes the gate.
            const std::int32_t samples = sampleCounts::truncateToInt32(hold->getValue() * getSampleRate() * 5.0f);
            holdCounter = samples > 0 ? samples : 0;
            break;
        }
        case ClockEdge::falling: setStage(release); break;
        default: {
            // Only whether it is above 0 matters: it stops at 0 instead of running out of range.
            const std::int32_t block = getBlockSize();
            holdCounter = holdCounter > block ? holdCounter - block : 0;
            break;
        }
    }
}

float ADSR::next() {
    applyHandOver();
    if (stage != release) {
        const bool done = fade.time >= fade.duration;
        // The edge detector is updated before the sustain test so that it follows the fade in
        // sustain too. Acting on the edge alone advances a finished segment once.
        if (segmentDone.update(done) == ClockEdge::rising && stage != sustain) setStage((stage + 1) % stageCount);
    }
    return fade.next();
}

// Values that would break indexing, pointers or the fade are refused; a bad counter, factor or
// level is reset to 0, since the envelope can go on from there.
void ADSR::afterLoading() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged envelope in the saved state: " + what);
    };
    if (stage < 0 || stage >= stageCount) refuse("stage " + std::to_string(stage));
    for (int k = 0; k < stageCount; ++k)
        if (!durations[static_cast<std::size_t>(k)] || !levels[static_cast<std::size_t>(k)] ||
            !slopeTypes[static_cast<std::size_t>(k)])
            refuse("the " + stageNames[static_cast<std::size_t>(k)] + " stage lacks a parameter");
    if (!mode || !threshold || !hold) refuse("a gate parameter is missing");
    // Three parameters for each of four stages plus threshold and hold make 14.
    if (parameters.size() != 14) refuse("the parameter list holds " + std::to_string(parameters.size()));
    for (const ParameterPtr& p : parameters)
        if (!p) refuse("an empty parameter");
    if (!sampleCounts::isUsable(maxSeconds)) refuse("longest duration " + std::to_string(maxSeconds));
    if (!sampleCounts::isSound(fade)) refuse("the running fade");
    if (holdCounter < 0) holdCounter = 0;
    if (!std::isfinite(relativeFactor)) relativeFactor = 0.0f;
    if (!std::isfinite(lastLevel)) lastLevel = 0.0f;
    connectHandlers();
}

// Connections are not part of the saved state, so a loaded envelope needs new ones. Old ones go
// first, or a handler would run twice per change.
void ADSR::connectHandlers() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
    for (int k = 0; k < stageCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        parameter::Parameter* duration = durations[i].get();
        connections.push_back(durations[i]->addValueChangedListener(
            [this, duration](void*, const float& value) { onDurationChanged(duration, value); }));
        parameter::Parameter* level = levels[i].get();
        connections.push_back(levels[i]->addValueChangedListener(
            [this, level](void*, const float& value) { onLevelChanged(level, value); }));
        parameter::Parameter* slope = slopeTypes[i].get();
        connections.push_back(slopeTypes[i]->addValueChangedListener(
            [this, slope](void*, const float& value) { onSlopeTypeChanged(slope, value); }));
    }
    connections.push_back(mode->addValueChangedListener([this](void*, const float&) { onModeChanged(); }));
    parameter::Parameter* rawHold = hold.get();
    connections.push_back(hold->addValueChangedListener(
        [this, rawHold](void*, const float& value) { onTriggerHoldChanged(rawHold, value); }));
}

}  // namespace processing
