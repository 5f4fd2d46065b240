// The state of a button: five on/off flags, an optional action, and the two senders through which
// a button reports changes of its state (ChangedEvent) and completed clicks (ActionEvent). Every
// button-like component is its own model (AButton derives from it); the component's delegate
// drives it from mouse events. No lock: the model lives on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace tarsel::glint::components {

class DefaultButtonModell
    : public tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<DefaultButtonModell>>,
      public tarsel::com::events::EventSender<events::ActionEvent> {
public:
    using ChangeSender = tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<DefaultButtonModell>>;
    using ActionSender = tarsel::com::events::EventSender<events::ActionEvent>;
    using ActionFunction = std::function<void(int)>;

    // State bits.
    static constexpr std::uint32_t ARMED = 1;
    static constexpr std::uint32_t SELECTED = 2;
    static constexpr std::uint32_t PRESSED = 4;
    static constexpr std::uint32_t ENABLED = 8;  // independent of the component's enabled property
    static constexpr std::uint32_t ROLLOVER = 16;

    /// Enabled and nothing else; announces that state once (nobody listens yet).
    DefaultButtonModell();
    virtual ~DefaultButtonModell();

    bool isArmed() const { return (state & ARMED) != 0; }
    bool isSelected() const { return (state & SELECTED) != 0; }
    bool isPressed() const { return (state & PRESSED) != 0; }
    bool isEnabled() const { return (state & ENABLED) != 0; }
    bool isRollover() const { return (state & ROLLOVER) != 0; }
    /// Each setter sends one ChangedEvent when the flag changes, none when it already has the value.
    void setArmed(bool on) { setStateBit(ARMED, on); }
    void setSelected(bool on) { setStateBit(SELECTED, on); }
    void setPressed(bool on) { setStateBit(PRESSED, on); }
    void setEnabled(bool on) { setStateBit(ENABLED, on); }
    void setRollover(bool on) { setStateBit(ROLLOVER, on); }
    std::uint32_t getState() const { return state; }

    /// The stored action (empty when none was set); the delegates call it with 0 on a click.
    ActionFunction& getActionFunction() { return action; }
    /// Replaces the action; no event.
    void setActionFunction(ActionFunction function) { action = std::move(function); }

    /// Sends ChangedEvent whatever changed.
    void fireChanged();
    /// Sends the event to the ActionEvent listeners.
    void fireActionPerformed(const events::ActionEvent& event);

    int getValue() const { return value; }
    /// Stores the value and sends ChangedEvent, also for the same value.
    void setValue(int newValue);
    std::shared_ptr<void> getReference() const { return reference; }
    /// No event.
    void setReference(std::shared_ptr<void> newReference) { reference = std::move(newReference); }

    ChangeSender& changeEvents() { return *this; }
    ActionSender& actionEvents() { return *this; }

private:
    void setStateBit(std::uint32_t bit, bool on);

    std::uint32_t state = 0;
    ActionFunction action;
    std::shared_ptr<void> reference;
    int value = 0;
};

}  // namespace tarsel::glint::components
