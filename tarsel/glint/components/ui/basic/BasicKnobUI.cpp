/*
 * Turns mouse input into a knob's value and draws the value as a dot on a round body. Installation
 * reads the look and feel, fixes the linear mapping between angle and value, and then connects the
 * listeners. A press records the state that later drags measure against, so drags rely on a press
 * having come first. The drag and wheel handlers only set the model's value; the model's change
 * event then asks for the redraw, and painting converts the value back to an angle through the
 * same mapping.
 */
#include "tarsel/glint/components/ui/basic/BasicKnobUI.h"

#include <cmath>
#include <numbers>
#include <string>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/DelegateListeners.h"

namespace tarsel::glint::components::ui::basic {

using events::MouseEvent;

template <class M>
std::shared_ptr<BasicKnobUI<M>> BasicKnobUI<M>::create() {
    // The constructor is protected, so make_shared cannot reach it. The self pointer must be set
    // before installUI, because the listeners are tied to it and do nothing once it cannot be
    // locked.
    std::shared_ptr<BasicKnobUI> made(new BasicKnobUI());
    made->self = made;
    return made;
}

template <class M>
BasicKnobUI<M>::~BasicKnobUI() = default;

template <class M>
bool BasicKnobUI<M>::contains(std::shared_ptr<AComponent>, const Point2D& p) {
    // With a width of 25 the radius is 12.5, so the circle tested reaches 10.5 from the centre:
    // (23, 12.5) is inside, (24, 12.5) is not.
    const double dx = p.x() - radius;
    const double dy = p.y() - radius;
    return dx * dx + dy * dy <= (radius - 2) * (radius - 2);
}

template <class M>
Dimension BasicKnobUI<M>::getPreferredSize(std::shared_ptr<AComponent>) {
    return Dimension(25, 25);
}

template <class M>
void BasicKnobUI<M>::installUI(std::shared_ptr<AComponent> component) {
    // A component that is not a Knob leaves the weak pointer empty and the defaults unread; the
    // other methods test that pointer before using the knob.
    std::shared_ptr<Knob> bound = std::dynamic_pointer_cast<Knob>(component);
    knob = bound;
    if (!bound) return;
    readKnobDefaults();
    connectKnobListeners();
}

template <class M>
void BasicKnobUI<M>::readKnobDefaults() {
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return;
    UIManager& manager = UIManager::getInstance();
    Dimension size(25, 25);
    manager.getProperty("Knob.size", size);
    k->setSize(size);
    // The radius comes from the knob's width after setSize, so the size has to be applied first.
    radius = k->getWidth() * 0.5;
    // Angles run counterclockwise with y up: the start is 225 degrees, and the negative sweep of
    // 270 degrees ends at -45.
    startAngle = 5 * std::numbers::pi / 4;
    sweep = -3 * std::numbers::pi / 2;
    updateAngleMapping();
    manager.getProperty("Knob.strokeColor", colorStroke);
    manager.getProperty("Knob.fillColor", colorFill);
    manager.getProperty("Knob.colorHandler", colorHandle);
}

template <class M>
void BasicKnobUI<M>::updateAngleMapping() {
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return;
    // The value is valueAtZero + angle * valuePerRadian. For a range of 0 to 1 the slope is about
    // -0.212 and valueAtZero about 0.833, which gives 0.5 at the top (90 degrees).
    valuePerRadian = (k->getMaximum() - k->getMinimum()) / sweep;
    valueAtZero = k->getMinimum() - startAngle * valuePerRadian;
    gapHalf = static_cast<float>((std::numbers::pi - std::abs(sweep)) * 0.5);
}

template <class M>
void BasicKnobUI<M>::connectKnobListeners() {
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return;
    // The handlers capture a weak pointer, so a knob that holds them does not keep its delegate
    // alive.
    std::weak_ptr<BasicKnobUI> weak = self;
    replaceDelegateListeners(*k, {k->mouseEvents().addTrackedEventListener(
                                      [weak](void* sender, const MouseEvent& e) {
                                          if (std::shared_ptr<BasicKnobUI> me = weak.lock()) me->handleMouse(sender, e);
                                      },
                                      weak),
                                  k->M::changeEvents().addTrackedEventListener(
                                      [weak](void* sender, const typename M::ChangeEvent& e) {
                                          if (std::shared_ptr<BasicKnobUI> me = weak.lock())
                                              me->onModelChanged(sender, e);
                                      },
                                      weak)});
    // handleMouse also serves wheel events, so they are switched on here together with the
    // listeners.
    k->setWheelEventsEnabled(true);
}

template <class M>
void BasicKnobUI<M>::onModelChanged(void*, const typename M::ChangeEvent&) {
    // This covers every change the model announces, including those that did not come from the
    // mouse.
    if (std::shared_ptr<Knob> k = knob.lock()) k->redraw();
}

template <class M>
double BasicKnobUI<M>::handleAngle(double value) const {
    // A range of no width at installation has no mapping: the handle rests at the start.
    if (valuePerRadian == 0 || !std::isfinite(valuePerRadian)) return startAngle;
    // The mapping of updateAngleMapping solved for the angle: for 0 to 1, a value of 0.5 gives
    // about 1.571, straight up.
    const float a = static_cast<float>((value - valueAtZero) / valuePerRadian);
    return std::isfinite(a) ? a : startAngle;
}

template <class M>
Point2D BasicKnobUI<M>::handleCentre(double value) const {
    const float a = static_cast<float>(handleAngle(value));
    const double reach = radius - 6;
    // The sine is subtracted because y grows downwards on the screen. At radius 12.5 the reach is
    // 6.5, so the middle of the range lands at (13, 6.5).
    return Point2D(radius + reach * std::cos(a) + 0.5, radius - reach * std::sin(a) + 0.5);
}

template <class M>
void BasicKnobUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    std::shared_ptr<Knob> k = std::dynamic_pointer_cast<Knob>(component);
    if (!context || !k) return;
    const Point2D centre(k->getWidth() * 0.5, k->getHeight() * 0.5);
    const double body = k->getWidth() / 3;
    const double full = 2 * std::numbers::pi;
    context->setFillColor(colorFill);
    context->arc(centre, body, 0, full);
    context->fill();
    context->setStrokeColor(colorStroke);
    context->arc(centre, body, 0, full);
    context->stroke();
    // The dot overlaps the body, so it is drawn last to stay on top.
    context->setFillColor(colorHandle);
    context->arc(handleCentre(k->getValue()), 5, 0, full);
    context->fill();
}

