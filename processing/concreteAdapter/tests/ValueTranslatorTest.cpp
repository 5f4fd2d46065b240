// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "processing/concreteAdapter/ValueTranslator.h"
#include "processing/concreteAdapter/dspTools.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::TimedHostInfo;

// Checks how a parameter value from 0 to 1 becomes a time in samples and a text, for a fixed time
// range and for tempo-synced note lengths. The fixed range needs only a sample rate, while the
// synced one asks its host for tempo and rate at each conversion to samples. Both are also given
// unusable rates, tempos or parameter values, where the result must stay a bounded count. The
// synced translator does not keep its host alive, so converting after the host is gone throws,
// though its texts still work.
TEST(FixTimeValue, LengthsAndTextsFrom10To1000Ms) {
    struct Case {
        float rate, x;
        std::uint32_t samples;
        const char* text;
    };
    // The time is 10 * (1 + 99 * x) ms. For x = 0.35 that is 356.5 ms, times 44.1 is 15721.65
    // samples, truncated to 15721.
    for (Case c : {Case{44100.0f, 0.0f, 441, "10.000 ms"}, Case{44100.0f, 0.35f, 15721, "356.500 ms"},
                   Case{44100.0f, 0.5f, 22270, "505.000 ms"}, Case{44100.0f, 1.0f, 44100, "1000.000 ms"},
                   Case{48000.0f, 0.0f, 480, "10.000 ms"}, Case{48000.0f, 1.0f, 48000, "1000.000 ms"}}) {
        SCOPED_TRACE(c.x);
        FixTimeValue t(10.0f, c.rate);
        EXPECT_EQ(t.getSpan(), 99.0f);
        EXPECT_EQ(t.getMinMs(), 10.0f);
        EXPECT_EQ(t.toSamples(c.x), c.samples);
        EXPECT_EQ(t.toString(c.x), c.text);
    }
}

TEST(FixTimeValue, WithoutSampleRateNothingIsDividedBy) {
    // Built without a rate, the translator has 0 samples per ms, and both conversions must cope
    // with that.
    FixTimeValue loading;
    EXPECT_EQ(loading.getSpan(), 99.0f);
    EXPECT_EQ(loading.getSamplesPerMs(), 0.0f);
    EXPECT_EQ(loading.toString(0.5f), "NaN");
    EXPECT_EQ(loading.toSamples(0.5f), 0u);

    FixTimeValue t(10.0f, 44100.0f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        t.setSampleRate(bad);  // keeps 44,100 Hz
        EXPECT_EQ(t.toSamples(0.0f), 441u);
    }
    t.setSampleRate(48000.0f);
    EXPECT_EQ(t.toSamples(0.0f), 480u);
    EXPECT_EQ(t.getMinSamples(), 480.0f);
    // Values no parameter hands out still give a count the step can hold.
    EXPECT_EQ(t.toSamples(std::numeric_limits<float>::quiet_NaN()), 0u);
    // A negative time gives 0 instead of wrapping round in the unsigned result.
    EXPECT_EQ(t.toSamples(-5.0f), 0u);
    // The upper bound is 2^31 - 1, so the count also fits a signed 32-bit integer.
    EXPECT_EQ(t.toSamples(1e30f), 2147483647u);
}

TEST(SyncTranslator, NoteIndexAndText) {
    struct Case {
        float x;
        int index;
        const char* text;
    };
    SyncTranslator t;  // the texts need no host
    // The index is x * 22 truncated and held to 0 to 21: 0.35 gives 7.7 and so 7, while 1.0 gives
    // 22 and is held to 21. NaN selects the first note.
    for (Case c : {Case{-0.5f, 0, "1/128"}, Case{0.0f, 0, "1/128"}, Case{0.35f, 7, "1/32T"}, Case{0.5f, 11, "1/16D"},
                   Case{0.99999f, 21, "1/1"}, Case{1.0f, 21, "1/1"}, Case{7.0f, 21, "1/1"},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0, "1/128"}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SyncTranslator::noteIndex(c.x), c.index);
        EXPECT_EQ(t.toString(c.x), c.text);
    }
}

// The value that selects note length i.
float noteValue(int i) { return (static_cast<float>(i) + 0.5f) / static_cast<float>(noteLengthCount); }

