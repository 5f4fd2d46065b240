/*
 * Gives circuit nodes their hover ring and their mouse behaviour. A left press in the core starts
 * a connector line that follows the pointer to another node, and a press in the ring around it
 * moves the node itself. The press sets dragMode and lastPoint, drags read them, and the release
 * looks up the target, asks the controller to join the pair and clears the mode. coronaShown
 * drives the fade and also widens the hit area. The connector and the fade animation are created
 * by installPopup, so the methods that use them first test for null.
 */
#include "gui/components/ui/GwlNodeUI.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlNode.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/MouseDispatch.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace gwl::gui::components::ui {

// Named, not anonymous: the folder is compiled as one unit.
namespace drawnNode {

using tarsel::glint::svg::units::Unit;

constexpr double fullCircle = 2 * std::numbers::pi;  // as the pins draw their circles
// Applies where a subclass does not override coreRadius. With the ring of 10 it gives an outer
// radius of 35.
constexpr double coreRadiusOfNodes = 25.0;
constexpr double coronaWidth = 10.0;

// Used when the UI manager has no value of the right type; they equal the numbers the look and
// feel stores.
constexpr long defaultFadeDuration = 150;
constexpr long defaultRefreshRate = 15;

// The centre of a component in its own coordinates.
tarsel::glint::Point2D localCenter(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    return {component->getWidth() * 0.5, component->getHeight() * 0.5};
}

// A length in user units for the connector's line.
Unit pixels(double value) { return Unit(value, Unit::PIXEL); }

// A style may put any number under the fade's keys: the duration is at least 0 and the timer's
// interval at least 1 ms (a timer of 0 would tick at every turn of the GUI loop).
std::int32_t clampedMilliseconds(long value, long lowest) {
    // The upper bound matters where long is wider than 32 bits, since the cast would otherwise
    // change the value. With lowest at 1, a stored 0 or -5 becomes 1.
    return static_cast<std::int32_t>(std::clamp<long>(value, lowest, std::numeric_limits<std::int32_t>::max()));
}

enum class NodeKind { Input, Output, Entry, Exit, Knob, Other };

// A null node passes through the casts as null and ends as Other, as does a processor node.
NodeKind kindOf(const std::shared_ptr<GwlNode>& node) {
    GwlNode* raw = node.get();
    if (dynamic_cast<GwlConcreteIO<ioTypes::Input>*>(raw)) return NodeKind::Input;
    if (dynamic_cast<GwlConcreteIO<ioTypes::Output>*>(raw)) return NodeKind::Output;
    if (dynamic_cast<GwlConcreteIO<ioTypes::Entry>*>(raw)) return NodeKind::Entry;
    if (dynamic_cast<GwlConcreteIO<ioTypes::Exit>*>(raw)) return NodeKind::Exit;
    if (dynamic_cast<GwlConcreteParameter<contollerTypes::StdKnob>*>(raw)) return NodeKind::Knob;
    return NodeKind::Other;
}

}  // namespace drawnNode

GwlNodeUI::~GwlNodeUI() = default;

void GwlNodeUI::redraw(const std::shared_ptr<AComponent>& component) { component->redraw(); }

bool GwlNodeUI::contains(std::shared_ptr<AComponent> component, const Point2D& p) {
    // Pins go first: where a pin covers its processor, the processor denies the point so that the
    // pin gets the mouse.
    if (pinTakes(component, p)) return false;
    // The hit area depends on the hover state. With radii of 25 and 35, a point 30 from the centre
    // misses a node at rest, but counts once the pointer has entered the core and the corona is
    // shown; that lets the pointer move out onto the ring to drag the node.
    return coronaShown ? isInCorona(std::move(component), p) : isInCore(std::move(component), p);
}

