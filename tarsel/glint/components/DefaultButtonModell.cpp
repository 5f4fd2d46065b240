/*
 * Flag changes all pass through setStateBit, which, like setValue, reports through fireChanged;
 * completed clicks go out separately through fireActionPerformed.
 */
#include "tarsel/glint/components/DefaultButtonModell.h"

namespace tarsel::glint::components {

DefaultButtonModell::DefaultButtonModell() { setStateBit(ENABLED, true); }

DefaultButtonModell::~DefaultButtonModell() = default;

void DefaultButtonModell::setStateBit(std::uint32_t bit, bool on) {
    // The masked bit may be 16 rather than 1, so it becomes a bool before the comparison.
    if (((state & bit) != 0) == on) return;
    state = on ? (state | bit) : (state & ~bit);
    fireChanged();
}

void DefaultButtonModell::fireChanged() {
    ChangeSender::notifyListeners(this, tarsel::com::events::ChangedEvent<DefaultButtonModell>{this});
}

void DefaultButtonModell::fireActionPerformed(const events::ActionEvent& event) {
    ActionSender::notifyListeners(this, event);
}

void DefaultButtonModell::setValue(int newValue) {
    value = newValue;
    fireChanged();
}

}  // namespace tarsel::glint::components
