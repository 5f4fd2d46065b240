// A selection of at most one index (-1: nothing selected) with its change event. Popup menus
// derive from it; nothing selects through it yet.
#pragma once

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/com/events/EventSender.h"

namespace tarsel::glint::components {

class DefaultSingleSelectionModell
    : public tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<DefaultSingleSelectionModell>> {
public:
    using ChangeSender =
        tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<DefaultSingleSelectionModell>>;

    virtual ~DefaultSingleSelectionModell() = default;

    int getSelectedIndex() const { return selectedIndex; }
    bool isSelected() const { return selectedIndex != -1; }
    /// Sends ChangedEvent when the index changes.
    void setSelectedIndex(int index) {
        if (index == selectedIndex) return;
        selectedIndex = index;
        ChangeSender::notifyListeners(this, tarsel::com::events::ChangedEvent<DefaultSingleSelectionModell>{this});
    }
    void clearSelection() { setSelectedIndex(-1); }

private:
    int selectedIndex = -1;
};

}  // namespace tarsel::glint::components
