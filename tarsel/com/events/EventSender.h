// The event sender every event of the system goes through: a thread-safe signal whose listeners
// take the sending object (untyped) and the event.
#pragma once

#include <functional>
#include <memory>

#include <boost/signals2.hpp>

#include "tarsel/com/events/TrackedListener.h"

namespace tarsel::com::events {

template <class E>
class EventSender {
public:
    using Signal = boost::signals2::signal<void(void*, const E&)>;
    using Listener = typename Signal::slot_function_type;

    /// Connects `listener` at the back; the caller keeps the connection to end it.
    boost::signals2::connection addEventListener(const Listener& listener) { return eventSignal.connect(listener); }

    /// As addEventListener, but the listener is dropped once `owner` is gone, and `owner` is kept
    /// alive while a call to the listener runs. Sending to it takes nothing from the heap.
    template <class Owner>
    boost::signals2::connection addTrackedEventListener(const Listener& listener, const std::weak_ptr<Owner>& owner) {
        boost::signals2::connection connection = connectTracked(eventSignal, listener, owner);
        trackedOwners.add(connection, owner);
        return connection;
    }

    /// Calls every listener in connection order on this thread. A listener connected during the
    /// send is first called by the next send.
    void notifyListeners(const void* sender, const E& event) { eventSignal(const_cast<void*>(sender), event); }

    /// True when at least one listener is still connected.
    bool hasEventListeners() const {
        trackedOwners.disconnectGone();
        return !eventSignal.empty();
    }

protected:
    Signal eventSignal;

private:
    mutable TrackedOwners trackedOwners;
};

}  // namespace tarsel::com::events
