/*
 * Keeps one fade and four parameters for each channel and cross-fades when the selection moves.
 * The lists run in parallel: index k in each belongs to the same channel, so the constructor and
 * addChannel lengthen them before setUpChannel fills the slot. A selection goes through select,
 * which calls fadeTo for the channel left and then for the one entered. fadeTo copies the duration
 * and curve into the fade, so a later parameter change counts from the next fadeTo. Loading
 * replaces the lists, and afterLoading then checks them and connects the display handlers again.
 */
#include "processing/concreteAdapter/Switch.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/SampleCounts.h"
#include "tarsel/com/Exception.h"

namespace processing {

namespace {

// The display of a duration parameter: its value in milliseconds.
void showDuration(parameter::Parameter* p, float value) {
    // The parameter holds seconds although its unit text is "ms": 0.01 is shown as 10
    // milliseconds.
    p->setDisplay(sampleCounts::fixed3(static_cast<double>(value) * 1000.0));
}

// The display of a curve-type parameter: "type 1" (linear) to "type 6" (exponential).
void showCurveType(parameter::Parameter* p, float value) { p->setDisplay(curveTypeText(curveTypeFromValue(value))); }

}  // namespace

Switch::Switch(std::size_t n, float sampleRate) {
    if (n > maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException,
                     "a switch takes at most " + std::to_string(maxChannels) + " channels, not " + std::to_string(n));
    // The lists need their full length first because setUpChannel writes slot k by index; only the
    // combined list grows by push_back.
    fades.resize(n);
    fadeInDurations.resize(n);
    fadeOutDurations.resize(n);
    fadeInCurveTypes.resize(n);
    fadeOutCurveTypes.resize(n);
    parameters.reserve(4 * n);
    for (std::size_t k = 0; k < n; ++k) setUpChannel();
    setSamplesPerMs(sampleRate / 1000.0f);
}

Switch::Switch() : Switch(0, 0.0f) {}

Switch::~Switch() {
    for (auto& connection : displayConnections) connection.disconnect();
}

Switch::ParameterPtr Switch::getParameter(std::uint64_t i) { return parameters.at(i); }

std::uint64_t Switch::numParameters() { return parameters.size(); }

void Switch::addChannel() {
    // Checked before any list grows, so a refused call leaves the lists at equal lengths.
    if (count >= maxChannels)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "a switch takes at most " + std::to_string(maxChannels) + " channels");
    fades.emplace_back();
    fadeInDurations.emplace_back();
    fadeOutDurations.emplace_back();
    fadeInCurveTypes.emplace_back();
    fadeOutCurveTypes.emplace_back();
    setUpChannel();
}

void Switch::setUpChannel() {
    // Channels count from 0 but their texts from 1: k = 0 gives "fade-in duration 1" in group
    // "State1".
    const std::size_t k = count;
    count = k + 1;
    const std::string number = std::to_string(k + 1);
    const std::string group = "State" + number;
    auto make = [&](std::vector<ParameterPtr>& slot, const std::string& name, bool duration) {
        ParameterPtr p = parameter::Parameter::create(static_cast<std::int32_t>(k));
        // Both lists share one parameter object, so a value set through either is the one fadeTo
        // reads.
        slot[k] = p;
        parameters.push_back(p);
        p->setName(name + number);
        p->setGroup(group);
        if (duration) {
            p->setUnit("ms");
            // For float this is the smallest positive normal number, not the most negative one, so
            // the lower bound of a duration lies just above zero.
            p->min = std::numeric_limits<float>::min();
        }
    };
    make(fadeInDurations, "fade-in duration ", true);
    make(fadeOutDurations, "fade-out duration ", true);
    make(fadeInCurveTypes, "fade-in curve type ", false);
    make(fadeOutCurveTypes, "fade-out curve type ", false);
    connectDisplayHandlers(k);
    // The values are set after the handlers are connected, so that the change signal can write the
    // display texts too.
    fadeInDurations[k]->setValue(0.01f);
    fadeOutDurations[k]->setValue(0.01f);
    fadeInCurveTypes[k]->setValue(0.0f);
    fadeOutCurveTypes[k]->setValue(0.0f);
}