// Can be true for processor nodes alone; for other components, and for null, the cast fails and
// the answer is false.
bool GwlNodeUI::pinTakes(const std::shared_ptr<AComponent>& node, const Point2D& p) {
    const auto processor = std::dynamic_pointer_cast<GwlProcessorNode>(node);
    if (!processor) return false;
    const auto parent = node->getParentComponent();
    const auto takes = [&](const GwlProcessorNode::PinList& pins) {
        for (const auto& pin : pins) {
            // A hidden pin must not take the point. The parent has to be the same because the
            // locations subtracted below are comparable just within one parent.
            if (!pin || !pin->isVisible() || pin->getParentComponent() != parent) continue;
            // Converts from the processor's coordinates to the pin's by way of the shared parent.
            // With the processor at x 100, the pin at x 130 and a point at local x 40, the pin is
            // asked about 40 + 100 - 130 = 10.
            if (pin->contains(Point2D(p.x() + node->getX() - pin->getX(), p.y() + node->getY() - pin->getY())))
                return true;
        }
        return false;
    };
    return takes(processor->getInputs()) || takes(processor->getOutputs());
}

void GwlNodeUI::installUI(std::shared_ptr<AComponent> component) { GwlComponentUI::installUI(std::move(component)); }

void GwlNodeUI::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    // A paintNode that returns false suppresses the corona too.
    if (!paintNode(context, component)) return;
    // A NaN alpha counts as not 0: the corona is drawn (and shows nothing).
    if (coronaAnimation && coronaAnimation->getValue() != 0.0) paintCorona(context, component);
}

void GwlNodeUI::installPopup(std::shared_ptr<AComponent> component) {
    GwlComponentUI::installPopup(component);
    if (!component) return;

    // The outer circle's diameter plus 5, which leaves 2.5 free on each side: a core radius of 25
    // gives 75, a pin's 10 gives 45. A subclass whose radius depends on its icon must therefore
    // have the icon before this runs.
    const double side = 2.0 * coronaRadius(component) + 5.0;
    component->setSize(side, side);

    // Each delegate has its own line, which belongs to no view until the first startConnector adds
    // it.
    connector = Connector::create();
    connector->setName("connector");
    const auto line = connector->getElement();
    line->x1 = drawnNode::pixels(0.0);
    line->y1 = drawnNode::pixels(0.0);
    line->x2 = drawnNode::pixels(0.0);
    line->y2 = drawnNode::pixels(0.0);
    connector->setForeground(ColorRGBA(1.0, 0.0, 0.0, 1.0));

    // Begins and ends at 0, so no ring is painted until fadeInCorona gives the animation somewhere
    // to go.
    coronaAnimation = CoronaAnimation::create(0.0, 0.0, 0, 0);
    configureFade(*coronaAnimation);
    coronaAnimation->setComponent(component);
}

GwlNodeUI::FadeSettings GwlNodeUI::fadeSettings() {
    const auto& defaults = tarsel::glint::components::ui::UIManager::getInstance();
    // The locals carry the defaults into the calls, because getProperty leaves a variable as it
    // was when the key is absent or holds another type.
    long duration = drawnNode::defaultFadeDuration;
    long refreshRate = drawnNode::defaultRefreshRate;
    std::string tween = "lin";
    defaults.getProperty("GwlNodeCorona.fadeAnimation.duration", duration);
    defaults.getProperty("GwlNodeCorona.fadeAnimation.refreshRate", refreshRate);
    defaults.getProperty("GwlNodeCorona.fadeAnimation.tweenType", tween);
    return {drawnNode::clampedMilliseconds(duration, 0), drawnNode::clampedMilliseconds(refreshRate, 1), tween};
}

void GwlNodeUI::installListeners(std::shared_ptr<AComponent> component) {
    const std::shared_ptr<GwlComponentUI> me = getPtr();
    // Without its self pointer the delegate could not be tracked by the connection, so no listener
    // is attached.
    if (!component || !me) return;
    // Drops the connection of an earlier installation; otherwise each event would be handled
    // twice.
    mouseConnection.disconnect();
    // Tracked by the delegate: the handler ends with it and keeps it alive while it runs.
    mouseConnection = connectMouseListener(*component, *this, std::weak_ptr<GwlComponentUI>(me));
}

