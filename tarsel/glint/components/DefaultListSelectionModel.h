// Which rows of a list are selected, with the anchor and the lead of the last selection gesture.
// Every change emits at most one ListSelectionEvent covering every row whose state changed and
// every row that became or stopped being anchor or lead. Membership is one bit per index; the
// lowest and highest selected index bound every scan.
//
// Every negative index counts as -1, "no index": selection operations given one do nothing, and
// index bookkeeping ignores it, so nothing outside the bit vector is touched. No lock: the model
// is used on the GUI thread by the list that owns it.
#pragma once

#include <cstddef>
#include <vector>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/events/ListSelectionEvent.h"

namespace tarsel::glint::components {

class DefaultListSelectionModel : public tarsel::com::events::EventSender<events::ListSelectionEvent> {
public:
    using SelectionSender = tarsel::com::events::EventSender<events::ListSelectionEvent>;

    static constexpr int MULTIPLE_INTERVAL_SELECTION = 0;
    static constexpr int SINGLE_INTERVAL_SELECTION = 1;
    static constexpr int SINGLE_SELECTION = 2;
    static constexpr int NO_INDEX = 2147483647;  // the lowest index of an empty selection

    DefaultListSelectionModel();
    virtual ~DefaultListSelectionModel();

    bool isSelectionEmpty() const { return maxIndex < minIndex; }
    /// -1 when the selection is empty.
    int getMinSelectionIndex() const { return isSelectionEmpty() ? -1 : minIndex; }
    /// -1 when the selection is empty.
    int getMaxSelectionIndex() const { return maxIndex; }
    bool isSelectedIndex(int index) const;
    int getAnchorSelectionIndex() const { return anchorIndex; }
    int getLeadSelectionIndex() const { return leadIndex; }
    int getSelectionMode() const { return selectionMode; }
    bool getValueIsAdjusting() const { return isAdjusting; }
    bool isLeadAnchorNotificationEnabled() const { return leadAnchorNotificationEnabled; }
    void setLeadAnchorNotificationEnabled(bool on) { leadAnchorNotificationEnabled = on; }

    /// Stored as given; 0 multiple intervals, 1 single interval, 2 single index.
    void setSelectionMode(int mode) { selectionMode = mode; }
    void setSelectionInterval(int index0, int index1);
    void addSelectionInterval(int index0, int index1);
    void removeSelectionInterval(int index0, int index1);
    void clearSelection();
    /// Makes room for `length` new rows at `index` (before it, or after it), which take its state.
    void insertIndexInterval(int index, int length, bool before);
    /// Closes the gap of the removed rows index0 to index1.
    void removeIndexInterval(int index0, int index1);
    void setAnchorSelectionIndex(int anchor);
    void setLeadSelectionIndex(int lead);
    void moveLeadSelectionIndex(int lead);
    /// Ending an adjustment emits one event over every row changed during it.
    void setValueIsAdjusting(bool adjusting);

    void fireValueChanged(int first, int last, bool adjusting);
    void fireValueChanged(int first, int last);
    void fireValueChanged();
    void fireValueChanged(bool adjusting);

    SelectionSender& selectionEvents() { return *this; }
    /// The number of bits the selection vector holds.
    std::size_t bitCount() const { return value.size(); }

private:
    void markAsDirty(int r);
    bool bit(int r) const;
    void set(int r);
    void clear(int r);
    void setState(int r, bool selected);
    void updateLeadAnchorIndices(int anchor, int lead);
    void changeSelection(int clearMin, int clearMax, int setMin, int setMax, bool clearFirst = true);

    int selectionMode = MULTIPLE_INTERVAL_SELECTION;
    int minIndex = NO_INDEX;
    int maxIndex = -1;
    int anchorIndex = -1;
    int leadIndex = -1;
    int firstAdjustedIndex = NO_INDEX;
    int lastAdjustedIndex = -1;
    bool isAdjusting = false;
    int firstChangedIndex = NO_INDEX;
    int lastChangedIndex = -1;
    bool leadAnchorNotificationEnabled = true;
    std::vector<bool> value;
};

}  // namespace tarsel::glint::components
