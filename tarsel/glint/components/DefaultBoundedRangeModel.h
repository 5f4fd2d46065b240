// The value model of every control that shows a position inside a range: a value and an extent
// (the visible amount, for scroll bars) inside a minimum and a maximum, plus a flag that says a
// gesture is still adjusting the value. Knobs and scroll bars are their own model (they derive
// from it); their delegates read and set the range through it and listen to its change event.
//
// After every setter: minimum <= value, value + extent <= maximum, extent >= 0. A NaN argument is
// ignored (nothing stored, nothing announced): stored NaN would break every clamp after it.
// No lock: the model is used on the GUI thread; listeners run on the setting thread, after all
// five fields are stored.
#pragma once

#include <string>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/com/events/EventSender.h"

namespace tarsel::glint::components {

class DefaultBoundedRangeModel
    : public tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<DefaultBoundedRangeModel>> {
public:
    using ChangeEvent = tarsel::com::events::ChangedEvent<DefaultBoundedRangeModel>;
    using ChangeSender = tarsel::com::events::EventSender<ChangeEvent>;

    /// The largest value the model holds, whatever its range: 2^31 - 1.
    static constexpr double VALUE_LIMIT = 2147483647.0;

    /// Value 0, extent 0, minimum 0, maximum 100, not adjusting.
    DefaultBoundedRangeModel() = default;
    /// Throws IllegalArgumentException "invalid range properties" unless
    /// minimum <= value <= value + extent <= maximum (false for NaN).
    DefaultBoundedRangeModel(const double& value, const double& extent, const double& minimum, const double& maximum);
    /// Virtual so that a control can be found from its model (the sender of its events).
    virtual ~DefaultBoundedRangeModel();

    const double& getValue() const { return value; }
    const double& getExtent() const { return extent; }
    const double& getMinimum() const { return minimum; }
    const double& getMaximum() const { return maximum; }
    bool getValueIsAdjusting() const { return adjusting; }

    /// At most 2^31 - 1 - extent, at least the minimum, and value + extent at most the maximum.
    void setValue(double n);
    /// max(n, 0), then at most maximum - value.
    void setExtent(double n);
    /// Moves the maximum and the value up to n where they lie below; shortens the extent.
    void setMinimum(double n);
    /// Moves the minimum and the value down where they lie above n; shortens the extent.
    void setMaximum(double n);
    void setValueIsAdjusting(bool b);
    /// The one place that stores and announces: makes the five consistent, then stores them and
    /// sends one ChangedEvent when anything differs from the stored state.
    void setRangeProperties(double newValue, double newExtent, double newMinimum, double newMaximum, bool newAdjusting);

    /// "DefaultBoundedRangeModel".
    std::string toString() const;

    ChangeSender& changeEvents() { return *this; }

private:
    double value = 0.0;
    double extent = 0.0;
    double minimum = 0.0;
    double maximum = 100.0;
    bool adjusting = false;
};

}  // namespace tarsel::glint::components
