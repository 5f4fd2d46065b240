// What the switches and steps share beside the switch itself: the check of the channel count
// they are asked for, and the announcement of a new selection as the property "switch state".
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "processing/ProcessAdapter.h"
#include "tarsel/com/ArbitraryType.h"

namespace processing {

/// n when it is a channel count a switch or step takes (1 to Switch::maxChannels); otherwise
/// tarsel::com::exceptions::IllegalArgumentException naming `what` ("inputs", "outputs").
std::size_t checkedChannelCount(long long n, const char* processor, const char* what);

/// Announces "switch state" with the pairs (side, old index) and (side, new index), side true for
/// the input-side processors. The value box is reused while no listener keeps the last one, so a
/// change of step on the audio thread normally takes nothing from the heap. Not for concurrent
/// use: the steps announce under their state lock.
class SwitchStateAnnouncer {
public:
    void announce(ProcessAdapter& adapter, bool inputSide, std::size_t oldIndex, std::size_t newIndex);

private:
    using Side = std::pair<bool, std::size_t>;
    using Box = tarsel::com::ConcreteType<std::pair<Side, Side>>;
    std::shared_ptr<Box> box;
};

}  // namespace processing
