/*
 * Draws the two-coloured ring of a knob node, decides what a press on that ring means and reacts
 * to the events of the knob inside the node. Installing the listeners stores a weak reference to
 * the node and subscribes to its control; painting, value changes and releases go through that
 * reference later and do nothing once the node is gone. The outer radius serves both as the edge
 * of the painted ring and as the x at which a press changes its meaning.
 */
#include "gui/components/ui/GwlParameterUI.h"

#include <numbers>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"

namespace gwl::gui::components::ui {

// Named, not anonymous: the folder is compiled as one unit.
namespace parameterNode {

using tarsel::glint::ColorRGBA;

/// How far the corona reaches beyond the core of a knob node.
constexpr double coronaWidth = 15.0;

/// The UI defaults of one kind of parameter node, each with a cache of its own.
template <class T>
struct ParameterKind;

template <>
struct ParameterKind<contollerTypes::StdKnob> {
    // Without the default the core is 0, and the ring becomes a full disc with a radius of 15.
    static double radius() { return getCachedDefault(double, "StdKnob.radius", 0.0); }
    static ColorRGBA leftColour() {
        return getCachedDefault(ColorRGBA, "GwlStdKnobCorona01.color", ColorRGBA(0.0, 0.0, 0.0, 1.0));
    }
    static ColorRGBA rightColour() {
        return getCachedDefault(ColorRGBA, "GwlStdKnobCorona02.color", ColorRGBA(0.0, 0.0, 0.0, 1.0));
    }
};

}  // namespace parameterNode

template <class T>
std::shared_ptr<GwlParameterUI<T>> GwlParameterUI<T>::create() {
    auto made = std::make_shared<GwlParameterUI>();
    // Needed before installation: installListeners adds nothing to the knob when the delegate has
    // no self pointer to track.
    made->setSelf(made);
    return made;
}

template <class T>
GwlParameterUI<T>::~GwlParameterUI() {
    controlMouseConnection.disconnect();
    rangeModelConnection.disconnect();
    parameter.reset();
}

template <class T>
void GwlParameterUI<T>::installListeners(std::shared_ptr<AComponent> component) {
    GwlNodeUI::installListeners(component);
    // Dropped before the early returns below, so that a component without a control leaves no
    // listener of an earlier installation behind.
    controlMouseConnection.disconnect();
    rangeModelConnection.disconnect();
    const std::shared_ptr<GwlParameter> node = std::dynamic_pointer_cast<GwlParameter>(component);
    parameter = node;
    const std::shared_ptr<GwlComponentUI> me = getPtr();
    if (!node || !me) return;
    const std::shared_ptr<AComponent> control = node->getEncapsulatedCtrl();
    if (!control) return;

    // Tracked by the delegate: the listeners end with it and keep it alive while they run.
    const std::weak_ptr<GwlComponentUI> owner = me;
    // The lambdas hold a raw pointer because a captured shared one would let the control's signal
    // keep the delegate alive.
    GwlParameterUI* target = this;
    controlMouseConnection = control->mouseEvents().addTrackedEventListener(
        [target](void*, const MouseEvent& event) { target->onControlMouseEvent(event); }, owner);

    auto model = std::dynamic_pointer_cast<tarsel::glint::components::DefaultBoundedRangeModel>(control);
    // A control that is not itself a range model keeps its mouse listener but gets neither the
    // redraw on change nor the wheel.
    if (!model) return;
    rangeModelConnection = model->changeEvents().addTrackedEventListener(
        [target](void*, const tarsel::glint::components::DefaultBoundedRangeModel::ChangeEvent&) {
            target->onRangeModelChanged();
        },
        owner);
    control->setWheelEventsEnabled(true);
}

template <class T>
void GwlParameterUI<T>::paintCorona(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    const std::shared_ptr<GwlParameter> node = parameter.lock();
    if (!context || !component || !node) return;
    using Kind = parameterNode::ParameterKind<T>;
    const double alpha = getCoronaAlpha();
    ColorRGBA left = Kind::leftColour();
    ColorRGBA right = Kind::rightColour();
    // The current fade value replaces whatever alpha the default colours carry, so both halves
    // fade together.
    left.alpha() = alpha;
    right.alpha() = alpha;
    const Point2D centre(component->getWidth() * 0.5, component->getHeight() * 0.5);
    const double inner = coreRadius(component);
    const double outer = coronaRadius(component);
    constexpr double below = std::numbers::pi / 2;  // the y axis points down
    constexpr double above = 3 * std::numbers::pi / 2;
    context->save();
    // The clip leaves out the core, which is why the two half discs below show as half rings. It
    // must end with the restore, or later drawing in this context would be cut to the ring as
    // well.
    clipRing(context, centre, inner, outer);
    context->arc(centre, outer, below, above);  // through pi: the left half
    context->setFillColor(left);
    context->fill();
    context->arcNegative(centre, outer, below, above);  // through 0: the right half
    context->setFillColor(right);
    context->fill();
    context->restore();
}

template <class T>
int GwlParameterUI<T>::hitTest(const MouseEvent& event) {
    // With a core of 10 in a node 55 wide, x = 25 still gives 2 and x = 26 gives 1, although the
    // colours meet at 27.5.
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source || !isInCorona(source, event.getLocation())) return 0;
    // The split is at x = coronaRadius, not at the centre: a few pixels of the right (yellow) half
    // still start a connection.
    return event.getLocation().x() > coronaRadius(source) ? 1 : 2;
}

