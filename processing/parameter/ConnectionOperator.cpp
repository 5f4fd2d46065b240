/*
 * Implements the arithmetic that carries a value across a parameter connection and back, along
 * with the starting values and ranges of the parameters that shape it. The offset, multiplier and
 * min/max operators read their parameters on each call, while the two slope operators share one
 * curve and its inverse and use a factor k cached from the slope. A listener on the slope
 * refreshes k, so it has to be attached again whenever the slope object is replaced.
 */
#include "processing/parameter/ConnectionOperator.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace processing::parameter {

namespace {
// NaN fails both comparisons and comes back unchanged.
float clampUnit(float x) {
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return x;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

InverseConnection::InverseConnection() : ConnectionOperator(getName()) {}

float InverseConnection::forward(float x) { return static_cast<float>(1.0 - static_cast<double>(x)); }

float InverseConnection::inverse(float x) { return forward(x); }

// ---------------------------------------------------------------------------------------------

OffsetConnection::OffsetConnection() : ConnectionOperator(getName()), offset(Parameter::create(0)) {
    offset->setName("offset");
    offset->setValue(0.5f);
}

// The result is not clamped: with offset 0.7, 0.4 becomes 0.6 but 0.9 becomes 1.1.
float OffsetConnection::forward(float x) { return (x + offset->getValue()) - 0.5f; }

float OffsetConnection::inverse(float x) { return (x - offset->getValue()) + 0.5f; }

// ---------------------------------------------------------------------------------------------

SlopeOperator::SlopeOperator(std::string name, const char* parameterName, bool exponential)
    : ConnectionOperator(std::move(name)), exponential(exponential), slope(Parameter::create(0)) {
    slope->setValue(0.01f);
    slope->min = 0.0001f;
    slope->max = 0.9999f;
    slope->setName(parameterName);
    // The listener is not attached yet, so the first k is computed here; a slope of 0.01 gives a
    // magnitude of about 4.605.
    const float s = slope->getValue();
    k->store(exponential ? -std::log(s) : std::log(s), std::memory_order_relaxed);
    listen();
}

// The callback captures the shared k and a copy of the flag instead of the operator, so it touches
// no member of an operator being destroyed.
void SlopeOperator::listen() {
    slopeListener = slope->addValueChangedListener([k = k, exponential = exponential](void*, const float& s) {
        k->store(exponential ? -std::log(s) : std::log(s), std::memory_order_relaxed);
    });
}

// With slope 0.01, x = 0.5 gives exp(2.303) * 0.01 = 0.1 for either sign of k, since the
// exponent's sign is flipped to match.
float SlopeOperator::curve(float x) const {
    if (x == 0.0f) return 0.0001f;
    const float kx = x * getK();
    return std::exp(exponential ? kx : -kx) * slope->getValue();
}

float SlopeOperator::uncurve(float x) const {
    if (x == 0.0f) return 0.0f;
    // Inputs below the slope clamp to 0: with slope 0.01, 0.001 gives -1.5 + 1 = -0.5 before
    // clamping.
    const float l = std::log(x) / getK();
    return clampUnit(exponential ? l + 1.0f : 1.0f - l);
}

ExpConnection::ExpConnection() : SlopeOperator(getName(), "EXP/LOG slope", true) {}

LogConnection::LogConnection() : SlopeOperator(getName(), "LOG/EXP slope", false) {}

// ---------------------------------------------------------------------------------------------

MultiplierConnection::MultiplierConnection() : ConnectionOperator(getName()), multiplier(Parameter::create(0)) {
    multiplier->min = 0.0001f;
    multiplier->max = 1.0f;
    multiplier->setName("multiplier");
    // Attached before the value is set, so that this change can already produce the display text.
    listen();
    multiplier->setValue(0.1f);
}

void MultiplierConnection::listen() {
    // The parameter is the sender, so it lives while its own listener runs.
    Parameter* shown = multiplier.get();
    displayListener = multiplier->addValueChangedListener([shown](void*, const float& m) {
        char text[64];
        // Three fixed decimals, so 0.25 shows as 2.500; 64 characters hold even the largest float
        // in this form.
        auto result = std::to_chars(text, text + sizeof text, 10.0f * m, std::chars_format::fixed, 3);
        shown->setDisplay(std::string(text, result.ptr));
    });
}

float MultiplierConnection::forward(float x) { return x * multiplier->getValue() * 10.0f; }

float MultiplierConnection::inverse(float x) {
    const float m = multiplier->getValue();
    if (m == 0.0f) return std::numeric_limits<float>::max();
    return x / (m * 10.0f);
}

// ---------------------------------------------------------------------------------------------

MinMaxConnection::MinMaxConnection()
    : ConnectionOperator(getName()), min(Parameter::create(0)), max(Parameter::create(0)) {
    min->min = 0.0f;
    min->max = 1.0f;
    min->setName("min");
    min->setValue(0.0f);
    max->min = 0.0f;
    max->max = 1.0f;
    max->setName("max");
    max->setValue(1.0f);
}

float MinMaxConnection::forward(float x) {
    const float lo = min->getValue();
    const float hi = max->getValue();
    // With min 0.8 and max 0.3, an x of 0.5 is raised to 0.8 and then cut to 0.3.
    const float v = x > lo ? x : lo;
    return hi > v ? v : hi;
}

std::shared_ptr<Parameter> MinMaxConnection::getParameter(std::uint64_t index) {
    if (index == 0) return min;
    if (index == 1) return max;
    return {};
}

}  // namespace processing::parameter
