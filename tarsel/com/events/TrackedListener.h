// Listeners that live only as long as an owner held by a std::shared_ptr.
//
// boost.signals2 can track such an owner itself (`track_foreign`), but then every send locks the
// owner through a heap-allocated wrapper, once per listener: a signal sent on the audio thread
// would allocate on every block. Here the listener holds the owner's std::weak_ptr and locks it
// itself, which takes nothing from the heap; it keeps the owner alive while it runs and ends its
// own connection on the first send after the owner is gone.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/signals2.hpp>

namespace tarsel::com::events {

/// Connects `listener` to `signal` (at the back) for as long as `owner` lives.
template <class Signal, class Owner>
boost::signals2::connection connectTracked(Signal& signal, const typename Signal::slot_function_type& listener,
                                           const std::weak_ptr<Owner>& owner) {
    return signal.connect_extended([listener, owner](const boost::signals2::connection& self, auto&&... args) {
        if (std::shared_ptr<Owner> alive = owner.lock())
            listener(std::forward<decltype(args)>(args)...);
        else
            self.disconnect();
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
