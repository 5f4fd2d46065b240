/*
 * Keeps a value and its extent inside a range. The setters of the numbers first decide which
 * neighbours give way, then hand all five fields to setRangeProperties, which clamps again, stores
 * and notifies. The adjusting flag takes the same path, so a change of the flag alone is announced
 * too.
 */
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"

#include <cmath>

#include "tarsel/com/Exception.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;

DefaultBoundedRangeModel::DefaultBoundedRangeModel(const double& value, const double& extent, const double& minimum,
                                                   const double& maximum) {
    const bool valid = maximum >= minimum && value >= minimum && value + extent >= value && maximum >= value + extent;
    if (!valid) TARSEL_THROW(IllegalArgumentException, "invalid range properties");
    this->value = value;
    this->extent = extent;
    this->minimum = minimum;
    this->maximum = maximum;
}

DefaultBoundedRangeModel::~DefaultBoundedRangeModel() = default;

void DefaultBoundedRangeModel::setValue(double n) {
    if (std::isnan(n)) return;
    double v = n;
    if (v > VALUE_LIMIT - extent) v = VALUE_LIMIT - extent;
    if (minimum > v) v = minimum;
    // The extent stays and the value gives way: in 0 to 100 with extent 10, setValue(95) stores
    // 90.
    if (extent + v > maximum) v = maximum - extent;
    setRangeProperties(v, extent, minimum, maximum, adjusting);
}

void DefaultBoundedRangeModel::setExtent(double n) {
    if (std::isnan(n)) return;
    double e = n > 0 ? n : 0.0;
    if (value + e > maximum) e = maximum - value;
    setRangeProperties(value, e, minimum, maximum, adjusting);
}

void DefaultBoundedRangeModel::setMinimum(double n) {
    if (std::isnan(n)) return;
    const double newMaximum = maximum > n ? maximum : n;
    const double newValue = value > n ? value : n;
    // With value 20 and extent 10 in 0 to 100, setMinimum(95) gives value 95 and extent 5.
    const double newExtent = newMaximum - newValue > extent ? extent : newMaximum - newValue;
    setRangeProperties(newValue, newExtent, n, newMaximum, adjusting);
}

void DefaultBoundedRangeModel::setMaximum(double n) {
    if (std::isnan(n)) return;
    const double newMinimum = n > minimum ? minimum : n;
    // Fitted before the value, so the value moves down first: value 20, extent 10 and a new
    // maximum of 25 give extent 10, value 15.
    const double newExtent = n - newMinimum > extent ? extent : n - newMinimum;
    const double newValue = n - newExtent > value ? value : n - newExtent;
    setRangeProperties(newValue, newExtent, newMinimum, n, adjusting);
}

void DefaultBoundedRangeModel::setValueIsAdjusting(bool b) { setRangeProperties(value, extent, minimum, maximum, b); }

void DefaultBoundedRangeModel::setRangeProperties(double newValue, double newExtent, double newMinimum,
                                                  double newMaximum, bool newAdjusting) {
    if (std::isnan(newValue) || std::isnan(newExtent) || std::isnan(newMinimum) || std::isnan(newMaximum)) return;
    if (newMinimum > newMaximum) newMinimum = newMaximum;
    // Unlike in setValue, the value wins over the maximum: 120 with extent 10 in 0 to 100 raises
    // the maximum to 120 and cuts the extent to 0. The extent comes last because it is measured
    // against the final maximum.
    if (newValue > newMaximum) newMaximum = newValue;
    if (newMinimum > newValue) newMinimum = newValue;
    if (newValue + newExtent > newMaximum) newExtent = newMaximum - newValue;
    if (newExtent < 0) newExtent = 0;
    // Infinite bounds can make the differences above NaN: such a state is not stored either.
    if (std::isnan(newExtent)) return;
    // A listener that sets the same state again ends here instead of notifying without end.
    if (newValue == value && newExtent == extent && newMinimum == minimum && newMaximum == maximum &&
        newAdjusting == adjusting)
        return;
    adjusting = newAdjusting;
    value = newValue;
    extent = newExtent;
    minimum = newMinimum;
    maximum = newMaximum;
    ChangeSender::notifyListeners(this, ChangeEvent{this});
}

std::string DefaultBoundedRangeModel::toString() const { return "DefaultBoundedRangeModel"; }

}  // namespace tarsel::glint::components