// The table runs in groups of plain, triplet (2/3) and dotted (3/2) lengths, with the whole note
// last, so the counts do not rise steadily with the index: 689, 459, 1033.
TEST(SyncTranslator, NoteLengthsInSamplesAt120And97Bpm) {
    // trunc(240,000 / tempo * 44.1 * fraction), worked out apart from the code.
    const std::vector<std::uint32_t> at120 = {689,   459,   1033,  1378,  918,   2067, 2756,  1837,
                                              4134,  5512,  3675,  8268,  11025, 7350, 16537, 22050,
                                              14700, 33075, 44100, 29400, 66150, 88200};
    const std::vector<std::uint32_t> at97 = {852,   568,   1278,  1704,  1136,  2557,  3409,  2273,
                                             5114,  6819,  4546,  10229, 13639, 9092,  20458, 27278,
                                             18185, 40917, 54556, 36371, 81835, 109113};
    auto host = std::make_shared<TimedHostInfo>();
    SyncTranslator t(host);
    for (int i = 0; i < noteLengthCount; ++i) {
        SCOPED_TRACE(noteLengths[i].name);
        host->time.tempo = 120.0;
        EXPECT_EQ(t.toSamples(noteValue(i)), at120[static_cast<std::size_t>(i)]);
        EXPECT_EQ(host->lastRequest, tarsel::dsp::TimeInfo::Tempo);
        // The same translator must follow the new tempo at once, without being told of the change.
        host->time.tempo = 97.0;
        EXPECT_EQ(t.toSamples(noteValue(i)), at97[static_cast<std::size_t>(i)]);
    }
    host->time.tempo = 60.0;
    EXPECT_EQ(t.toSamples(1.0f), 176400u);  // a whole note of four seconds
}

TEST(SyncTranslator, TempoOrSampleRateOfZeroKeepsTheLastValidValue) {
    auto host = std::make_shared<TimedHostInfo>();
    SyncTranslator t(host);
    // Index 15 is the plain quarter note: 500 ms at 120 bpm, or 22050 samples at 44.1 kHz.
    const float quarter = noteValue(15);
    host->time.tempo = 0.0;  // before any valid tempo: 120
    EXPECT_EQ(t.toSamples(quarter), 22050u);
    host->time.tempo = 97.0;
    EXPECT_EQ(t.toSamples(quarter), 27278u);
    // Each unusable tempo must leave 97 in force, not fall back to the initial 120.
    for (double bad : {0.0, -60.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        host->time.tempo = bad;
        EXPECT_EQ(t.toSamples(quarter), 27278u);
    }
    // A time info without a sample rate: the host's rate.
    host->time.tempo = 120.0;
    host->time.sampleRate = 0.0;
    host->sampleRate = 48000.0f;
    EXPECT_EQ(t.toSamples(quarter), 24000u);
    // No time info at all: the last tempo, the host's rate.
    host->withoutTimeInfo = true;
    host->sampleRate = 96000.0f;
    // The tempo of 120 from the last time info still holds: 500 ms * 96 = 48000.
    EXPECT_EQ(t.toSamples(quarter), 48000u);
    // A tempo that would make a length beyond any count is bounded, not converted out of range.
    host->withoutTimeInfo = false;
    host->time.sampleRate = 44100.0;
    // This tempo is positive and finite, so it counts as valid; only the bound on the result
    // limits the length.
    host->time.tempo = 1e-300;
    EXPECT_EQ(t.toSamples(1.0f), 2147483647u);
}

TEST(SyncTranslator, HostGone) {
    auto host = std::make_shared<TimedHostInfo>();
    SyncTranslator t(host);
    EXPECT_NO_THROW(t.checkHostInfo());
    // This drops the only owning pointer; were the translator an owner too, the host would live on
    // and nothing would throw.
    host.reset();
    try {
        t.toSamples(0.5f);
        // Reached only when toSamples did not throw; the catch is written out so that the message
        // can be compared.
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
    EXPECT_THROW(t.checkHostInfo(), tarsel::com::exceptions::IllegalStateException);
    EXPECT_EQ(t.toString(0.35f), "1/32T");
}

}  // namespace
