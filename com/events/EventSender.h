// The plug-in code's event sender: the same template as the in-house library's.
#pragma once

#include "tarsel/com/events/EventSender.h"

namespace com::events {

template <class E>
using EventSender = tarsel::com::events::EventSender<E>;

/// The base of the plug-in code's own events.
struct Event {
    virtual ~Event() = default;
};

}  // namespace com::events
