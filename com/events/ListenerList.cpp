#include "com/events/ListenerList.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <new>
#include <thread>

#include "tarsel/com/AudioHandoff.h"

namespace com::events {

namespace {

/// The sends in flight on the calling thread, of any list: a thread inside one never waits.
thread_local int sendsInFlight = 0;

bool ownerGone(const listenerList::Slot& slot) noexcept { return slot.tracked && slot.owner.expired(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Connections.

void ValueChangedConnection::disconnect() const noexcept {
    const std::shared_ptr<listenerList::Slot> held = slot.lock();
    if (!held) return;
    held->connected.store(false, std::memory_order_seq_cst);
    if (const std::shared_ptr<ListenerList> owner = list.lock()) owner->remove(held.get());
}

bool ValueChangedConnection::connected() const noexcept {
    const std::shared_ptr<listenerList::Slot> held = slot.lock();
    return held && held->connected.load(std::memory_order_acquire) && !ownerGone(*held) && !list.expired();
}

ScopedValueChangedConnection& ScopedValueChangedConnection::operator=(ScopedValueChangedConnection&& other) noexcept {
    if (this != &other) {
        held.disconnect();
        held = std::exchange(other.held, {});
    }
    return *this;
}

ScopedValueChangedConnection& ScopedValueChangedConnection::operator=(ValueChangedConnection connection) noexcept {
    held.disconnect();
    held = std::move(connection);
    return *this;
}

ValueChangedBlock::ValueChangedBlock(const ValueChangedConnection& connection) noexcept : slot(connection.slot.lock()) {
    if (slot) slot->blocks.fetch_add(1, std::memory_order_acq_rel);
}

ValueChangedBlock::~ValueChangedBlock() {
    if (slot) slot->blocks.fetch_sub(1, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------------------------
// Sending.

ListenerList::Sending::Sending(ListenerList& list) noexcept : list(list) {
    // Counted before the snapshot is read (both sequentially consistent): a thread that replaced
    // the snapshot and then saw this count at its old value cannot be followed by a read of what
    // it replaced.
    parity = list.epoch.load(std::memory_order_relaxed) & 1u;
    list.senders[parity].fetch_add(1, std::memory_order_seq_cst);
    ++sendsInFlight;
    snapshot = list.current.load(std::memory_order_seq_cst);
}

ListenerList::Sending::~Sending() {
    --sendsInFlight;
    list.senders[parity].fetch_sub(1, std::memory_order_release);
    if (list.cleanupWanted.load(std::memory_order_relaxed)) list.handCleanUpOn();
}

void ListenerList::handCleanUpOn() noexcept {
    // Copying the weak pointer takes nothing from the heap; without a handoff thread (or with
    // its queue full) the next send or edit tries again.
    if (cleanupHandedOff.test_and_set(std::memory_order_acq_rel)) return;
    if (!tarsel::com::audioHandoff::post(&cleanUpHandedOff, weak_from_this()))
        cleanupHandedOff.clear(std::memory_order_release);
}

void ListenerList::cleanUpHandedOff(const std::shared_ptr<void>& list) {
    auto* self = static_cast<ListenerList*>(list.get());
    self->cleanupHandedOff.clear(std::memory_order_release);
    self->cleanUp();
}

// ---------------------------------------------------------------------------------------------
// Editing.

template <class Drop>
std::unique_ptr<ListenerList::Snapshot> ListenerList::without(const Snapshot& before, Drop drop) {
    const auto stays = [&drop](const SlotPtr& s) { return !drop(s) && !ownerGone(*s); };
    if (std::all_of(before.begin(), before.end(), stays)) return nullptr;
    auto next = std::make_unique<Snapshot>();
    next->reserve(before.size());
    std::copy_if(before.begin(), before.end(), std::back_inserter(*next), stays);
    return next;
}

template <class Change>
void ListenerList::edit(Change change, bool wait) noexcept {
    // A thread inside a send never waits (and its own send may still read what is replaced).
    const bool outsideSends = sendsInFlight == 0;
    std::vector<std::unique_ptr<Snapshot>> freed;
    bool handOn = false;
    try {
        std::lock_guard<std::mutex> lock(editing);
        cleanupWanted.store(false, std::memory_order_relaxed);
        static const Snapshot none;
        if (std::unique_ptr<Snapshot> next = change(owned ? *owned : none)) {
            current.store(next->empty() ? nullptr : next.get(), std::memory_order_seq_cst);
            if (owned) retired.push_back(std::move(owned));
            owned = std::move(next);
        }
        if (outsideSends)
            freed.swap(retired);
        else
            handOn = !retired.empty();
    } catch (...) {
        // Out of memory: a disconnected listener stays in the snapshot, skipped by every send.
    }
    if (outsideSends && !freed.empty()) {
        if (wait) {
            waitForSenders();
        } else if (senders[0].load(std::memory_order_seq_cst) != 0 || senders[1].load(std::memory_order_seq_cst) != 0) {
            // Not waiting: no sender that could see them has left yet, so they stay for later.
            try {
                std::lock_guard<std::mutex> lock(editing);
                for (auto& snapshot : freed) retired.push_back(std::move(snapshot));
                handOn = true;
            } catch (...) {
                waitForSenders();  // out of memory: better wait once than lose track
            }
        }
    }
    freed.clear();
    if (handOn) {
        cleanupWanted.store(true, std::memory_order_relaxed);
        handCleanUpOn();
    }
}

ListenerList::~ListenerList() = default;  // no send can be in flight: the sender is gone

ValueChangedConnection ListenerList::add(SlotPtr slot) {
    std::weak_ptr<listenerList::Slot> handle = slot;
    bool added = false;
    edit(
        [&](const Snapshot& before) {
            auto next = std::make_unique<Snapshot>();
            next->reserve(before.size() + 1);
            std::copy_if(before.begin(), before.end(), std::back_inserter(*next),
                         [](const SlotPtr& s) { return !ownerGone(*s); });
            next->push_back(std::move(slot));
            added = true;
            return next;
        },
        false);
    if (!added) throw std::bad_alloc();
    return {weak_from_this(), std::move(handle)};
}

void ListenerList::remove(const listenerList::Slot* slot) noexcept {
    edit([slot](
             const Snapshot& before) { return without(before, [slot](const SlotPtr& s) { return s.get() == slot; }); },
         true);
}

void ListenerList::cleanUp() noexcept {
    edit([](const Snapshot& before) { return without(before, [](const SlotPtr&) { return false; }); }, true);
}

void ListenerList::waitForSenders() noexcept {
    for (unsigned parity : {0u, 1u}) {
        for (int round = 0; senders[parity].load(std::memory_order_seq_cst) != 0; ++round) {
            // New sends go to the other count, so that this one drains.
            unsigned e = epoch.load(std::memory_order_relaxed);
            if ((e & 1u) == parity) epoch.compare_exchange_strong(e, e + 1, std::memory_order_seq_cst);
            if (round < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
}

}  // namespace com::events