// Changes the context's fill rule and clip and leaves them changed, so the caller has to wrap it
// in save and restore, as paintCorona does.
void GwlNodeUI::clipRing(std::shared_ptr<IDrawContext> context, const Point2D& centre, double innerRadius,
                         double outerRadius) {
    context->setFillRule(tarsel::glint::FILL_RULE_EVEN_ODD);
    // One sub-path: the segment that joins the two circles encloses nothing under even-odd.
    context->arc(centre, outerRadius, 0.0, drawnNode::fullCircle);
    // Under even-odd a point is inside when it lies within an odd number of circles. With radii 25
    // and 35, distance 30 is within one and kept, while distance 10 is within both and cut out.
    context->arc(centre, innerRadius, 0.0, drawnNode::fullCircle);
    context->clip();
}

void GwlNodeUI::paintCorona(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    // A copy, so setting the alpha of this moment of the fade does not alter the shared colour.
    ColorRGBA colour = getCoronaColor();
    colour.alpha() = getCoronaAlpha();
    const Point2D centre = drawnNode::localCenter(component);
    const double inner = coreRadius(component);
    const double outer = coronaRadius(component);
    context->save();
    clipRing(context, centre, inner, outer);
    // Fills the whole disc; the clip lets just the ring through, so the core is not tinted.
    context->arc(centre, outer, 0.0, drawnNode::fullCircle);
    context->setFillColor(colour);
    context->fill();
    context->restore();
}

// The result becomes dragMode: 2 wires the node, 1 moves it, 0 does nothing. The core must be
// tested first, because isInCorona accepts the core's points as well.
int GwlNodeUI::hitTest(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return 0;
    if (isInCore(source, event.getLocation())) return 2;
    if (isInCorona(source, event.getLocation())) return 1;
    return 0;
}

void GwlNodeUI::dragNode(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    // Measured in the content pane because the node's own coordinates move with it during the
    // drag. A pointer going from x 200 to 206 takes a node at 50 to 56.
    const Point2D p = toContentPane(event, view);
    const Point2D& at = source->getLocation();
    source->setLocation(at.x() + (p.x() - lastPoint.x()), at.y() + (p.y() - lastPoint.y()));
    // The next step is measured from here; without this the distance already covered would be
    // added again.
    lastPoint = p;
}

void GwlNodeUI::startConnector(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source || !connector) return;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    // The connector joins the view once and stays there, hidden between drags.
    if (connector->getParent() != view->getContentPane()) view->addComponent(connector, 1.0f, false);
    const Point2D centre = drawnNode::localCenter(source);
    const Point2D& at = source->getLocation();
    const auto line = connector->getElement();
    // Both ends start on the node's centre, expressed in its parent's coordinates, so the line has
    // no length until the first drag moves its far end.
    line->x1 = line->x2 = drawnNode::pixels(at.x() + centre.x());
    line->y1 = line->y2 = drawnNode::pixels(at.y() + centre.y());
    connector->setVisible(true);
}

void GwlNodeUI::dragConnector(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    const ConnectionTarget r = findConnectionTarget(event);
    // Shown before the test for a connector, so the message appears even when there is no line to
    // draw.
    showConnectionStatus(view, r);
    if (!connector) return;
    const auto line = connector->getElement();
    line->x2 = drawnNode::pixels(r.point.x());
    line->y2 = drawnNode::pixels(r.point.y());
    // The line's end has just moved, so the bounds are brought up to date before the redraw is
    // requested.
    connector->updateBounds();
    connector->redraw();
}

void GwlNodeUI::releaseConnector(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return;
    // Message and line are cleared before the target is looked up, so they are gone even when the
    // release hits no node or the connection throws.
    view->setStatusMessage("", "default");
    if (connector) connector->setVisible(false);
    const ConnectionTarget r = findConnectionTarget(event);
    if (!r.source || !r.target) return;
    // Whether the pair may be joined is the controller's to decide; it reports nothing here.
    controlOf(view)->connect(view, r.source, r.target);
    view->redraw();
}

