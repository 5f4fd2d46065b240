// The rotary knob of an SVG skin. The element of class "glint-knob" holds a range model and this
// delegate; below it a "glint-knob-handle" element is turned by the value (0 to "SvgKnob.maxDegree"
// degrees, 270 by default, about the handle's own origin: a skin places the handle's drawing around
// its origin and positions it through an enclosing element's transformation). Both carry "glint".
//
// The model is normalised to 0..1 when the delegate is installed. A left press on the handle starts
// a drag; until the left release, moving up or right raises the value, down or left lowers it,
// "Knob.range" pixels (200 by default) sweeping the whole range, always measured from the press. A
// wheel event changes the value by "Knob.wheelIncrement" (0.1 by default), down for a wheel turned
// towards the user. Knob and handle are hit inside a circle of 0.7 times half their height around
// their centre.
#pragma once

#include <memory>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/HitStrategy.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/SvgComponentUI.h"

namespace tarsel::glint::components::ui {

/// The creator of ".glint-knob": a DefaultBoundedRangeModel (0 of 0..100) on the Dummy when it has
/// none, then a new SvgKnobUI as its user delegate.
void createSvgKnobUI(std::shared_ptr<SvgComponent::Dummy> dummy);

/// The shared circular hit test of knobs and handles.
std::shared_ptr<HitStrategy> getKnobHitStrategy();

/// The look-and-feel values of the knob, each read again only after a look and feel was installed.
/// A "Knob.range" of 0 or less is ignored.
double getKnobRange();
double getWheelIncrement();
double getMaxDegree();

class SvgKnobUI : public SvgComponentUI<DefaultBoundedRangeModel> {
public:
    static std::shared_ptr<SvgKnobUI> create() { return std::make_shared<SvgKnobUI>(); }

    /// Throws "SvgKnobUI: wrong component" for a component that is not a Dummy, and the lookup
    /// errors for a missing handle (installation stops before the model is normalised).
    void installUI(std::shared_ptr<AComponent> component) override;
    void modelInstalled() override;
    virtual void installListeners(std::shared_ptr<AComponent> component);
    virtual void installMouseListeners();

    void onModelChanged(const tarsel::com::events::ChangedEvent<DefaultBoundedRangeModel>& event);
    /// Turns the handle to the angle of the value; silent when anything is missing.
    void rotateHandle(double value);
    void onMouseEvent(const events::MouseEvent& event);

    std::shared_ptr<Dummy> getKnob() const { return lockOrThrow(knob); }
    std::shared_ptr<Dummy> getHandle() const { return lockOrThrow(handle); }
    /// Whether a left press on the handle started a drag that has not been released.
    bool isDragging() const { return dragging; }

private:
    void mousePressed(const events::MouseEvent& event);
    void mouseDragged(const events::MouseEvent& event);
    void mouseReleased(const events::MouseEvent& event);
    void mouseWheelMoved(const events::MouseEvent& event);

    Point2D pressPoint{0.0, 0.0};
    Point2D lastPoint{0.0, 0.0};
    double startValue = 0.0;
    double range = 0.0;
    double scale = 0.0;
    bool dragging = false;
    std::weak_ptr<Dummy> knob;
    std::weak_ptr<Dummy> handle;
};

}  // namespace tarsel::glint::components::ui