template <class M>
void BasicKnobUI<M>::handleMouse(void*, const MouseEvent& event) {
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_DRAGGED: onKnobDragged(event); break;
        case MouseEvent::GLINT_MOUSE_PRESSED: onKnobPressed(event); break;
        case MouseEvent::GLINT_MOUSE_WHEEL: onKnobWheel(event); break;
        default: break;
    }
}

template <class M>
void BasicKnobUI<M>::onKnobPressed(const MouseEvent& event) {
    if (event.getButtons() != MouseEvent::BUTTON_LEFT) return;
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return;
    pressPoint = event.getLocation();
    // In circular mode this marker stays, so the first drag event counts even at the press point.
    // Linear mode replaces it with the press point, where no travel means no change.
    lastDragPoint = Point2D(-1, -1);
    lastAngleValue = 0;
    linearMode = false;
    valueAtPress = k->getValue();
    rangePixels = getUIPropertyCached(double, "Knob.range", 200.0);
    // A range of 0 to 1 over 200 pixels gives 0.005 per pixel.
    valuePerPixel = (k->getMaximum() - k->getMinimum()) / rangePixels;
    linearMode = getUIPropertyCached(std::string, "Knob.mode", std::string("linear")) == "linear";
    if (linearMode)
        lastDragPoint = pressPoint;
    else
        lastAngleValue = angleValue(pressPoint);
}

