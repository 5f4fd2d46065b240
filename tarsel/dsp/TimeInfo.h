// The host's transport and tempo as the plug-in's code sees them, and the conversions to and
// from the VST 2.x time info and its request flags.
#pragma once

#include <cstdint>

#include "platform/vst2/Vst2Abi.h"

namespace tarsel::dsp {

/// The time info record. The value fields mean what their VST 2.x namesakes mean; the first five
/// are in another order than in `VstTimeInfo`, and the flags have their own bits.
struct TimeInfo {
    /// Transport flags.
    enum Flags : std::int32_t {
        TransportChanged = 0x02,
        TransportCycleActive = 0x04,
        TransportRecording = 0x08,
        AutomationWriting = 0x10,
        AutomationReading = 0x20,
        TransportPlaying = 0x40,
    };
    /// Request mask: which optional fields a caller needs.
    enum Request : std::uint8_t {
        Tempo = 0x01,
        PpqPos = 0x02,
        NanosValid = 0x04,
        BarsValid = 0x08,
        CyclePosValid = 0x10,
        TimeSigValid = 0x20,
        SmpteValid = 0x40,
        ClockValid = 0x80,
    };

    double tempo = 0;
    double sampleRate = 0;
    double ppqPos = 0;
    double samplePos = 0;
    double nanoSeconds = 0;
    double barStartPos = 0;
    double cycleStartPos = 0;
    double cycleEndPos = 0;
    std::int32_t timeSigNumerator = 0;
    std::int32_t timeSigDenominator = 0;
    std::int32_t smpteOffset = 0;
    std::int32_t smpteFrameRate = 0;
    std::int32_t samplesToNextClock = 0;
    std::int32_t flags = 0;
};

/// The VST request flags of a request mask; bits outside the mask's eight give nothing.
std::int32_t toVstTimeFilter(std::uint32_t request);
/// The request mask of VST request flags; VST bits other than the eight request flags are ignored.
std::uint32_t fromVstTimeFilter(std::int32_t vstFilter);
/// Copies the value fields and sets or clears the six transport bits of `target` from the VST
/// flags; the target's other flag bits are kept.
void fromVstTimeInfo(TimeInfo& target, const VstTimeInfo& source);
/// Copies the value fields and adds the VST flags of five transport bits (changed, playing,
/// cycle active, automation writing and reading); no target flag is cleared, and recording is
/// not carried.
void toVstTimeInfo(VstTimeInfo& target, const TimeInfo& source);

}  // namespace tarsel::dsp
