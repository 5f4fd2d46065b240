#include "processing/concreteAdapter/Announcements.h"

#include <utility>

#include "processing/ProcessAdapter.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace processing {

void announceProcessDelay(ProcessAdapter& adapter, std::uint64_t latency) {
    adapter.ProcessAdapter::PropertySender::notifyListeners(
        &adapter, tarsel::com::events::PropertyChanged(processDelayProperty, std::uint64_t{0}, latency));
}

void announceSwitchState(ProcessAdapter& adapter, bool inputSide, std::size_t oldIndex, std::size_t newIndex) {
    adapter.ProcessAdapter::PropertySender::notifyListeners(
        &adapter, tarsel::com::events::PropertyChanged(switchStateProperty, std::make_pair(inputSide, oldIndex),
                                                       std::make_pair(inputSide, newIndex)));
}

}  // namespace processing
