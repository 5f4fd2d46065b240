// The delegate of knobs: a round body with a small handle dot that travels clockwise over 270
// degrees, from the lower left at the minimum over the top to the lower right at the maximum.
// Left-button drags set the value, either linearly ("Knob.mode" "linear": travel up or to the
// right raises it, "Knob.range" pixels cover the whole range) or circularly (any other mode: the
// value follows the pointer's angle around the centre; inside the gap at the bottom it sticks to
// the nearer end, and a jump across the gap leaves it at the end it came from). The wheel steps by
// "Knob.wheelIncrement". Size, colours and the angle mapping are fixed at installation.
//
// A range of no width at installation draws the handle at the start angle, and a drag range of no
// length ("Knob.range" 0 or less) is ignored instead of stepping by infinity; a drag or wheel step
// whose new value is not finite is dropped, so the model only ever sees numbers. Instantiated for
// DefaultBoundedRangeModel (in the .cpp); the editor's own knob delegates derive from it.
#pragma once

#include <memory>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/AKnob.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui::basic {

template <class M>
class BasicKnobUI : public AComponentUI {
public:
    using Knob = AKnob<M>;

    /// A new delegate with its self pointer set.
    static std::shared_ptr<BasicKnobUI> create();

    ~BasicKnobUI() override;
    /// Inside the circle of radius (radius - 2) around (radius, radius).
    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override;
    /// 25 by 25.
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    /// Binds the knob, reads its size, colours and angle mapping, and connects the listeners
    /// (replacing those of an earlier knob delegate on the same knob).
    void installUI(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// Redraws the knob.
    virtual void onModelChanged(void* sender, const typename M::ChangeEvent& event);

    /// Dragged, pressed and wheel events go to their handlers; others are ignored.
    virtual void handleMouse(void* sender, const events::MouseEvent& event);
    virtual void onKnobPressed(const events::MouseEvent& event);
    virtual void onKnobDragged(const events::MouseEvent& event);
    virtual void onKnobWheel(const events::MouseEvent& event);
    /// The value whose handle lies in the direction of `p` from the centre; an end of the range
    /// for directions inside the gap at the bottom.
    virtual double angleValue(const Point2D& p) const;
    /// The handle's angle (radians, counterclockwise from the x axis, y up) for a value.
    double handleAngle(double value) const;
    /// The centre of the handle dot for a value.
    Point2D handleCentre(double value) const;

    double getRadius() const { return radius; }
    double getStartAngle() const { return startAngle; }
    double getSweep() const { return sweep; }
    double getValuePerRadian() const { return valuePerRadian; }
    double getValueAtZero() const { return valueAtZero; }
    const ColorRGBA& getStrokeColor() const { return colorStroke; }
    const ColorRGBA& getFillColor() const { return colorFill; }
    const ColorRGBA& getHandleColor() const { return colorHandle; }
    std::shared_ptr<Knob> getKnob() const { return knob.lock(); }

protected:
    BasicKnobUI() = default;
    /// The size ("Knob.size", 25 by 25 without it), the radius, the angle mapping and the colours.
    virtual void readKnobDefaults();
    virtual void updateAngleMapping();
    virtual void connectKnobListeners();

    std::weak_ptr<BasicKnobUI> self;
    std::weak_ptr<Knob> knob;
    Point2D pressPoint{0.0, 0.0};
    Point2D lastDragPoint{-1.0, -1.0};
    double lastAngleValue = 0.0;
    bool linearMode = false;
    double valueAtPress = 0.0;
    double rangePixels = 200.0;
    double valuePerPixel = 0.0;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;
    double gapHalf = 0.0;
    double valuePerRadian = 0.0;
    double valueAtZero = 0.0;
    ColorRGBA colorStroke{0, 0, 0, 1};
    ColorRGBA colorFill{0, 0, 0, 1};
    ColorRGBA colorHandle{0, 0, 0, 1};
};

extern template class BasicKnobUI<DefaultBoundedRangeModel>;

}  // namespace tarsel::glint::components::ui::basic
