// The elements of a list, in display order, and the ListDataEvent sender through which their
// changes are announced. Lists are their own model (AList derives from it). Element access is
// refused outside [0, size) (std::out_of_range), so no index reaches past the storage.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/events/ListDataEvent.h"

namespace tarsel::glint::components {

template <class T>
class DefaultListModel : public tarsel::com::events::EventSender<events::ListDataEvent> {
public:
    using DataSender = tarsel::com::events::EventSender<events::ListDataEvent>;

    virtual ~DefaultListModel() = default;

    int size() const { return static_cast<int>(elements.size()); }
    bool isIndexInRange(int index) const { return index >= 0 && index < size(); }
    /// Throws std::out_of_range for an index outside [0, size).
    const T& getElementAt(int index) const {
        check(index);
        return elements[static_cast<std::size_t>(index)];
    }
    /// The element, or null outside [0, size).
    const T* findElementAt(int index) const {
        return isIndexInRange(index) ? &elements[static_cast<std::size_t>(index)] : nullptr;
    }
    /// Replaces the element and returns the old one; contents changed at the index.
    T setElementAt(int index, T element) {
        check(index);
        T old = std::exchange(elements[static_cast<std::size_t>(index)], std::move(element));
        fireContentsChanged(index, index);
        return old;
    }
    /// Appends (index -1) or inserts before the index; interval added at the new element's index.
    void addElement(T element, int index = -1) {
        if (index == -1) {
            elements.push_back(std::move(element));
            index = size() - 1;
        } else {
            if (index < 0 || index > size()) throw std::out_of_range("list index " + std::to_string(index));
            elements.insert(elements.begin() + index, std::move(element));
        }
        fireIntervalAdded(index, index);
    }
    /// Many elements at the end, announced as one interval.
    void addElements(std::vector<T> more) {
        if (more.empty()) return;
        const int first = size();
        elements.insert(elements.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        fireIntervalAdded(first, size() - 1);
    }
    /// Removes and returns the element; interval removed at the index.
    T removeElementAt(int index) {
        check(index);
        T old = std::move(elements[static_cast<std::size_t>(index)]);
        elements.erase(elements.begin() + index);
        fireIntervalRemoved(index, index);
        return old;
    }
    /// Removes the elements first..last (both included), announced as one interval. Throws
    /// std::out_of_range unless 0 <= first <= last < size.
    void removeElements(int first, int last) {
        check(first);
        check(last);
        if (first > last)
            throw std::out_of_range("list interval " + std::to_string(first) + ".." + std::to_string(last));
        elements.erase(elements.begin() + first, elements.begin() + last + 1);
        fireIntervalRemoved(first, last);
    }
    /// Interval removed from 0 to the old size - 1 (-1 when it was empty already).
    void removeAllElements() {
        const int last = size() - 1;
        elements.clear();
        fireIntervalRemoved(0, last);
    }

    void fireContentsChanged(int index0, int index1) { fire(events::ListDataEvent::CONTENTS_CHANGED, index0, index1); }
    void fireIntervalAdded(int index0, int index1) { fire(events::ListDataEvent::INTERVAL_ADDED, index0, index1); }
    void fireIntervalRemoved(int index0, int index1) { fire(events::ListDataEvent::INTERVAL_REMOVED, index0, index1); }

    DataSender& dataEvents() { return *this; }

private:
    void check(int index) const {
        if (!isIndexInRange(index)) throw std::out_of_range("list index " + std::to_string(index));
    }
    void fire(int kind, int index0, int index1) {
        DataSender::notifyListeners(this, events::ListDataEvent{kind, index0, index1});
    }

    std::vector<T> elements;
};

}  // namespace tarsel::glint::components
