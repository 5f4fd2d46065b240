#include "processing/parameter/Parameter.h"

#include <charconv>
#include <cmath>

#include "processing/parameter/ValueWrites.h"

namespace processing::parameter {

std::atomic<std::int32_t> Parameter::liveCount{0};

std::shared_ptr<Parameter> Parameter::create(std::int32_t index) { return makePObject<Parameter>(index); }

Parameter::Parameter(std::int32_t index) : PObject("unnamed"), number(liveCount.fetch_add(1)), index(index) {
    setName("Parameter:" + std::to_string(number));
    setValue(0.0f);
}

Parameter::~Parameter() { liveCount.fetch_sub(1); }

float Parameter::clamp(float x) const {
    if (!std::isfinite(x)) x = 0.0f;
    if (min > x) x = min;
    if (x > max) x = max;
    return x;
}

void Parameter::setValue(float x) {
    float stored = clamp(x);
    // Stored before it is noted: a save that copies the values while blocks go on reads again
    // what it may have read before this store.
    value.store(stored, std::memory_order_seq_cst);
    ValueWrites::note(this);
    notifyValueChanged(this, stored);
}

void Parameter::setDisplay(const std::string& text) {
    std::string copy = text;  // allocate outside the lock
    {
        std::lock_guard<std::mutex> hold(texts);
        if (display == copy) return;
        display.swap(copy);
    }
    displayChanged.notifyValueChanged(this, getValue());
}

void Parameter::setUnit(const std::string& text) {
    std::string copy = text;
    std::lock_guard<std::mutex> hold(texts);
    unit.swap(copy);
}

std::string Parameter::getUnit() const {
    std::lock_guard<std::mutex> hold(texts);
    return unit;
}

std::string Parameter::getDisplayText() const {
    std::lock_guard<std::mutex> hold(texts);
    return display;
}

std::string Parameter::getDisplay() const {
    if (std::string shown = getDisplayText(); !shown.empty()) return shown;
    // Fixed notation whatever locale the host has set.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, getValue(), std::chars_format::fixed, 3);
    return std::string(text, result.ptr);
}

}  // namespace processing::parameter
