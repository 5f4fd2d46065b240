// The event of a list selection model: the range of rows whose selection, anchor or lead changed,
// and whether a gesture is still adjusting the selection. The model itself is the sender.
#pragma once

namespace tarsel::glint::components::events {

struct ListSelectionEvent {
    int firstIndex = 0;
    int lastIndex = 0;
    bool isAdjusting = false;

    int getFirstIndex() const { return firstIndex; }
    int getLastIndex() const { return lastIndex; }
    bool getValueIsAdjusting() const { return isAdjusting; }
};

}  // namespace tarsel::glint::components::events
