/*
 * Turns a normalised duration into samples or display text, either from a fixed minimum time or
 * from a note length. The fixed variant works from factors cached whenever the sample rate
 * changes, whereas the synced one asks the host at each conversion and keeps the last usable tempo
 * and rate in its TempoFacts.
 */
#include "processing/concreteAdapter/ValueTranslator.h"

#include "processing/concreteAdapter/SampleCounts.h"
#include "processing/concreteAdapter/dspTools.h"
#include "tarsel/com/Exception.h"
#include "tarsel/dsp/TimeInfo.h"

namespace processing {

FixTimeValue::FixTimeValue(float minimumMs, float sampleRate) : minMs(minimumMs) {
    samplesPerMs.store(sampleRate / 1000.0f, std::memory_order_relaxed);
    // Reads back samplesPerMs, so that must be stored first: 44,100 Hz and 10 ms give 44.1 and
    // then 441.
    minSamples.store(getSamplesPerMs() * minMs, std::memory_order_relaxed);
}

FixTimeValue::FixTimeValue() = default;

void FixTimeValue::setSampleRate(float rate) {
    // Leaves before either store, so both factors keep belonging to the same rate.
    if (!sampleCounts::isUsable(rate)) return;
    const float perMs = rate / 1000.0f;
    samplesPerMs.store(perMs, std::memory_order_relaxed);
    minSamples.store(perMs * minMs, std::memory_order_relaxed);
}

std::uint32_t FixTimeValue::toSamples(float x) {
    // With span 99 and 441 minimum samples, 0.5 gives 50.5 * 441 = 22,270.5, hence 22,270.
    float samples = x * span;
    samples = samples + 1.0f;
    samples = samples * getMinSamples();
    return sampleCounts::toSampleCount(samples);
}

std::string FixTimeValue::toString(float x) {
    const float perMs = getSamplesPerMs();
    // Guards the division below while no rate is set.
    if (perMs == 0.0f) return "NaN";
    const float ms = (x * span + 1.0f) * getMinSamples() / perMs;
    return sampleCounts::fixed3(ms) + " ms";
}

SyncTranslator::SyncTranslator(const std::shared_ptr<IHostInfo>& hostInfo) : hostInfo(hostInfo) {}

int SyncTranslator::noteIndex(float x) { return optionFromValue(x, noteLengthCount); }

std::string SyncTranslator::toString(float x) { return noteLengths[noteIndex(x)].name; }

void SyncTranslator::checkHostInfo() const {
    if (hostInfo.expired()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
}

std::uint32_t SyncTranslator::toSamples(float x) {
    // Locking once both tests the host and keeps it alive for the calls below.
    std::shared_ptr<IHostInfo> host = hostInfo.lock();
    if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    const int index = noteIndex(x);
    facts.update(host->getTimeInfo(tarsel::dsp::TimeInfo::Tempo), host->getSampleRate());
    // At 120 beats per minute and 44,100 Hz a whole note is 88,200 samples, so a fraction of 0.25
    // gives 22,050.
    return sampleCounts::toSampleCount(facts.wholeNoteSamples() * noteLengths[index].fraction);
}

void TempoFacts::update(const tarsel::dsp::TimeInfo* info, float hostSampleRate) {
    // Tempo and rate are judged separately: an info with tempo 0 and rate 48,000 keeps the old
    // tempo but still supplies its rate.
    if (info && sampleCounts::isUsable(info->tempo)) tempo = info->tempo;
    if (info && sampleCounts::isUsable(info->sampleRate))
        sampleRate = info->sampleRate;
    else if (sampleCounts::isUsable(hostSampleRate))
        sampleRate = hostSampleRate;
}

}  // namespace processing
