// The sender of a changed value: listeners take the sender (untyped) and the new value, in
// connection order, on the thread that changed the value. Values change on the host's audio
// thread, so sending never locks, allocates or frees (ListenerList tells how, and what
// disconnecting guarantees); connecting and disconnecting belong to the other threads.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "com/events/ListenerList.h"

namespace com::events {

template <class T>
class ValueChangedSender {
public:
    using Listener = std::function<void(void*, const T&)>;
    using Connection = ValueChangedConnection;

    ValueChangedSender() : listeners(std::make_shared<ListenerList>()) {}
    // The listeners belong to the object, not to its value: a copy starts with none.
    ValueChangedSender(const ValueChangedSender&) : ValueChangedSender() {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): nothing is copied, so a self-copy is safe
    ValueChangedSender& operator=(const ValueChangedSender&) { return *this; }

    /// Connects `listener` at the back.
    Connection addValueChangedListener(Listener listener) {
        auto slot = std::make_shared<TypedSlot>();
        slot->listener = std::move(listener);
        return listeners->add(std::move(slot));
    }

    /// As addValueChangedListener, but the listener is dropped once `owner` is gone, and `owner`
    /// is kept alive while a call to the listener runs. A send that finds the owner gone skips
    /// the listener and has it dropped after the send (by the audio handoff thread when the send
    /// runs on the audio thread): nothing is freed by the send.
    template <class Owner>
    Connection addTrackedValueChangedListener(Listener listener, const std::weak_ptr<Owner>& owner) {
        auto slot = std::make_shared<TypedSlot>();
        slot->listener = std::move(listener);
        slot->tracked = true;
        slot->owner = owner;
        return listeners->add(std::move(slot));
    }

    /// Calls every listener in connection order on this thread.
    void notifyValueChanged(const void* sender, const T& value) {
        if (listeners->empty()) return;
        ListenerList::Sending sending(*listeners);
        for (const ListenerList::SlotPtr& slot : sending) {
            if (!slot->connected.load(std::memory_order_acquire) || slot->blocks.load(std::memory_order_acquire) > 0)
                continue;
            const auto& listener = static_cast<const TypedSlot&>(*slot).listener;
            if (!slot->tracked) {
                listener(const_cast<void*>(sender), value);
            } else if (const std::shared_ptr<const void> alive = slot->owner.lock()) {
                listener(const_cast<void*>(sender), value);
            } else {
                sending.ownerGone();
            }
        }
    }

private:
    struct TypedSlot : listenerList::Slot {
        Listener listener;
    };

    std::shared_ptr<ListenerList> listeners;
};

}  // namespace com::events