template <class M>
void BasicKnobUI<M>::onKnobDragged(const MouseEvent& event) {
    if (event.getButtons() != MouseEvent::BUTTON_LEFT) return;
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return;
    double v = k->getValue();
    const Point2D p = event.getLocation();
    if (p.x() != lastDragPoint.x() || p.y() != lastDragPoint.y()) {
        if (linearMode) {
            // No travel covers the range: a step would be infinite, so the drag does nothing.
            if (!(rangePixels > 0) || !std::isfinite(valuePerPixel)) return;
            // The travel is measured from the press, not from the previous event, so rounding does
            // not add up. Pressed at 0.5 with 0.005 per pixel, 20 pixels up and 10 to the right
            // give 0.65.
            const double moved = valueAtPress + ((pressPoint.y() - p.y()) + (p.x() - pressPoint.x())) * valuePerPixel;
            // A range of a few pixels over a huge span can overflow: such a step is no value.
            if (!std::isfinite(moved)) return;
            lastDragPoint = p;
            v = moved;
        } else {
            lastDragPoint = p;
            const double g = angleValue(p);
            const double half = (k->getMaximum() - k->getMinimum()) * 0.5;
            // A step of more than half the range is taken as a jump across the gap. With 0 to 1
            // and a last value of 0.95, a pointer at 0.05 yields the maximum. lastAngleValue stays
            // at 0.95, so the knob holds there until the pointer is back at 0.45 or above.
            if (lastAngleValue - g > half) {
                v = k->getMaximum();
            } else if (g - lastAngleValue > half) {
                v = k->getMinimum();
            } else {
                lastAngleValue = g;
                v = g;
            }
        }
    }
    k->setValue(v);
}

template <class M>
void BasicKnobUI<M>::onKnobWheel(const MouseEvent& event) {
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return;
    const double inc = getUIPropertyCached(double, "Knob.wheelIncrement", 0.1);
    // The increment is in the model's units, not a share of the range: 0.1 is a tenth of 0 to 1
    // but a thousandth of 0 to 100.
    const double stepped = event.getWheelRotation() > 0 ? k->getValue() - inc : k->getValue() + inc;
    // An increment that is no number (or overflows) moves nothing.
    if (!std::isfinite(stepped)) return;
    k->setValue(stepped);
}

template <class M>
double BasicKnobUI<M>::angleValue(const Point2D& p) const {
    std::shared_ptr<Knob> k = knob.lock();
    if (!k) return 0;
    const double minimum = k->getMinimum();
    const double maximum = k->getMaximum();
    const double endAngle = startAngle + sweep;  // the maximum's angle (the sweep runs clockwise)
    // atan2 answers within -180 to 180 degrees; the loops below shift that into the turn starting
    // at the end angle, -45 up to 315. The lower left, -135, becomes 225 and so meets the start
    // angle.
    double theta = std::atan2(radius - p.y(), p.x() - radius);
    const double full = 2 * std::numbers::pi;
    while (theta < endAngle) theta += full;
    while (theta >= endAngle + full) theta -= full;
    if (theta > startAngle) {
        // Inside the gap at the bottom: the nearer end.
        const double middle = (startAngle + endAngle + full) * 0.5;
        // The middle of the gap is 270 degrees, straight down: 260 gives the minimum, while 270
        // and 280 give the maximum.
        return theta < middle ? minimum : maximum;
    }
    double v = valueAtZero + theta * valuePerRadian;
    // Written as a negation so that a NaN also becomes the minimum.
    if (!(v > minimum)) v = minimum;
    if (v > maximum) v = maximum;
    return v;
}

// The member definitions are in this .cpp, so another model type needs its own instantiation here.
template class BasicKnobUI<DefaultBoundedRangeModel>;

}  // namespace tarsel::glint::components::ui::basic
