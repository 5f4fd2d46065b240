#include "processing/concreteAdapter/SwitchState.h"

#include <cstdint>
#include <string>
#include <utility>

#include "processing/concreteAdapter/Announcements.h"
#include "processing/concreteAdapter/Switch.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace processing {

std::size_t checkedChannelCount(long long n, const char* processor, const char* what) {
    if (n < 1 || n > static_cast<long long>(Switch::maxChannels))
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, std::string(processor) + " takes 1 to " +
                                                                            std::to_string(Switch::maxChannels) + " " +
                                                                            what + ", not " + std::to_string(n));
    return static_cast<std::size_t>(n);
}

std::uint64_t pinCount(PinSide side, PinSide pins, long long n, const char* processor) {
    if (pins != side) return 1;
    return checkedChannelCount(n, processor, side == PinSide::input ? "inputs" : "outputs");
}

float sampleRateOf(const std::shared_ptr<IHostInfo>& host) {
    if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    return host->getSampleRate();
}

void fitToBlockSize(Frames& frames, IHostInfo& host) {
    const std::int32_t block = host.getBlockSize();
    if (block > 0 && static_cast<std::uint64_t>(block) != frames.getLength())
        frames.resize(static_cast<std::uint64_t>(block));
}

void SwitchStateAnnouncer::announce(ProcessAdapter& adapter, bool inputSide, std::size_t oldIndex,
                                    std::size_t newIndex) {
    const bool mine = !busy.test_and_set(std::memory_order_acquire);
    struct Release {
        std::atomic_flag* flag;
        ~Release() {
            if (flag) flag->clear(std::memory_order_release);
        }
    } release{mine ? &busy : nullptr};
    std::shared_ptr<Box> value;
    if (mine) {
        if (!box || box.use_count() != 1) box = std::make_shared<Box>();
        value = box;
    } else {
        value = std::make_shared<Box>();
    }
    value->value = {Side(inputSide, oldIndex), Side(inputSide, newIndex)};
    tarsel::com::events::PropertyChanged event;
    event.name = switchStateProperty;
    event.value = std::move(value);
    adapter.ProcessAdapter::PropertySender::notifyListeners(&adapter, event);
}

}  // namespace processing
