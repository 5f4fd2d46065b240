// Listeners that live only as long as an owner held by a std::shared_ptr.
//
// boost.signals2 can track such an owner itself (`track_foreign`), but then every send locks the
// owner through a heap-allocated wrapper, once per listener: a signal sent on the audio thread
// would allocate on every block. Here the listener holds the owner's std::weak_ptr and locks it
// itself, which takes nothing from the heap; it keeps the owner alive while it runs and ends its
// own connection on the first send after the owner is gone. Ending a connection takes the
// signal's lock and frees the listener, which the audio thread must not do: there the end is
// handed to the audio handoff thread, and the listener does nothing until it has happened.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/signals2.hpp>

#include "tarsel/com/AudioHandoff.h"

namespace tarsel::com::events {

namespace trackedListener {

/// What a tracked listener needs to have its connection ended by another thread. Made when the
/// listener connects, so that the audio thread only fills it in.
struct PendingEnd {
    std::atomic_flag handedOff;              // set from the hand-off until the end has run
    boost::signals2::connection connection;  // written before the hand-off, read by it
};

/// The handoff thread's part: ends the connection (takes the signal's lock, frees the listener).
inline void endHandedOff(const std::shared_ptr<void>& target) {
    static_cast<PendingEnd*>(target.get())->connection.disconnect();
}

/// Ends `self`, whose owner is gone: at once off the audio thread; on it, through the handoff
/// thread. Without a handoff thread (or with its queue full) the listener stays connected and
/// idle, and the next send tries again; TrackedOwners ends it in any case off the audio thread.
inline void endConnection(const boost::signals2::connection& self, const std::shared_ptr<PendingEnd>& pending) {
    if (!audioHandoff::onAudioThread()) {
        self.disconnect();
        return;
    }
    if (pending->handedOff.test_and_set(std::memory_order_acq_rel)) return;  // on its way already
    pending->connection = self;  // copies a weak pointer: nothing is taken from the heap
    if (!audioHandoff::post(&endHandedOff, std::weak_ptr<void>(pending)))
        pending->handedOff.clear(std::memory_order_release);
}

}  // namespace trackedListener

/// Connects `listener` to `signal` (at the back) for as long as `owner` lives.
template <class Signal, class Owner>
boost::signals2::connection connectTracked(Signal& signal, const typename Signal::slot_function_type& listener,
                                           const std::weak_ptr<Owner>& owner) {
    auto pending = std::make_shared<trackedListener::PendingEnd>();
    return signal.connect_extended([listener, owner, pending](const boost::signals2::connection& self, auto&&... args) {
        if (std::shared_ptr<Owner> alive = owner.lock())
            listener(std::forward<decltype(args)>(args)...);
        else
            trackedListener::endConnection(self, pending);
    });
}

/// The owners of a signal's tracked listeners, so that the signal can tell at once whether a
/// listener is left when owners went away between sends (a listener ends its connection itself
/// only when it is next called). Thread-safe; used only when listeners are added and counted,
/// never while sending.
class TrackedOwners {
public:
    void add(const boost::signals2::connection& connection, std::weak_ptr<const void> owner) {
        std::lock_guard<std::mutex> lock(mutex);
        dropGone();
        entries.push_back({connection, std::move(owner)});
    }

    /// Ends the connections whose owner is gone.
    void disconnectGone() {
        std::lock_guard<std::mutex> lock(mutex);
        dropGone();
    }

private:
    struct Entry {
        boost::signals2::connection connection;
        std::weak_ptr<const void> owner;
    };

    void dropGone() {
        std::erase_if(entries, [](const Entry& e) {
            if (!e.connection.connected()) return true;
            if (!e.owner.expired()) return false;
            e.connection.disconnect();
            return true;
        });
    }

    std::mutex mutex;
    std::vector<Entry> entries;
};

}  // namespace tarsel::com::events
