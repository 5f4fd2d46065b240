// The base of the toolkit's events: one flag, set once a component's listeners had the event.
#pragma once

namespace tarsel::glint::components::events {

class GlintEvent {
public:
    /// Set by a component once its listeners have received the event; copied with the event.
    bool isDelivered() const { return delivered; }
    void setDelivered(bool on = true) { delivered = on; }

protected:
    GlintEvent() = default;

private:
    bool delivered = false;
};

}  // namespace tarsel::glint::components::events
