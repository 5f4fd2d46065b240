// The sender of a changed value: listeners take the sender (untyped) and the new value, in
// connection order, on the thread that changed the value.
#pragma once

#include <functional>
#include <memory>

#include <boost/signals2.hpp>

#include "tarsel/com/events/TrackedListener.h"

namespace com::events {

template <class T>
class ValueChangedSender {
public:
    using Signal = boost::signals2::signal<void(void*, const T&)>;
    using Listener = typename Signal::slot_function_type;

    /// Connects `listener` at the back.
    boost::signals2::connection addValueChangedListener(const Listener& listener) {
        return valueChangedSignal.connect(listener);
    }

    /// As addValueChangedListener, but the listener is dropped once `owner` is gone, and `owner`
    /// is kept alive while a call to the listener runs. Sending to it takes nothing from the heap;
    /// it is disconnected on the first send after `owner` is gone (by the audio handoff thread
    /// when that send runs on the audio thread).
    template <class Owner>
    boost::signals2::connection addTrackedValueChangedListener(const Listener& listener,
                                                               const std::weak_ptr<Owner>& owner) {
        return tarsel::com::events::connectTracked(valueChangedSignal, listener, owner);
    }

    /// Calls every listener in connection order on this thread.
    void notifyValueChanged(const void* sender, const T& value) {
        valueChangedSignal(const_cast<void*>(sender), value);
    }

protected:
    Signal valueChangedSignal;
};

}  // namespace com::events
