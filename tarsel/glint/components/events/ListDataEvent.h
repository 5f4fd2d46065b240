// The event of a list model: the kind of change and the range of indices it concerns. The model
// itself is the sender.
#pragma once

namespace tarsel::glint::components::events {

struct ListDataEvent {
    enum Kind : int { CONTENTS_CHANGED = 0, INTERVAL_ADDED = 1, INTERVAL_REMOVED = 2 };

    int kind = CONTENTS_CHANGED;
    int index0 = 0;
    int index1 = 0;

    int getType() const { return kind; }
    int getIndex0() const { return index0; }
    int getIndex1() const { return index1; }
};

}  // namespace tarsel::glint::components::events
