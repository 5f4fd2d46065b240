/*
 * Counts the samples of the current step down and, when the count runs out, cross-fades to the
 * next step and loads its length. A length is the step's duration parameter put through the
 * translator in use. In tick and reset the selection comes before the reload, because the reload
 * reads the duration of the current index.
 */
#include "processing/concreteAdapter/Step.h"

#include <algorithm>
#include <limits>
#include <string>

#include "com/kexError/KEXError.h"
#include "tarsel/com/Exception.h"

namespace processing {

Step::Step(ValueTranslator* translator, std::size_t count, float sampleRate) : Switch(count, sampleRate) {
    // The first count-down reads the first step's duration: there must be one.
    if (count == 0)
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "a step sequencer needs at least one step");
    // Set before the durations are made: their display texts and the first count-down both need a
    // translator.
    setTranslator(translator);
    stepCount = static_cast<std::int32_t>(count);
    durations.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        fadeTo(i, 0.0f);
        addDuration(i);
    }
    reloadDuration();
}

Step::Step() = default;

Step::~Step() {
    // The handlers capture this step, so a parameter that lives on must not call them any more.
    for (auto& connection : displayConnections) connection.disconnect();
}

void Step::addDuration(std::size_t i) {
    const std::string number = std::to_string(i + 1);
    ParameterPtr p = parameter::Parameter::create(0);
    p->setName("Step " + number + " duration.");
    p->setGroup("State" + number);
    durations.push_back(p);
    // Connected before the first value is set, so that 0.35 already gets its display text.
    connectDisplayHandler(p);
    p->setValue(0.35f);
}

void Step::connectDisplayHandler(const ParameterPtr& p) {
    // A raw pointer, since a shared one held in the parameter's own listener would keep the
    // parameter alive for ever.
    parameter::Parameter* raw = p.get();
    displayConnections.push_back(p->addValueChangedListener([this, raw](void*, const float& value) {
        if (ValueTranslator* t = getTranslator()) raw->setDisplay(t->toString(value));
    }));
}

void Step::switched(std::size_t oldIndex, std::size_t newIndex) {
    if (onSwitched) onSwitched(oldIndex, newIndex);
}

void Step::addChannel() {
    Switch::addChannel();
    // The base class has just added the channel, so the new step is the last index: going from 3
    // to 4 steps makes index 3, named "Step 4 duration."
    addDuration(getCount() - 1);
}

void Step::reloadDuration() {
    ValueTranslator* t = getTranslator();
    if (!t) return;
    const std::uint32_t samples = t->toSamples(durations.at(getCurrent())->getValue());
    remaining = samples > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
                    ? std::numeric_limits<std::int32_t>::max()
                    : static_cast<std::int32_t>(samples);
}

void Step::tick() {
    if (stepCount < 1) return;
    // The value before the decrement decides. With 2 loaded, the ticks read 2, 1 and 0, and the
    // third one changes the step.
    const std::int32_t a = remaining;
    if (a > std::numeric_limits<std::int32_t>::min()) remaining = a - 1;
    if (a <= 0) {
        select((getCurrent() + 1) % static_cast<std::size_t>(stepCount));
        reloadDuration();
    }
}

std::uint32_t Step::tickSpan(std::uint32_t samples) {
    if (samples == 0) return 0;
    tick();
    // The ticks of the following samples only count down while the count-down is above 0.
    const std::uint32_t quiet = remaining > 0 ? std::min(static_cast<std::uint32_t>(remaining), samples - 1) : 0u;
    remaining -= static_cast<std::int32_t>(quiet);
    return quiet + 1;
}

void Step::next() {
    // Wraps from the last step to the first and leaves the count-down as it is.
    if (getCount() > 0) select((getCurrent() + 1) % getCount());
}

void Step::reset() {
    fadeTo(getCurrent(), 0.0f);
    select(0);
    reloadDuration();
    // Needed even when step 0 was already current, because the first line has just faded it out.
    fadeTo(0, 1.0f);
}

void Step::refreshDurations() {
    for (std::int32_t i = 0; i < stepCount; ++i) {
        const ParameterPtr& p = durations.at(static_cast<std::size_t>(i));
        p->setValue(p->getValue());
    }
}

void Step::afterLoading() {
    auto refuse = [](const std::string& what) {
        KEX_THROW(com::kexError::SerializationError, "damaged step sequencer in the saved state: " + what);
    };
    if (!getTranslator()) refuse("no translator");
    if (stepCount < 1 || static_cast<std::size_t>(stepCount) != getCount())
        refuse("step count " + std::to_string(stepCount) + " for " + std::to_string(getCount()) + " channels");
    if (durations.size() != getCount()) refuse("the durations do not hold one per step");
    for (const ParameterPtr& p : durations)
        if (!p) refuse("a step lacks its duration");
    // Reached only when all checks have passed, so each duration can be dereferenced. Old
    // connections go first, or a parameter could update its display twice.
    for (auto& connection : displayConnections) connection.disconnect();
    displayConnections.clear();
    for (std::int32_t i = 0; i < stepCount; ++i) connectDisplayHandler(durations[static_cast<std::size_t>(i)]);
}

}  // namespace processing
