/*
 * Translates time info records and request masks between the plug-in side's layout and that of VST
 * 2.x. Two tables pair the bits of both sides, and each serves both directions, so the conversions
 * cannot drift apart. Plain values are copied by field name, since the field order differs. Flags
 * are treated unequally: reading from VST sets and clears bits, while writing to VST only adds
 * them, so a reused VST record keeps its old flags.
 */
#include "tarsel/dsp/TimeInfo.h"

#include <array>
#include <utility>

namespace tarsel::dsp {

namespace {

constexpr std::array<std::pair<std::uint32_t, std::int32_t>, 8> requestBits{{
    {TimeInfo::Tempo, kVstTempoValid},
    {TimeInfo::PpqPos, kVstPpqPosValid},
    {TimeInfo::NanosValid, kVstNanosValid},
    {TimeInfo::BarsValid, kVstBarsValid},
    {TimeInfo::CyclePosValid, kVstCyclePosValid},
    {TimeInfo::TimeSigValid, kVstTimeSigValid},
    {TimeInfo::SmpteValid, kVstSmpteValid},
    {TimeInfo::ClockValid, kVstClockValid},
}};

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 6> transportBits{{
    {TimeInfo::TransportChanged, kVstTransportChanged},
    {TimeInfo::TransportCycleActive, kVstTransportCycleActive},
    {TimeInfo::TransportRecording, kVstTransportRecording},
    {TimeInfo::AutomationWriting, kVstAutomationWriting},
    {TimeInfo::AutomationReading, kVstAutomationReading},
    {TimeInfo::TransportPlaying, kVstTransportPlaying},
}};

// Works in either direction because both records use the same field names. `flags` is left out on
// purpose: its bits have to go through the table.
template <class To, class From>
void copyValues(To& to, const From& from) {
    to.tempo = from.tempo;
    to.sampleRate = from.sampleRate;
    to.ppqPos = from.ppqPos;
    to.samplePos = from.samplePos;
    to.nanoSeconds = from.nanoSeconds;
    to.barStartPos = from.barStartPos;
    to.cycleStartPos = from.cycleStartPos;
    to.cycleEndPos = from.cycleEndPos;
    to.timeSigNumerator = from.timeSigNumerator;
    to.timeSigDenominator = from.timeSigDenominator;
    to.smpteOffset = from.smpteOffset;
    to.smpteFrameRate = from.smpteFrameRate;
    to.samplesToNextClock = from.samplesToNextClock;
}

}  // namespace

// A request of 0x21 (Tempo and TimeSigValid) becomes kVstTempoValid | kVstTimeSigValid.
std::int32_t toVstTimeFilter(std::uint32_t request) {
    std::int32_t filter = 0;
    for (const auto& [bit, vst] : requestBits) {
        if (request & bit) {
            filter |= vst;
        }
    }
    return filter;
}

std::uint32_t fromVstTimeFilter(std::int32_t vstFilter) {
    std::uint32_t request = 0;
    for (const auto& [bit, vst] : requestBits) {
        if (vstFilter & vst) {
            request |= bit;
        }
    }
    return request;
}

void fromVstTimeInfo(TimeInfo& target, const VstTimeInfo& source) {
    // Values are taken over whether or not the source marks them valid, and its validity flags are
    // not passed on.
    copyValues(target, source);
    for (const auto& [bit, vst] : transportBits) {
        if (source.flags & vst) {
            target.flags |= bit;
        } else {
            // Without this, a record filled repeatedly would still show playing after the
            // transport had stopped.
            target.flags &= ~bit;
        }
    }
}

void toVstTimeInfo(VstTimeInfo& target, const TimeInfo& source) {
    copyValues(target, source);
    // Source flags 0x48 (recording and playing) add only kVstTransportPlaying. Recording stays in
    // the shared table because the opposite conversion needs it.
    for (const auto& [bit, vst] : transportBits) {
        // The recording state is not handed on to plug-ins.
        if (bit != TimeInfo::TransportRecording && (source.flags & bit)) {
            target.flags |= vst;
        }
    }
}

}  // namespace tarsel::dsp