template <class T>
double GwlParameterUI<T>::coreRadius(std::shared_ptr<AComponent> /*component*/) {
    return parameterNode::ParameterKind<T>::radius();
}

template <class T>
double GwlParameterUI<T>::coronaRadius(std::shared_ptr<AComponent> component) {
    return coreRadius(std::move(component)) + parameterNode::coronaWidth;
}

template <class T>
void GwlParameterUI<T>::onRangeModelChanged() {
    const std::shared_ptr<GwlParameter> node = parameter.lock();
    if (!node) return;
    // A node's bounds are given in its parent's coordinates, so the parent is the one to redraw
    // them.
    if (const std::shared_ptr<AComponent> parent = node->getParentComponent()) parent->redraw(node->getBounds());
}

template <class T>
void GwlParameterUI<T>::onControlMouseEvent(const MouseEvent& event) {
    const std::shared_ptr<AComponent> control = event.getSource();
    if (!control) return;
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_CLICKED:
            if (const std::shared_ptr<GwlCircuidView> view = control->getFirstContainer<GwlCircuidView>())
                controlOf(view)->handleMouseEvent(event);
            break;
        case MouseEvent::GLINT_MOUSE_DRAGGED:
            control->putClientProperty(EDIT_PROPERTY, tarsel::com::createObject(true));
            break;
        case MouseEvent::GLINT_MOUSE_ENTERED: fadeInCorona(); break;
        case MouseEvent::GLINT_MOUSE_EXITED: fadeOutCorona(); break;
        case MouseEvent::GLINT_MOUSE_RELEASED: {
            const std::shared_ptr<GwlParameter> node = parameter.lock();
            if (!node) break;
            const Point2D& at = control->getLocation();
            // The event is relative to the knob while the corona test works on the node, so the
            // knob's position is added: a release at (5, 5) on a knob placed at (17, 17) is tested
            // at (22, 22).
            const Point2D onNode(at.x() + event.getLocation().x(), at.y() + event.getLocation().y());
            if (isInCorona(node, onNode)) break;
            fadeOutCorona();
            control->putClientProperty(EDIT_PROPERTY, tarsel::com::createObject(false));
            break;
        }
        default: break;
    }
}

// The member templates are defined in this source file, so a further kind has to be instantiated
// here. It also needs its own ParameterKind, since the general template has no body.
template class GwlParameterUI<contollerTypes::StdKnob>;

}  // namespace gwl::gui::components::ui
