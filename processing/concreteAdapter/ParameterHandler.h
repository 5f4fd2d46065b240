// A processor's handler on one of its own parameters.
#pragma once

#include <memory>

#include "com/events/ListenerList.h"
#include "processing/parameter/Parameter.h"

namespace processing {

/// The parameter may outlive the processor (a parameter connection or the model may hold it), so
/// the connection ends when this holder goes: keep it as a member of the processor. Connecting
/// again replaces the earlier connection.
class ParameterHandler {
public:
    template <class Owner>
    void connect(const std::shared_ptr<parameter::Parameter>& source, Owner* owner,
                 void (Owner::*handler)(void*, const float&)) {
        if (!source) {
            connection.disconnect();
            return;
        }
        connection = source->addValueChangedListener(
            [owner, handler](void* sender, const float& value) { (owner->*handler)(sender, value); });
    }
    void disconnect() { connection.disconnect(); }
    bool connected() const { return connection.connected(); }

private:
    com::events::ScopedValueChangedConnection connection;
};

}  // namespace processing
