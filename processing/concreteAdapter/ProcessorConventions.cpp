#include "processing/concreteAdapter/ProcessorConventions.h"

#include "tarsel/com/Exception.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace processing {

std::shared_ptr<IHostInfo> requireHostInfo(const ProcessAdapter& adapter, const char* file, int line) {
    std::shared_ptr<IHostInfo> host = adapter.getHostInfo();
    if (!host) throw tarsel::com::exceptions::IllegalStateException("Hostinfo == NULL", file, std::to_string(line));
    return host;
}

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
