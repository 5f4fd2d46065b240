/*
 * Applies the step type to a step and lines its sequence up with the host's beat when the
 * transport starts. Realigning restarts the sequence first and then shifts the fresh count-down by
 * the distance to the nearest beat.
 */
#include "processing/concreteAdapter/StepTransport.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "processing/concreteAdapter/SampleCounts.h"
#include "processing/concreteAdapter/dspTools.h"
#include "tarsel/dsp/TimeInfo.h"

namespace processing::stepTransport {

int stepTypeIndex(float value) { return optionFromValue(value, 2); }

void applyStepType(parameter::Parameter& stepType, float value, Step& step, ValueTranslator* fixTime,
                   ValueTranslator* sync) {
    const bool synced = stepTypeIndex(value) == 1;
    stepType.setDisplay(synced ? "sync" : "fix");
    // The swap comes before the refresh, whose handlers build their texts with the translator now
    // set.
    step.setTranslator(synced ? sync : fixTime);
    step.refreshDurations();
}

bool isPlaying(IHostInfo& host) {
    const tarsel::dsp::TimeInfo* info = host.getTimeInfo(0);
    // A host that gives no time info counts as stopped.
    return info && (info->flags & tarsel::dsp::TimeInfo::TransportPlaying) != 0;
}

void realign(IHostInfo& host, Step& step, TempoFacts& tempo) {
    // Done before any early return, so the sequence restarts even without a usable position.
    step.reset();
    // The position is asked for as well: a host asked directly fills it only on request.
    const tarsel::dsp::TimeInfo* info = host.getTimeInfo(tarsel::dsp::TimeInfo::Tempo | tarsel::dsp::TimeInfo::PpqPos);
    if (!info) return;
    tempo.update(info, host.getSampleRate());
    const double position = info->ppqPos;
    if (!std::isfinite(position)) return;
    // With a whole note of 88200 samples, position 4.25 shortens the first step by 5512 samples
    // and 4.75 lengthens it by 5512.
    const double f = position - std::trunc(position);
    if (f == 0.0) return;
    const double wholeNote = tempo.wholeNoteSamples();
    // A quarter of a whole note is one beat.
    const std::int64_t shift =
        f < 0.5 ? -static_cast<std::int64_t>(sampleCounts::truncateToInt32(wholeNote * (f * 0.25)))
                : static_cast<std::int64_t>(sampleCounts::truncateToInt32(wholeNote * ((1.0 - f) * 0.25)));
    // Added in 64 bits so that the sum cannot overflow before it is clamped. A result of 0 or less
    // makes the next tick change the step.
    const std::int64_t moved = static_cast<std::int64_t>(step.getRemaining()) + shift;
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min(),
                       highest = std::numeric_limits<std::int32_t>::max();
    step.setRemaining(static_cast<std::int32_t>(moved < lowest ? lowest : moved > highest ? highest : moved));
}

}  // namespace processing::stepTransport