// Draws nothing itself; returning true lets paint go on to the corona.
bool GwlNodeUI::paintNode(std::shared_ptr<IDrawContext> /*context*/, std::shared_ptr<AComponent> /*component*/) {
    return true;
}

double GwlNodeUI::coreRadius(std::shared_ptr<AComponent> /*component*/) { return drawnNode::coreRadiusOfNodes; }

// Built on coreRadius, so overriding that one method moves the ring, the component's size and both
// hit circles together.
double GwlNodeUI::coronaRadius(std::shared_ptr<AComponent> component) {
    return coreRadius(std::move(component)) + drawnNode::coronaWidth;
}

bool GwlNodeUI::isInCore(std::shared_ptr<AComponent> component, const Point2D& p) {
    if (!component) return false;
    const Point2D c = drawnNode::localCenter(component);
    const double r = coreRadius(component);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    // Comparing squares saves the root, and the edge counts as inside: with radius 25, an offset
    // of 15 and 20 gives 225 + 400 = 625, which is still a hit.
    return dx * dx + dy * dy <= r * r;
}

// Tests the full disc out to the outer radius, not the ring alone.
bool GwlNodeUI::isInCorona(std::shared_ptr<AComponent> component, const Point2D& p) {
    if (!component) return false;
    const Point2D c = drawnNode::localCenter(component);
    const double r = coronaRadius(component);
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return dx * dx + dy * dy <= r * r;
}

void GwlNodeUI::fadeInCorona() {
    if (coronaShown) return;
    // Set at once rather than at the end of the fade, so contains uses the larger circle from the
    // first moment, also when there is no animation.
    coronaShown = true;
    if (!coronaAnimation) return;
    // Starts from the current value so that a pointer returning during a fade-out causes no jump.
    // Begin plus change must equal end: from 0.2 the change is the shown alpha less 0.2.
    const double from = coronaAnimation->getValue();
    coronaAnimation->setBegin(from);
    coronaAnimation->setEnd(CORONA_SHOWN_ALPHA);
    coronaAnimation->setChange(CORONA_SHOWN_ALPHA - from);
    coronaAnimation->start();
}

void GwlNodeUI::fadeOutCorona() {
    if (!coronaShown) return;
    coronaShown = false;
    if (!coronaAnimation) return;
    const double from = coronaAnimation->getValue();
    coronaAnimation->setBegin(from);
    coronaAnimation->setEnd(0.0);
    // The way down to 0 from wherever the fade stands; from 0.3 the change is -0.3.
    coronaAnimation->setChange(-from);
    coronaAnimation->start();
}

void GwlNodeUI::onMouseEvent(void* /*source*/, const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return;  // outside a circuit there is nothing to connect to and no controller
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_CLICKED: controlOf(view)->handleMouseEvent(event); break;
        case MouseEvent::GLINT_MOUSE_DRAGGED:
            // With mode 0, after a press that hit neither circle or was not the left button, a
            // drag does nothing.
            if (dragMode == 1) {
                dragNode(event);
            } else if (dragMode == 2) {
                dragConnector(event);
            }
            break;
        case MouseEvent::GLINT_MOUSE_ENTERED: fadeInCorona(); break;
        case MouseEvent::GLINT_MOUSE_EXITED: fadeOutCorona(); break;
        case MouseEvent::GLINT_MOUSE_PRESSED:
            // Recorded for any button and before the mode is chosen; dragNode measures its first
            // step from it.
            lastPoint = toContentPane(event, view);
            if (event.getButtons() == MouseEvent::BUTTON_LEFT) {
                dragMode = hitTest(event);
                if (dragMode == 2) startConnector(event);
            }
            break;
        case MouseEvent::GLINT_MOUSE_RELEASED: {
            // Every release ends the drag, also one whose connection throws.
            struct EndDrag {
                int& mode;
                ~EndDrag() { mode = 0; }
            } endDrag{dragMode};
            // The mode is still 2 here, since endDrag resets it when the block is left.
            if (dragMode == 2) releaseConnector(event);
            break;
        }
        default: break;
    }
}

