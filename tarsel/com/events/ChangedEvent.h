// The event of a model or manager that changed: it only names the object, which sends it with
// itself as the sender. It carries no old or new value; a listener reads the new state from the
// object.
#pragma once

namespace tarsel::com::events {

template <class T>
struct ChangedEvent {
    T* source = nullptr;

    T* getSource() const { return source; }
};

}  // namespace tarsel::com::events
