// What the switches and steps share beside the switch itself: the side of their N pins, the check
// of the channel count they are asked for, the host facts they need at construction, and the
// announcement of a new selection as the property "switch state".
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "processing/Frames.h"
#include "processing/IHostInfo.h"
#include "processing/ProcessAdapter.h"
#include "tarsel/com/ArbitraryType.h"

namespace processing {

/// The side of a switch's or step's N pins; the other side has one pin.
enum class PinSide { input, output };

/// The pin count of a switch or step on side `pins`: on the processor's own `side`, its n
/// channels, checked as checkedChannelCount does and named `processor` ("an input switch"); one
/// on the other side.
std::uint64_t pinCount(PinSide side, PinSide pins, long long n, const char* processor);

/// n when it is a channel count a switch or step takes (1 to Switch::maxChannels); otherwise
/// tarsel::com::exceptions::IllegalArgumentException naming `what` ("inputs", "outputs").
std::size_t checkedChannelCount(long long n, const char* processor, const char* what);

/// The host's sample rate, or tarsel::com::exceptions::IllegalStateException "Hostinfo == NULL"
/// without a host.
float sampleRateOf(const std::shared_ptr<IHostInfo>& host);

/// Gives the frames the host's block length when the host names one (above 0) and they differ.
void fitToBlockSize(Frames& frames, IHostInfo& host);

/// Announces "switch state" with the pairs (side, old index) and (side, new index), side true for
/// the input-side processors. A change of step or of selection may come on the audio thread, so
/// the value boxes are made in advance and reused: an announcement takes a box that no listener
/// holds any longer (the claim is one atomic flag per box, so overlapping announcements on
/// several threads take different boxes). When listeners hold every box, an announcement off the
/// audio thread takes a box of its own; one on the audio thread is handed to the audio handoff
/// thread, which makes it with a box of its own shortly after (so it may reach the listeners after
/// a later change that found a box free).
class SwitchStateAnnouncer {
public:
    /// Boxes kept for reuse.
    static constexpr std::size_t boxCount = 4;

    SwitchStateAnnouncer();
    SwitchStateAnnouncer(const SwitchStateAnnouncer&) = delete;
    SwitchStateAnnouncer& operator=(const SwitchStateAnnouncer&) = delete;

    void announce(ProcessAdapter& adapter, bool inputSide, std::size_t oldIndex, std::size_t newIndex);

    using Side = std::pair<bool, std::size_t>;
    using Change = std::pair<Side, Side>;
    using Box = tarsel::com::ConcreteType<Change>;

private:
    struct Slot {
        std::atomic_flag claimed;  // set while an announcement uses `box`
        std::shared_ptr<Box> box;
    };
    std::array<Slot, boxCount> slots;
};

}  // namespace processing
