/*
 * Selection calls reduce their arguments to one interval to clear and one to set, store anchor and
 * lead, and hand both intervals to changeSelection, which flips single bits through set and clear.
 * Those two widen the dirty range and keep minIndex and maxIndex exact. The fireValueChanged
 * without arguments turns the dirty range into an event and empties it. Anchor and lead are stored
 * before the bits change, so their rows join the same event. During an adjustment a second range
 * gathers the dirty ranges until setValueIsAdjusting(false) sends it.
 */
#include "tarsel/glint/components/DefaultListSelectionModel.h"

#include <algorithm>

namespace tarsel::glint::components {

namespace {

bool containsIndex(int a, int b, int i) { return a <= i && i <= b; }

}  // namespace

DefaultListSelectionModel::DefaultListSelectionModel() : value(32, false) {}

DefaultListSelectionModel::~DefaultListSelectionModel() = default;

// Rows beyond the vector read as unselected, so callers may probe any index; removeIndexInterval
// relies on this when it reads past the last row.
bool DefaultListSelectionModel::bit(int r) const {
    return r >= 0 && static_cast<std::size_t>(r) < value.size() && value[static_cast<std::size_t>(r)];
}

bool DefaultListSelectionModel::isSelectedIndex(int index) const {
    // An empty selection has minIndex at NO_INDEX and maxIndex at -1, so every index fails here.
    if (index < minIndex || index > maxIndex) return false;
    return bit(index);
}

void DefaultListSelectionModel::markAsDirty(int r) {
    firstAdjustedIndex = std::min(firstAdjustedIndex, r);
    lastAdjustedIndex = std::max(lastAdjustedIndex, r);
}

void DefaultListSelectionModel::set(int r) {
    if (r < 0) return;
    const auto at = static_cast<std::size_t>(r);
    if (at >= value.size()) value.resize(at + 1, false);
    // A bit that already has the wanted value must not become dirty, or events would cover rows
    // that did not change.
    if (value[at]) return;
    value[at] = true;
    markAsDirty(r);
    minIndex = std::min(minIndex, r);
    maxIndex = std::max(maxIndex, r);
}

void DefaultListSelectionModel::clear(int r) {
    if (!bit(r)) return;
    value[static_cast<std::size_t>(r)] = false;
    markAsDirty(r);
    // The bounds must stay on selected rows, so clearing one scans inwards to the next set bit.
    // With only row 4 selected, minIndex becomes 5 and maxIndex 3; they have crossed, and both
    // return to their empty values.
    if (r == minIndex) {
        for (minIndex = minIndex + 1; minIndex <= maxIndex; ++minIndex)
            if (bit(minIndex)) break;
    }
    if (r == maxIndex) {
        for (maxIndex = maxIndex - 1; minIndex <= maxIndex; --maxIndex)
            if (bit(maxIndex)) break;
    }
    if (maxIndex < minIndex) {
        minIndex = NO_INDEX;
        maxIndex = -1;
    }
}

void DefaultListSelectionModel::setState(int r, bool selected) {
    if (selected)
        set(r);
    else
        clear(r);
}

void DefaultListSelectionModel::updateLeadAnchorIndices(int anchor, int lead) {
    if (leadAnchorNotificationEnabled) {
        if (anchorIndex != anchor) {
            // The old holder is marked as well as the new one, since both rows change their look.
            // With notification off the indices are still stored, but their rows stay out of the
            // event.
            if (anchorIndex != -1) markAsDirty(anchorIndex);
            markAsDirty(anchor);
        }
        if (leadIndex != lead) {
            if (leadIndex != -1) markAsDirty(leadIndex);
            markAsDirty(lead);
        }
    }
    anchorIndex = anchor;
    leadIndex = lead;
}

// An empty interval is passed as (NO_INDEX, -1): it contains no index and leaves the min and max
// below unaffected. The bounds come by value, so callers may pass minIndex and maxIndex although
// clear moves them during the loop.
void DefaultListSelectionModel::changeSelection(int clearMin, int clearMax, int setMin, int setMax, bool clearFirst) {
    const int from = std::min(setMin, clearMin);
    const int to = std::max(setMax, clearMax);
    for (int i = std::max(from, 0); i <= to; ++i) {
        bool shouldClear = containsIndex(clearMin, clearMax, i);
        bool shouldSet = containsIndex(setMin, setMax, i);
        // A row in both intervals gets one operation only, so a row that keeps its state is not
        // reported. Replacing 2..4 by 3..6 clears 2, leaves 3 and 4 alone and sets 5 and 6.
        if (shouldSet && shouldClear) {
            if (clearFirst)
                shouldClear = false;
            else
                shouldSet = false;
        }
        if (shouldSet) set(i);
        if (shouldClear) clear(i);
    }
    fireValueChanged();
}

// ---- selection -----------------------------------------------------------------------------------

void DefaultListSelectionModel::setSelectionInterval(int index0, int index1) {
    if (index0 < 0 || index1 < 0) return;
    // Single selection keeps only the second index, which becomes anchor, lead and selected row at
    // once.
    if (selectionMode == SINGLE_SELECTION) index0 = index1;
    updateLeadAnchorIndices(index0, index1);
    changeSelection(minIndex, maxIndex, std::min(index0, index1), std::max(index0, index1));
}

void DefaultListSelectionModel::addSelectionInterval(int index0, int index1) {
    if (index0 < 0 || index1 < 0) return;
    if (selectionMode == SINGLE_SELECTION) {
        setSelectionInterval(index0, index1);
        return;
    }
    const int setMin = std::min(index0, index1), setMax = std::max(index0, index1);
    // An interval that overlaps or touches the selection extends it; one further off replaces it.
    // With 3..5 selected, adding 6..7 gives 3..7, while adding 7..8 leaves only 7..8.
    if (selectionMode == SINGLE_INTERVAL_SELECTION &&
        (isSelectionEmpty() || setMax < minIndex - 1 || setMin > maxIndex + 1)) {
        setSelectionInterval(index0, index1);
        return;
    }
    updateLeadAnchorIndices(index0, index1);
    changeSelection(NO_INDEX, -1, setMin, setMax);
}

void DefaultListSelectionModel::removeSelectionInterval(int index0, int index1) {
    if (index0 < 0 || index1 < 0) return;
    updateLeadAnchorIndices(index0, index1);
    const int clearMin = std::min(index0, index1);
    int clearMax = std::max(index0, index1);
    // Clearing the middle would leave two intervals, which these modes do not allow, so the
    // removal runs to the end of the selection. With 2..8 selected, removing 4..5 clears 4..8 and
    // leaves 2..3.
    if (selectionMode != MULTIPLE_INTERVAL_SELECTION && clearMin > minIndex) clearMax = std::max(clearMax, maxIndex);
    changeSelection(clearMin, clearMax, NO_INDEX, -1);
}

void DefaultListSelectionModel::clearSelection() {
    if (isSelectionEmpty()) return;
    changeSelection(minIndex, maxIndex, NO_INDEX, -1);
}

// ---- anchor and lead -------------------------------------------------------------------------------

void DefaultListSelectionModel::setAnchorSelectionIndex(int anchor) {
    if (anchor < 0) anchor = -1;
    updateLeadAnchorIndices(anchor, leadIndex);
    fireValueChanged();
}

void DefaultListSelectionModel::moveLeadSelectionIndex(int lead) {
    if (lead < 0) {
        // The lead can be dropped only while there is no anchor either.
        if (anchorIndex != -1) return;
        lead = -1;
    }
    updateLeadAnchorIndices(anchorIndex, lead);
    fireValueChanged();
}

void DefaultListSelectionModel::setLeadSelectionIndex(int lead) {
    if (lead < 0) {
        if (anchorIndex != -1) return;
        updateLeadAnchorIndices(-1, -1);
        fireValueChanged();
        return;
    }
    if (anchorIndex == -1) return;
    // Without a previous lead the old range would start at -1; it now runs from the anchor to the
    // new lead.
    if (leadIndex == -1) leadIndex = lead;
    // The anchor row decides whether the gesture selects or deselects.
    bool shouldSelect = bit(anchorIndex);
    int newAnchor = anchorIndex;
    if (selectionMode == SINGLE_SELECTION) {
        newAnchor = lead;
        shouldSelect = true;
    }
    const int oldMin = std::min(anchorIndex, leadIndex), oldMax = std::max(anchorIndex, leadIndex);
    const int newMin = std::min(newAnchor, lead), newMax = std::max(newAnchor, lead);
    updateLeadAnchorIndices(newAnchor, lead);
    // With a selected anchor 3 and the lead going from 6 to 4, the old range 3..6 is cleared
    // except for the new range 3..4, so 5 and 6 drop out. With an unselected anchor the roles
    // swap: 3..4 is cleared and 5..6 is selected.
    if (shouldSelect)
        changeSelection(oldMin, oldMax, newMin, newMax);
    else
        changeSelection(newMin, newMax, oldMin, oldMax, false);
}

// ---- index bookkeeping -------------------------------------------------------------------------------

void DefaultListSelectionModel::insertIndexInterval(int index, int length, bool before) {
    if (index < 0 || length <= 0) return;
    const int insMin = before ? index : index + 1;
    const int insMax = insMin + length - 1;
    const bool state = bit(index);
    // Runs downwards so that each bit is read before a shifted one overwrites it. With only row 3
    // selected and two rows inserted before it, bit 3 moves to 5, then 3 and 4 take its state:
    // 3..5 are selected.
    for (int i = maxIndex; i >= insMin; --i) setState(i + length, bit(i));
    for (int i = insMin; i <= insMax; ++i) setState(i, selectionMode == SINGLE_SELECTION ? false : state);
    int lead = leadIndex, anchor = anchorIndex;
    if (lead > index || (before && lead == index)) lead += length;
    if (anchor > index || (before && anchor == index)) anchor += length;
    if (lead != leadIndex || anchor != anchorIndex) updateLeadAnchorIndices(anchor, lead);
    fireValueChanged();
}

void DefaultListSelectionModel::removeIndexInterval(int index0, int index1) {
    if (index0 < 0 || index1 < 0) return;
    const int rmMin = std::min(index0, index1), rmMax = std::max(index0, index1);
    const int gap = rmMax - rmMin + 1;
    // Runs upwards for the same reason, and maxIndex shrinks as the tail is cleared. With only row
    // 5 selected, removing 2..3 sets bit 3 from bit 5, then clears 5.
    for (int i = rmMin; i <= maxIndex; ++i) setState(i, bit(i + gap));
    // An index behind the gap moves down by its length; one inside it goes to the row before the
    // gap, except that 0 stays 0.
    auto shifted = [&](int index) {
        if (index == 0 && rmMin == 0) return index;
        if (index > rmMax) return index - gap;
        if (index >= rmMin) return rmMin - 1;
        return index;
    };
    const int lead = shifted(leadIndex), anchor = shifted(anchorIndex);
    if (lead != leadIndex || anchor != anchorIndex) updateLeadAnchorIndices(anchor, lead);
    fireValueChanged();
}

// ---- events ------------------------------------------------------------------------------------------

void DefaultListSelectionModel::setValueIsAdjusting(bool adjusting) {
    if (adjusting == isAdjusting) return;
    isAdjusting = adjusting;
    // Sends something only when an adjustment ends, because the gathered range is empty when one
    // begins.
    fireValueChanged(adjusting);
}

void DefaultListSelectionModel::fireValueChanged(int first, int last, bool adjusting) {
    SelectionSender::notifyListeners(this, events::ListSelectionEvent{first, last, adjusting});
}

void DefaultListSelectionModel::fireValueChanged(int first, int last) { fireValueChanged(first, last, isAdjusting); }

void DefaultListSelectionModel::fireValueChanged() {
    if (lastAdjustedIndex == -1) return;
    // Each change is still sent at once during an adjustment; its range is also merged here for
    // the closing event. Changes over 2..3 and then 4..6 end in one event for 2..6.
    if (isAdjusting) {
        firstChangedIndex = std::min(firstChangedIndex, firstAdjustedIndex);
        lastChangedIndex = std::max(lastChangedIndex, lastAdjustedIndex);
    }
    const int first = firstAdjustedIndex, last = lastAdjustedIndex;
    // Emptied before the listeners run, so a listener that changes the selection starts a new
    // range.
    firstAdjustedIndex = NO_INDEX;
    lastAdjustedIndex = -1;
    fireValueChanged(first, last, isAdjusting);
}

void DefaultListSelectionModel::fireValueChanged(bool adjusting) {
    if (lastChangedIndex == -1) return;
    const int first = firstChangedIndex, last = lastChangedIndex;
    firstChangedIndex = NO_INDEX;
    lastChangedIndex = -1;
    fireValueChanged(first, last, adjusting);
}

}  // namespace tarsel::glint::components