void GwlNodeUI::showConnectionStatus(const std::shared_ptr<GwlCircuidView>& view, const ConnectionTarget& r) {
    std::string text;
    std::string kind = "default";
    // Affects the message alone: over an unsuitable node it reads "unable connecting to..." with
    // the node's name, shown as a warning. Over empty space there is no target and the plain text
    // appears.
    if (r.target && !canConnect(r.source, r.target)) {
        text += "unable ";
        kind = "warning";
    }
    text += "connecting to...";
    if (r.target) text += static_cast<AComponent&>(*r.target).getName();
    view->setStatusMessage(text, kind);
}

// Fields that cannot be found stay empty, so callers test source and target before using them. The
// point is in content pane coordinates, which is why dragConnector can use it as the line's end.
GwlNodeUI::ConnectionTarget GwlNodeUI::findConnectionTarget(const MouseEvent& event) {
    ConnectionTarget r;
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return r;
    const std::shared_ptr<GwlCircuidView> view = source->getFirstContainer<GwlCircuidView>();
    if (!view) return r;
    r.source = std::dynamic_pointer_cast<GwlNode>(source);
    r.point = toContentPane(event, view);
    // The search is confined to the nodes' range of z values. Anything found there that is no
    // GwlNode becomes null through the cast, just like empty space.
    r.target = std::dynamic_pointer_cast<GwlNode>(view->getComponentAt(r.point, NODE_Z_LOW, NODE_Z_HIGH));
    return r;
}

GwlNodeUI::ColorRGBA GwlNodeUI::getCoronaColor() {
    // Painting reads it on the GUI thread, delegates are installed on script threads too.
    static std::mutex lock;
    // One cache shared by all nodes, hence the lock. Without a stored colour the ring is black,
    // and paintCorona replaces the alpha in either case.
    static tarsel::glint::components::ui::CachedUIProperty<ColorRGBA> colour("GwlNodeCorona.color");
    std::lock_guard<std::mutex> guard(lock);
    return colour.get(ColorRGBA(0.0, 0.0, 0.0, 1.0));
}

// The relation is symmetric, so a wire may be drawn from either end: output to input and input to
// output are both accepted, input to exit is refused both ways. Pins join pins and knobs join
// knobs; a null or a processor on either side gives false.
bool GwlNodeUI::canConnect(const std::shared_ptr<GwlNode>& first, const std::shared_ptr<GwlNode>& second) {
    using Kind = drawnNode::NodeKind;
    if (!first || !second) return false;
    const Kind b = drawnNode::kindOf(second);
    switch (drawnNode::kindOf(first)) {
        case Kind::Input: return b == Kind::Output || b == Kind::Entry;
        case Kind::Output: return b == Kind::Input || b == Kind::Exit;
        case Kind::Entry: return b == Kind::Input || b == Kind::Exit;
        case Kind::Exit: return b == Kind::Output || b == Kind::Entry;
        case Kind::Knob: return b == Kind::Knob;
        case Kind::Other: return false;
    }
    return false;
}

// Before installPopup has made the animation the corona counts as fully transparent.
double GwlNodeUI::getCoronaAlpha() const { return coronaAnimation ? coronaAnimation->getValue() : 0.0; }

// Goes through the event's location on the root, so the result does not depend on which component
// received the event. The viewport's view is preferred, then the content pane; with neither, the
// result is the origin.
GwlNodeUI::Point2D GwlNodeUI::toContentPane(const MouseEvent& event, const std::shared_ptr<GwlCircuidView>& view) {
    std::shared_ptr<AComponent> pane;
    if (const auto viewport = view->getViewport()) pane = viewport->getView();
    if (!pane) pane = view->getContentPane();
    if (!pane) return {0.0, 0.0};
    return pane->pointFromScreen(event.getLocationOnRoot());
}

}  // namespace gwl::gui::components::ui
