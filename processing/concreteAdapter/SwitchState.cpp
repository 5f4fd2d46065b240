#include "processing/concreteAdapter/SwitchState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "processing/concreteAdapter/Announcements.h"
#include "processing/concreteAdapter/Switch.h"
#include "tarsel/com/AudioHandoff.h"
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

namespace {

using Box = SwitchStateAnnouncer::Box;
using Change = SwitchStateAnnouncer::Change;

void send(ProcessAdapter& adapter, std::shared_ptr<Box> box) {
    tarsel::com::events::PropertyChanged event;
    event.name = switchStateProperty;
    event.value = std::move(box);
    adapter.ProcessAdapter::PropertySender::notifyListeners(&adapter, event);
}

// An announcement the audio thread could not make because listeners held every box, waiting for
// the handoff thread. A fixed set is made before any audio thread needs one.
struct HandedOff {
    std::atomic_flag claimed;  // set from the audio thread's claim until the handoff thread sent it
    std::weak_ptr<PObject> adapter;
    Change value{};  // written by the claimer, read by the handoff thread
};

struct HandedOffSet {
    static constexpr std::size_t size = 64;
    std::array<std::shared_ptr<HandedOff>, size> entries;
    HandedOffSet() {
        for (auto& entry : entries) entry = std::make_shared<HandedOff>();
    }
};

HandedOffSet& handedOffSet() {
    static HandedOffSet set;
    return set;
}

void sendHandedOff(const std::shared_ptr<void>& target) {
    auto* entry = static_cast<HandedOff*>(target.get());
    std::shared_ptr<PObject> adapter = entry->adapter.lock();
    entry->adapter.reset();
    auto box = std::make_shared<Box>();
    box->value = entry->value;
    entry->claimed.clear(std::memory_order_release);
    if (auto* processAdapter = dynamic_cast<ProcessAdapter*>(adapter.get())) send(*processAdapter, std::move(box));
}

/// Hands the announcement to the handoff thread; false when no entry is free or no handoff
/// thread takes it.
bool handOff(ProcessAdapter& adapter, const Change& value) {
    for (const auto& entry : handedOffSet().entries) {
        if (entry->claimed.test_and_set(std::memory_order_acquire)) continue;
        entry->adapter = adapter.getSelf();  // copies a weak pointer: nothing is taken from the heap
        entry->value = value;
        if (tarsel::com::audioHandoff::post(&sendHandedOff, std::weak_ptr<void>(entry))) return true;
        entry->adapter.reset();
        entry->claimed.clear(std::memory_order_release);
        return false;
    }
    return false;
}

}  // namespace

SwitchStateAnnouncer::SwitchStateAnnouncer() {
    for (auto& slot : slots) slot.box = std::make_shared<Box>();
    handedOffSet();  // made here, off the audio thread
}

void SwitchStateAnnouncer::announce(ProcessAdapter& adapter, bool inputSide, std::size_t oldIndex,
                                    std::size_t newIndex) {
    const Change value{Side(inputSide, oldIndex), Side(inputSide, newIndex)};
    for (auto& slot : slots) {
        if (slot.claimed.test_and_set(std::memory_order_acquire)) continue;  // another announcement has it
        struct Release {
            std::atomic_flag& flag;
            ~Release() { flag.clear(std::memory_order_release); }
        } release{slot.claimed};
        // A listener that kept the box may still read it; its count drops once it lets go. Taking a
        // count of our own (an acquiring read-modify-write) orders whatever the last holder did
        // before the value is written again; the slot's and ours are then the only ones.
        std::shared_ptr<Box> box = slot.box;
        if (box.use_count() != 2) continue;
        box->value = value;
        send(adapter, std::move(box));
        return;
    }
    // Listeners hold every box.
    if (tarsel::com::audioHandoff::onAudioThread() && handOff(adapter, value)) return;
    auto box = std::make_shared<Box>();
    box->value = value;
    send(adapter, std::move(box));
}

}  // namespace processing
