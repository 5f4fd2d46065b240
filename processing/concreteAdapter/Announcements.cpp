#include "processing/concreteAdapter/Announcements.h"

#include <utility>

#include "processing/ProcessAdapter.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace processing {

namespace {

void announceNow(ProcessAdapter& adapter, std::uint64_t latency) {
    adapter.ProcessAdapter::PropertySender::notifyListeners(
        &adapter, tarsel::com::events::PropertyChanged(processDelayProperty, std::uint64_t{0}, latency));
}

void announceLater(const std::shared_ptr<void>& target) {
    if (auto* adapter = dynamic_cast<ProcessAdapter*>(static_cast<PObject*>(target.get())))
        announceNow(*adapter, adapter->getLatency());
}

}  // namespace

void announceProcessDelay(ProcessAdapter& adapter, std::uint64_t latency) {
    // The announcement allocates, and so does what the graph does on it: on the audio thread the
    // handoff thread announces the adapter's latency of that moment instead.
    if (tarsel::com::audioHandoff::onAudioThread() &&
        tarsel::com::audioHandoff::post(&announceLater, std::weak_ptr<void>(adapter.getSelf())))
        return;
    announceNow(adapter, latency);
}

}  // namespace processing
