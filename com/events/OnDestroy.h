// The event an object sends from its destructor, so that holders of plain pointers can let go.
#pragma once

#include "com/events/EventSender.h"

namespace com::events {

template <class T>
struct OnDestroy : Event {
    T* object;
    explicit OnDestroy(T* object) : object(object) {}
};

}  // namespace com::events