void Switch::connectDisplayHandlers(std::size_t k) {
    // Each handler writes the display of the parameter that owns the signal, so the raw pointer
    // lives as long as the connection can be called.
    auto connect = [this](const ParameterPtr& p, void (*show)(parameter::Parameter*, float)) {
        parameter::Parameter* raw = p.get();
        displayConnections.push_back(
            p->addValueChangedListener([raw, show](void*, const float& value) { show(raw, value); }));
    };
    connect(fadeInDurations[k], showDuration);
    connect(fadeOutDurations[k], showDuration);
    connect(fadeInCurveTypes[k], showCurveType);
    connect(fadeOutCurveTypes[k], showCurveType);
}

float Switch::fadeTo(std::size_t k, float target) {
    // The checked access throws for a bad k before the unchecked accesses to the parameter lists
    // below.
    FadeValue& fade = fades.at(k);
    const float v = fade.next();
    // A value equal to the target counts as a fade-in with a change of 0.
    const bool out = v > target;
    const float curveValue = (out ? fadeOutCurveTypes[k] : fadeInCurveTypes[k])->getValue();
    const float seconds = (out ? fadeOutDurations[k] : fadeInDurations[k])->getValue();
    // At 44.1 samples per millisecond and 0.01 seconds, fadeSteps is given 44.1 * 1000 * 0.01 =
    // 441 samples.
    const float steps = sampleCounts::fadeSteps((getSamplesPerMs() * 1000.0f) * seconds);
    fade.duration = steps;
    fade.tween.type = curveTypeFromValue(curveValue);
    // The new fade starts at the value just reached, so an interrupted fade goes on without a jump
    // in gain: from 0.25 towards 1 the change is 0.75.
    fade.start = v;
    fade.time = 0.0f;
    fade.end = target;
    fade.change = target - v;
    return fade.change;
}

void Switch::select(std::size_t i) {
    if (count == 0) return;  // nothing to select (a switch being loaded)
    const std::size_t old = getCurrent();
    fadeTo(old, 0.0f);
    // The index wraps: with 4 channels, 6 selects channel 2. The early return above keeps count
    // from being 0 here.
    const std::size_t next = i % count;
    current.store(next, std::memory_order_relaxed);
    // When next equals old, the same fade is stepped twice and ends up heading for 1 again, and
    // switched is not called.
    fadeTo(next, 1.0f);
    if (next != old) switched(old, next);
}

void Switch::afterLoading(std::uint64_t storedCount, std::uint64_t selected) {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged switch in the saved state: " + what);
    };
    // The count is bounded first, so the narrowing and the product 4 * n below cannot overflow.
    if (storedCount == 0 || storedCount > maxChannels)
        refuse("channel count " + std::to_string(storedCount) + " outside 1 to " + std::to_string(maxChannels));
    const std::size_t n = static_cast<std::size_t>(storedCount);
    if (fades.size() != n || fadeInDurations.size() != n || fadeOutDurations.size() != n ||
        fadeInCurveTypes.size() != n || fadeOutCurveTypes.size() != n || parameters.size() != 4 * n)
        refuse("the channel lists do not hold " + std::to_string(n) + " channels");
    for (std::size_t k = 0; k < n; ++k)
        if (!fadeInDurations[k] || !fadeOutDurations[k] || !fadeInCurveTypes[k] || !fadeOutCurveTypes[k])
            refuse("channel " + std::to_string(k + 1) + " lacks a parameter");
    // Later code uses the selection as an index into the lists, so it must be below n.
    if (selected >= n) refuse("selected channel " + std::to_string(selected) + " of " + std::to_string(n));
    for (std::size_t k = 0; k < n; ++k)
        if (!sampleCounts::isSound(fades[k])) refuse("the fade of channel " + std::to_string(k + 1));
    // The count and selection are taken over only after every check has passed.
    count = n;
    current.store(static_cast<std::size_t>(selected), std::memory_order_relaxed);
    // Connections made before loading belong to the parameters that the loaded lists replaced.
    for (auto& connection : displayConnections) connection.disconnect();
    displayConnections.clear();
    for (std::size_t k = 0; k < n; ++k) connectDisplayHandlers(k);
}

}  // namespace processing
