// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarsel/dsp/TimeInfo.h"

namespace {

using namespace tarsel::dsp;

// Checks each request bit against its VST validity bit in both directions. The mapping is not a
// plain shift by eight, because the two sides order the bits differently: 0x21 is tempo (0x0400)
// plus time signature (0x2000), giving 0x2400, where a shift would give 0x2100.
TEST(TimeInfo, RequestMaskAndVstFilterBothWays) {
    struct Case {
        std::uint32_t request;
        std::int32_t filter;
    };
    const std::vector<Case> cases = {
        {0x00, 0x0000},           {0x01, kVstTempoValid}, {0x02, kVstPpqPosValid},
        {0x04, kVstNanosValid},   {0x08, kVstBarsValid},  {0x10, kVstCyclePosValid},
        {0x20, kVstTimeSigValid}, {0x40, kVstSmpteValid}, {0x80, kVstClockValid},
        {0xFF, 0xFF00},           {0x21, 0x2400},
    };
    // The pairs are one to one, so a single table serves both functions.
    for (const Case& c : cases) {
        EXPECT_EQ(toVstTimeFilter(c.request), c.filter) << c.request;
        EXPECT_EQ(fromVstTimeFilter(c.filter), c.request) << c.filter;
    }
    EXPECT_EQ(toVstTimeFilter(0x100), 0);      // bits beyond the mask give nothing
    EXPECT_EQ(fromVstTimeFilter(0x00FF), 0u);  // transport bits are not request bits
    // Bits 16 to 30 are set as well and must be ignored, leaving just the eight request bits.
    EXPECT_EQ(fromVstTimeFilter(0x7FFF0000 | 0xFF00), 0xFFu);
}

// The six transport and automation bits of TimeInfo (mask 0x7E) are replaced by what the VST flags
// say, and the other bits survive. For example, 0x81 with playing set becomes 0x81 + 0x40 = 0xC1.
TEST(TimeInfo, TransportFlagsFromVst) {
    struct Case {
        std::int32_t vst;
        std::int32_t before;
        std::int32_t after;
    };
    const std::vector<Case> cases = {
        {kVstTransportPlaying | kVstTransportChanged, 0, 0x42},
        {kVstTransportChanged, 0, TimeInfo::TransportChanged},
        {kVstTransportPlaying, 0, TimeInfo::TransportPlaying},
        {kVstTransportCycleActive, 0, TimeInfo::TransportCycleActive},
        {kVstTransportRecording, 0, TimeInfo::TransportRecording},
        {kVstAutomationWriting, 0, TimeInfo::AutomationWriting},
        {kVstAutomationReading, 0, TimeInfo::AutomationReading},
        {0, 0x7E, 0x00},                        // the six bits are cleared
        {kVstTempoValid | 0x10, 0x101, 0x101},  // unrelated bits on either side are left alone
        {kVstTransportPlaying, 0x81, 0xC1},
    };
    for (const Case& c : cases) {
        VstTimeInfo vst{};
        vst.flags = c.vst;
        TimeInfo info;
        // Starting from preset flags shows which bits the call clears and which it keeps.
        info.flags = c.before;
        fromVstTimeInfo(info, vst);
        EXPECT_EQ(info.flags, c.after) << std::hex << c.vst << " " << c.before;
    }
}

// This direction only adds bits, unlike the one above: a VstTimeInfo that is reused keeps flags
// set earlier. With all six bits on, 0x7E gives 0xC7, which is every VST counterpart except
// recording (0x08).
TEST(TimeInfo, TransportFlagsToVst) {
    struct Case {
        std::int32_t flags;
        std::int32_t before;
        std::int32_t after;
    };
    const std::vector<Case> cases = {
        {TimeInfo::TransportChanged, 0, kVstTransportChanged},
        {TimeInfo::TransportPlaying, 0, kVstTransportPlaying},
        {TimeInfo::TransportCycleActive, 0, kVstTransportCycleActive},
        {TimeInfo::AutomationWriting, 0, kVstAutomationWriting},
        {TimeInfo::AutomationReading, 0, kVstAutomationReading},
        {TimeInfo::TransportRecording, 0, 0},  // recording is not handed on
        {0x7E, 0, 0xC7},
        {0, kVstTransportRecording | kVstTempoValid, kVstTransportRecording | kVstTempoValid},  // nothing cleared
    };
    for (const Case& c : cases) {
        TimeInfo info;
        info.flags = c.flags;
        VstTimeInfo vst{};
        // Preset bits must still be there after the call, even when info.flags is 0.
        vst.flags = c.before;
        toVstTimeInfo(vst, info);
        EXPECT_EQ(vst.flags, c.after) << std::hex << c.flags << " " << c.before;
    }
}

// Every field gets a different non-zero value, so a field that is skipped or swapped with another
// shows up in the comparisons.
TEST(TimeInfo, ValuesAreCopiedByName) {
    VstTimeInfo vst{};
    vst.samplePos = 44100;
    vst.sampleRate = 48000;
    vst.nanoSeconds = 3e9;
    vst.ppqPos = 12.5;
    vst.tempo = 120;
    vst.barStartPos = 12;
    vst.cycleStartPos = 4;
    vst.cycleEndPos = 20;
    vst.timeSigNumerator = 7;
    vst.timeSigDenominator = 8;
    vst.smpteOffset = 11;
    vst.smpteFrameRate = 2;
    vst.samplesToNextClock = 33;
    // Both flags are ones that toVstTimeInfo hands on; recording would be lost on the way back and
    // break the byte comparison at the end.
    vst.flags = kVstTransportPlaying | kVstTransportChanged;
    TimeInfo info;
    fromVstTimeInfo(info, vst);
    EXPECT_EQ(info.tempo, 120);
    EXPECT_EQ(info.samplePos, 44100);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.nanoSeconds, 3e9);
    EXPECT_EQ(info.ppqPos, 12.5);
    EXPECT_EQ(info.barStartPos, 12);
    EXPECT_EQ(info.cycleStartPos, 4);
    EXPECT_EQ(info.cycleEndPos, 20);
    EXPECT_EQ(info.timeSigNumerator, 7);
    EXPECT_EQ(info.timeSigDenominator, 8);
    EXPECT_EQ(info.smpteOffset, 11);
    EXPECT_EQ(info.smpteFrameRate, 2);
    EXPECT_EQ(info.samplesToNextClock, 33);
    // Playing is 0x40 and changed is 0x02 in TimeInfo, numbered differently from the VST flags.
    EXPECT_EQ(info.flags, 0x42);

    // Has to start zeroed: toVstTimeInfo adds to the flags already there, and a field it failed to
    // write would stay 0 and differ from vst.
    VstTimeInfo back{};
    toVstTimeInfo(back, info);
    // Byte for byte: the eight doubles and six ints leave no padding that could differ.
    static_assert(sizeof(VstTimeInfo) == 8 * sizeof(double) + 6 * sizeof(std::int32_t));
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every value back as its own bits
    EXPECT_EQ(std::memcmp(&back, &vst, sizeof vst), 0);
}

}  // namespace
