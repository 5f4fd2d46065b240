// Translators of a step's duration value (0 to 1) into a length in samples and the text that
// the duration parameter shows: fixed times from 10 ms to 1000 ms, or note lengths at the tempo
// the host reports when the step starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "processing/IHostInfo.h"
#include "processing/OneOwnerArchive.h"

namespace tarsel::dsp {
struct TimeInfo;
}

namespace processing {

class ValueTranslator {
public:
    virtual ~ValueTranslator() = default;
    /// The display text of a normalised value.
    virtual std::string toString(float x) = 0;
    /// The length in samples of a normalised value.
    virtual std::uint32_t toSamples(float x) = 0;

    template <class Archive>
    void serialize(Archive&, const unsigned int /*version*/) {}
};

/// From minMs (value 0) to minMs * (span + 1) (value 1), linear in the value.
class FixTimeValue : public ValueTranslator {
public:
    /// The shortest length in milliseconds and the host's sample rate; span 99.
    FixTimeValue(float minimumMs, float sampleRate);
    /// What loading starts from: span 99, everything else 0.
    FixTimeValue();

    /// (x * span + 1) * minSamples, truncated; 0 for NaN, below 0 or without a sample rate.
    std::uint32_t toSamples(float x) override;
    /// The milliseconds with three decimals and " ms" ("356.500 ms"); "NaN" without a sample rate.
    std::string toString(float x) override;
    /// A new sample rate; a rate of 0 (or not a number) keeps the one in use.
    void setSampleRate(float rate);

    float getSamplesPerMs() const { return samplesPerMs.load(std::memory_order_relaxed); }
    float getMinSamples() const { return minSamples.load(std::memory_order_relaxed); }
    float getSpan() const { return span; }
    float getMinMs() const { return minMs; }

    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        ar << boost::serialization::base_object<ValueTranslator>(*this);
        float perMs = getSamplesPerMs(), fewest = getMinSamples();
        ar << perMs << fewest << span << minMs;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int /*version*/) {
        ar >> boost::serialization::base_object<ValueTranslator>(*this);
        float perMs = 0.0f, fewest = 0.0f;
        ar >> perMs >> fewest >> span >> minMs;
        samplesPerMs.store(perMs, std::memory_order_relaxed);
        minSamples.store(fewest, std::memory_order_relaxed);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    // Written by the owner when the sample rate changes, read by whatever thread shows a text.
    std::atomic<float> samplesPerMs{0.0f};
    std::atomic<float> minSamples{0.0f};
    float span = 99.0f;
    float minMs = 0.0f;
};

/// The tempo and sample rate to compute note lengths with. A missing time info, a tempo or
/// a sample rate of 0 (or not finite) keeps the last valid value: 120 beats per minute before
/// any; for the sample rate the host's own rate comes next, else the last valid, else 44,100 Hz.
class TempoFacts {
public:
    /// Takes the tempo and sample rate of `info` where they are valid.
    void update(const tarsel::dsp::TimeInfo* info, float hostSampleRate);
    double getTempo() const { return tempo; }
    double getSampleRate() const { return sampleRate; }
    /// Samples of a whole note: 240,000 / tempo (its milliseconds) times samples per millisecond.
    double wholeNoteSamples() const { return 240000.0 / tempo * (sampleRate / 1000.0); }

private:
    double tempo = 120.0;
    double sampleRate = 44100.0;
};

/// One of the 22 note lengths, in samples at the host's tempo of the moment.
class SyncTranslator : public ValueTranslator {
public:
    explicit SyncTranslator(const std::shared_ptr<IHostInfo>& hostInfo);
    /// No host info: only for loading.
    SyncTranslator() = default;

    /// The index into the note-length table: 0 for x <= 0 (and NaN), the last for x >= 0.99999.
    static int noteIndex(float x);
    /// The note length's name ("1/32T"); needs no host.
    std::string toString(float x) override;
    /// The note length in samples at the tempo and sample rate the host reports now.
    /// tarsel::com::exceptions::IllegalStateException "Hostinfo == NULL" when the host is gone.
    std::uint32_t toSamples(float x) override;
    /// Throws the same exception as toSamples when the host info is gone.
    void checkHostInfo() const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<ValueTranslator>(*this);
        ar & hostInfo;
    }

private:
    std::weak_ptr<IHostInfo> hostInfo;
    TempoFacts facts;  // used on the audio thread only, under the owner's state lock
};

/// A translator read through a pointer belongs to the archive until its owner takes it: the step
/// processor's sync translator is taken by its unique_ptr, and one that a damaged state made for
/// a step's plain pointer is freed with the archive (the step processor refuses such a step).
template <class Archive>
void load_construct_data(Archive& ar, FixTimeValue* translator, const unsigned int /*version*/) {
    constructForOneOwner(ar, translator);
}
template <class Archive>
void load_construct_data(Archive& ar, SyncTranslator* translator, const unsigned int /*version*/) {
    constructForOneOwner(ar, translator);
}

}  // namespace processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(processing::ValueTranslator)
