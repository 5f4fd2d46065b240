// The event of a changed named property: its old and new value travel as one pair box.
#pragma once

#include <string>
#include <utility>

#include "tarsel/com/ArbitraryType.h"

namespace tarsel::com::events {

struct PropertyChanged {
    std::string name;
    ArbitraryPtr value;  // ConcreteType<std::pair<T, T>>: first the old value, second the new one

    PropertyChanged() = default;

    template <class T>
    PropertyChanged(std::string name, const T& oldValue, const T& newValue)
        : name(std::move(name)), value(createObject(std::make_pair(oldValue, newValue))) {}

    /// Reads the pair of a text property; leaves both outputs alone for any other value type.
    void getValues(std::string& oldValue, std::string& newValue) const {
        std::pair<std::string, std::string> texts(oldValue, newValue);
        getValue(value, texts);
        oldValue = texts.first;
        newValue = texts.second;
    }
};

}  // namespace tarsel::com::events
