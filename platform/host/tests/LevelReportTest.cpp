// ctest-label: subsystem-6
// The figures the host tool reports, on signals whose figures are known, and the signals it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/host/HostToolError.h"
#include "platform/host/LevelReport.h"
#include "platform/host/TestSignal.h"

namespace gridwell::host {
namespace {

// Checks two halves that lean on each other: TestSignal turns a spec text into samples, and
// LevelReport turns samples into a peak, an RMS and a count of non-finite values per channel.
// Signals whose levels follow from arithmetic are measured first. Generated noise is then judged
// by the same measurement, so a fault in measure can also show up as a failure of the generator's
// test.
AudioData oneChannel(std::vector<float> samples) {
    AudioData a;
    a.channels.push_back(std::move(samples));
    return a;
}

TEST(LevelReport, KnownSignals) {
    // A sine over whole periods: peak A, RMS A / sqrt(2).
    AudioData sine = TestSignal::generate({SignalSpec::Kind::Sine, 1000.0, 0.5}, 48000.0, 4800, 2);
    // At 48000 Hz a 1000 Hz sine has 48 samples to a period, so 4800 frames hold exactly 100
    // periods. A broken period would move the RMS away from A / sqrt(2).
    auto levels = LevelReport::measure(sine);
    // With an empty result the loop below would pass without checking anything.
    ASSERT_EQ(levels.size(), 2u);
    for (const auto& l : levels) {
        EXPECT_NEAR(l.peak, 0.5, 1e-6);
        EXPECT_NEAR(l.rms, 0.5 / std::numbers::sqrt2, 1e-6);
        EXPECT_EQ(l.nonFinite, 0u);
    }
    // A constant: peak and RMS are its magnitude; a square wave of ±0.25 likewise.
    EXPECT_NEAR(LevelReport::measure(oneChannel(std::vector<float>(100, -0.75f)))[0].rms, 0.75, 1e-7);
    std::vector<float> square(100);
    for (size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? 0.25f : -0.25f;
    const ChannelLevel sq = LevelReport::measure(oneChannel(square))[0];
    // 0.25 and its square 0.0625 are exact in binary, so these two checks need no tolerance,
    // unlike the sine.
    EXPECT_DOUBLE_EQ(sq.peak, 0.25);
    EXPECT_DOUBLE_EQ(sq.rms, 0.25);
    // One sample of 1 among 100: RMS 0.1.
    std::vector<float> click(100, 0.0f);
    click[37] = 1.0f;
    EXPECT_NEAR(LevelReport::measure(oneChannel(click))[0].rms, 0.1, 1e-12);
    // Silence and an empty channel are 0; NaN and infinity are counted, not summed.
    EXPECT_EQ(LevelReport::measure(oneChannel(std::vector<float>(64, 0.0f)))[0].peak, 0.0);
    // Dividing by a count of zero would give NaN, which compares unequal to 0.0 and fails here.
    EXPECT_EQ(LevelReport::measure(oneChannel({}))[0].rms, 0.0);
    const ChannelLevel bad = LevelReport::measure(
        oneChannel({0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.5f}))[0];
    EXPECT_EQ(bad.nonFinite, 2u);
    EXPECT_DOUBLE_EQ(bad.peak, 0.5);
    // The two finite squares sum to 0.5 but are divided by all 4 samples, so the RMS is about
    // 0.354. Dividing by the finite samples alone would give 0.5.
    EXPECT_DOUBLE_EQ(bad.rms, std::sqrt(0.5 / 4.0));
}

TEST(LevelReport, DecibelsAndLines) {
    EXPECT_EQ(LevelReport::decibels(1.0), "0.00 dBFS");
    // The scale is 20 * log10(value) with 1.0 as full scale: 0.5 gives -6.02, and values above 1.0
    // come out positive without a plus sign.
    EXPECT_EQ(LevelReport::decibels(0.5), "-6.02 dBFS");
    EXPECT_EQ(LevelReport::decibels(2.0), "6.02 dBFS");
    EXPECT_EQ(LevelReport::decibels(0.0), "-inf dBFS");
    EXPECT_EQ(LevelReport::decibels(std::nan("")), "-inf dBFS");
    // Each entry is peak, RMS, non-finite count. Channels are numbered from 1, and the count is
    // printed only when it is not zero.
    const std::string text = LevelReport::format({{0.5, 0.25, 0}, {0.0, 0.0, 3}});
    EXPECT_EQ(text,
              "  channel 1: peak 0.500000 (-6.02 dBFS), RMS 0.250000 (-12.04 dBFS)\n"
              "  channel 2: peak 0.000000 (-inf dBFS), RMS 0.000000 (-inf dBFS), 3 samples not finite\n");
}

TEST(TestSignal, SpecsAndTheirErrors) {
    const SignalSpec sine = TestSignal::parse("sine:1000:0.25");
    EXPECT_EQ(sine.kind, SignalSpec::Kind::Sine);
    EXPECT_EQ(sine.frequency, 1000.0);
    EXPECT_EQ(sine.amplitude, 0.25);
    // Fields left out take defaults that depend on the kind: noise gets amplitude 0.5, an impulse
    // 1.0.
    EXPECT_EQ(TestSignal::parse("sine").frequency, 440.0);
    EXPECT_EQ(TestSignal::parse("noise").amplitude, 0.5);
    EXPECT_EQ(TestSignal::parse("impulse").amplitude, 1.0);
    EXPECT_EQ(TestSignal::parse("silence").kind, SignalSpec::Kind::Silence);
    // A field that is present must be valid: "sine:" is refused and does not fall back to 440 Hz.
    // Noise takes an amplitude straight after its name, and silence takes no field at all.
    for (const char* bad : {"square", "", "sine:abc", "sine:0", "sine:-5", "sine:440:2", "noise:-0.1", "silence:1",
                            "sine:440:0.5:1", "sine:nan", "sine:440:inf", "sine:"})
        EXPECT_THROW(TestSignal::parse(bad), HostToolError) << bad;
    EXPECT_EQ(TestSignal::describe(sine), "sine 1000 Hz at 0.25");
}

TEST(TestSignal, GeneratedSignals) {
    const AudioData noise = TestSignal::generate(TestSignal::parse("noise:0.3"), 44100.0, 10000, 3);
    ASSERT_EQ(noise.channels.size(), 3u);
    // The channels carry the same noise, so measuring channel 0 is enough below.
    EXPECT_EQ(noise.channels[0], noise.channels[2]);
    const ChannelLevel l = LevelReport::measure(noise)[0];
    EXPECT_LE(l.peak, 0.3);
    // Uniform values in ±A have an RMS of A / sqrt(3), here about 0.173. The tolerance allows for
    // the spread of 10000 random samples.
    EXPECT_NEAR(l.rms, 0.3 / std::sqrt(3.0), 0.01);  // uniform noise
    // Asking for one channel, not three, also shows that the channel count does not alter the
    // sequence.
    EXPECT_EQ(TestSignal::generate(TestSignal::parse("noise:0.3"), 44100.0, 10000, 1).channels[0], noise.channels[0])
        << "the same noise on every run";

    const AudioData impulse = TestSignal::generate(TestSignal::parse("impulse:0.5"), 44100.0, 4, 0);
    ASSERT_EQ(impulse.channels.size(), 1u) << "at least one channel";
    EXPECT_EQ(impulse.channels[0], (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
    // With no frames there is no first sample to put the impulse in, and the result must simply be
    // empty.
    EXPECT_EQ(TestSignal::generate(TestSignal::parse("impulse"), 44100.0, 0, 2).frames(), 0u);
    // The limit depends on the sample rate, which parse does not know, so generate has to refuse
    // this: 30000 Hz lies above half of 44100, which is 22050.
    EXPECT_THROW(TestSignal::generate(TestSignal::parse("sine:30000"), 44100.0, 10, 1), HostToolError);
}

}  // namespace
}  // namespace gridwell::host
