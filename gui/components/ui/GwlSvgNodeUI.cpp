/*
 * Turns mouse events on a skinned circuit node into hover fades, node moves and connections.
 * installPopup prepares the corona, the connector line and the fade; installListeners routes the
 * events of core and corona to onMouseEvent, which picks an action by comparing the event's source
 * with the elements the virtual getters return. A press stores lastPoint for dragNode and may
 * start the line, drags move the node or the line's free end, and a release hands the pair found
 * to the controller. The fade feeds its values back through setCoronaAlpha. Both install steps
 * need a loaded skin image, and self must be set before them.
 */
#include "gui/components/ui/GwlSvgNodeUI.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlNode.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/MouseDispatch.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace gwl::gui::components::ui {

// Named, not anonymous: the folder is compiled as one unit.
namespace skinnedNode {

using tarsel::glint::Rectangle;
using tarsel::glint::svg::units::Unit;

Unit pixels(double value) { return Unit(value, Unit::PIXEL); }

// Strictly inside: a point on the bounds' edge is outside.
bool strictlyInside(const Rectangle& r, const tarsel::glint::Point2D& p) {
    // With x 10 and width 20, x = 10 and x = 30 are outside and 10.5 is inside; a rectangle
    // without width or height contains no point.
    return p.x() > r.x && p.y() > r.y && p.x() < r.x + r.width && p.y() < r.y + r.height;
}

std::shared_ptr<GwlComponent> nodeAbove(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    return component ? component->getFirstContainer<GwlComponent>() : nullptr;
}

std::shared_ptr<GwlCircuidView> viewAbove(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    return component ? component->getFirstContainer<GwlCircuidView>() : nullptr;
}

}  // namespace skinnedNode

GwlSvgNodeUI::~GwlSvgNodeUI() {
    // The animation goes first, before the elements it fades. Its updater holds this delegate
    // weakly, so a late tick finds no target.
    coronaAnimation.reset();
    corona.reset();
    connector.reset();
}

std::shared_ptr<GwlSvgNodeUI::Dummy> GwlSvgNodeUI::getElement(const std::string& selector) {
    const std::shared_ptr<SvgComponent> image = getImageComponent();
    if (!image) throw std::runtime_error("GwlSvgNodeUI: missing image component");
    // A missing element is an error here, never a null result, so callers use the result
    // unchecked. With no component installed the path stays empty and the message begins with ":
    // missing".
    if (std::shared_ptr<Dummy> found = image->getDummyById(selector)) return found;
    std::string path;
    if (const auto installed = getComponent())
        tarsel::com::getValue(installed->getClientProperty(SVG_PATH_PROPERTY), path);
    throw std::runtime_error(path + ": missing " + selector + " element");
}

std::shared_ptr<GwlSvgNodeUI::Dummy> GwlSvgNodeUI::getCoronaElement() { return getElement("#corona"); }

std::shared_ptr<GwlSvgNodeUI::Dummy> GwlSvgNodeUI::getCoreElement() { return getElement("#core"); }

bool GwlSvgNodeUI::contains(std::shared_ptr<AComponent> component, const Point2D& p) {
    // Points that pinTakes claims are refused before core or corona is looked at, so the node does
    // not cover them.
    if (GwlNodeUI::pinTakes(component, p)) return false;
    const std::shared_ptr<Dummy> ring = getElement("#corona");
    if (ring->isVisible()) return skinnedNode::strictlyInside(ring->getBounds(), p);
    return skinnedNode::strictlyInside(getElement("#core")->getBounds(), p);
}

void GwlSvgNodeUI::installPopup(std::shared_ptr<AComponent> installed) {
    GwlSvgComponentUI::installPopup(installed);

    const std::shared_ptr<Dummy> ring = getElement("#corona");
    // The opacity must be read before it is zeroed below, or the fade-in would have 0 as its goal.
    // Only the fill's value is kept: a skin with fill opacity 0.6 later fades both fill and stroke
    // to 0.6.
    Style style = ring->getStyle();
    // A corona whose opacity the skin leaves open is fully opaque, as SVG draws it.
    savedCoronaOpacity = std::isnan(style.getFillOpacity()) ? 1.0 : style.getFillOpacity();
    style.setFillOpacity(0.0);
    style.setStrokeOpacity(0.0);
    ring->setStyle(style);
    ring->setVisible(false);
    corona = ring;

    connector = Connector::create();
    connector->setName("connector");
    const auto line = connector->getElement();
    line->x1 = line->y1 = line->x2 = line->y2 = skinnedNode::pixels(0.0);
    Style connectorStyle;
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("GwlCircuidView.connector", connectorStyle);
    connector->setStyle(connectorStyle);

    // The zeros are only starting values: fadeInCorona and fadeOutCorona set begin, end and change
    // before each start.
    coronaAnimation = CoronaAnimation::create(0.0, 0.0, 0, 0);
    GwlNodeUI::configureFade(*coronaAnimation);
    // If self is not set yet, the target stays empty and each tick returns without touching the
    // corona.
    coronaAnimation->setTarget(std::dynamic_pointer_cast<GwlSvgNodeUI>(self.lock()));
}

void GwlSvgNodeUI::installListeners(std::shared_ptr<AComponent>) {
    const std::shared_ptr<GwlSvgComponentUI> me = self.lock();
    if (!me) return;
    const std::weak_ptr<GwlSvgComponentUI> tracked = me;
    connectMouseListener(*getElement("#core"), *this, tracked);
    connectMouseListener(*getElement("#corona"), *this, tracked);
}

void GwlSvgNodeUI::onMouseEvent(void*, const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    // Compares identity, not ids. Because the getters are virtual, a subclass can move the
    // connector's start: in GwlSvgKnobUI it is "#corona-knob", and a drag from "#core" then does
    // nothing.
    const auto isElement = [&](const std::shared_ptr<Dummy>& element) { return element && element == source; };
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_CLICKED: {
            const auto view = skinnedNode::viewAbove(skinnedNode::nodeAbove(source));
            if (view) controlOf(view)->handleMouseEvent(event);
            break;
        }
        case MouseEvent::GLINT_MOUSE_DRAGGED: {
            const auto node = skinnedNode::nodeAbove(source);
            if (!node) break;
            if (isElement(getCoronaElement())) {
                // dragNode moves the event's source, so the event is retargeted from the skin
                // element to the node first.
                dragNode(event.retargeted(node, event.getLocation()));
            } else if (isElement(getCoreElement())) {
                dragConnector(event.retargeted(node, event.getLocation()));
            }
            break;
        }
        case MouseEvent::GLINT_MOUSE_ENTERED: fadeInCorona(); break;
        // Crossing from core to corona gives an exit and an enter; the second fade picks up at the
        // value the first one reached, so the corona does not jump.
        case MouseEvent::GLINT_MOUSE_EXITED: fadeOutCorona(); break;
        // lastPoint is stored for every button and on either element, since the first drag step
        // measures from it; a point left from an earlier drag would make the node leap.
        case MouseEvent::GLINT_MOUSE_PRESSED: {
            if (const auto view = skinnedNode::viewAbove(skinnedNode::nodeAbove(source)))
                lastPoint = GwlNodeUI::toContentPane(event, view);
            if (event.getButtons() == MouseEvent::BUTTON_LEFT && isElement(getCoreElement())) startConnector(event);
            break;
        }
        case MouseEvent::GLINT_MOUSE_RELEASED:
            if (isElement(getCoreElement())) releaseConnector(event);
            break;
        default: break;
    }
}

void GwlSvgNodeUI::dragNode(const MouseEvent& event) {
    const std::shared_ptr<AComponent> node = event.getSource();
    const auto view = skinnedNode::viewAbove(node);
    if (!view) return;
    const Point2D p = GwlNodeUI::toContentPane(event, view);
    const Point2D& at = node->getLocation();
    // The step is taken in content pane coordinates, which do not shift as the node moves. Node at
    // (100, 50), last point (110, 60), pointer now (115, 58): the node goes to (105, 48).
    node->setLocation(at.x() + (p.x() - lastPoint.x()), at.y() + (p.y() - lastPoint.y()));
    lastPoint = p;
}

void GwlSvgNodeUI::startConnector(const MouseEvent& event) {
    const std::shared_ptr<AComponent> source = event.getSource();
    const auto view = skinnedNode::viewAbove(source);
    const auto node = skinnedNode::nodeAbove(source);
    if (!view || !node || !connector) return;
    // The connector joins the view once and stays there, hidden between drags.
    if (connector->getParent() != view->getContentPane()) view->addComponent(connector, 1.0f, false);
    // The centre is relative to the node, so its location is added: a node at (40, 20) with centre
    // (15, 15) gives (55, 35). Both ends start there, and the line has no length until the first
    // drag step.
    const Point2D centre = node->getLocalCenter();
    const Point2D& at = node->getLocation();
    const auto line = connector->getElement();
    line->x1 = line->x2 = skinnedNode::pixels(at.x() + centre.x());
    line->y1 = line->y2 = skinnedNode::pixels(at.y() + centre.y());
    connector->setVisible(true);
}

void GwlSvgNodeUI::dragConnector(const MouseEvent& event) {
    const auto view = skinnedNode::viewAbove(event.getSource());
    if (!view) return;
    const GwlNodeUI::ConnectionTarget r = GwlNodeUI::findConnectionTarget(event);
    GwlNodeUI::showConnectionStatus(view, r);
    if (!connector) return;
    const auto line = connector->getElement();
    // Only the second end moves; the first stays on the centre set by startConnector. The bounds
    // are updated after the ends change and before the redraw, so that they cover the new line.
    line->x2 = skinnedNode::pixels(r.point.x());
    line->y2 = skinnedNode::pixels(r.point.y());
    connector->updateBounds();
    connector->redraw();
}

void GwlSvgNodeUI::releaseConnector(const MouseEvent& event) {
    const auto node = skinnedNode::nodeAbove(event.getSource());
    const auto view = skinnedNode::viewAbove(node);
    if (!view) return;
    // Status and line are cleared before the target is looked up, so a drop on empty space leaves
    // neither behind.
    view->setStatusMessage("", "default");
    if (connector) connector->setVisible(false);
    // Retargeted to the node, so the lookup gets the same kind of event as during the drag.
    const GwlNodeUI::ConnectionTarget r = GwlNodeUI::findConnectionTarget(event.retargeted(node, event.getLocation()));
    if (!r.source || !r.target) return;
    // Whether the pair may be joined is the controller's to decide; it reports nothing here.
    controlOf(view)->connect(view, r.source, r.target);
    view->redraw();
}

void GwlSvgNodeUI::fadeElement(const std::shared_ptr<Dummy>& element, double alpha) {
    Style style = element->getStyle();
    style.setFillOpacity(alpha);
    style.setStrokeOpacity(alpha);
    element->setStyle(style);
    // Alpha 0.05 hides the element and 0.1 already shows it. setVisible is called only when the
    // state changes, not on every tick.
    const bool shown = alpha >= CORONA_VISIBLE_FROM;
    if (element->isVisible() != shown) element->setVisible(shown);
    if (const auto node = skinnedNode::nodeAbove(element)) node->redraw();
}

void GwlSvgNodeUI::setCoronaAlpha(double alpha) {
    if (const std::shared_ptr<Dummy> ring = corona.lock()) fadeElement(ring, alpha);
}

void GwlSvgNodeUI::fadeInCorona() {
    if (!coronaAnimation) return;
    // Starts from the last value handed on, so an interrupted fade reverses smoothly. With goal
    // 0.8 and current value 0.3, begin is 0.3, end 0.8 and change 0.5; begin plus change must
    // equal end.
    const double from = coronaAnimation->getCurrentValue();
    coronaAnimation->setBegin(from);
    coronaAnimation->setEnd(savedCoronaOpacity);
    coronaAnimation->setChange(savedCoronaOpacity - from);
    coronaAnimation->start();
}

void GwlSvgNodeUI::fadeOutCorona() {
    if (!coronaAnimation) return;
    const double from = coronaAnimation->getCurrentValue();
    coronaAnimation->setBegin(from);
    coronaAnimation->setEnd(0.0);
    // From 0.3 the change is -0.3, which ends at 0.
    coronaAnimation->setChange(-from);
    coronaAnimation->start();
}

// ---- processor nodes ----------------------------------------------------------------------------

std::shared_ptr<GwlSvgProcessorUI> GwlSvgProcessorUI::create() {
    auto made = std::make_shared<GwlSvgProcessorUI>();
    // Must precede installation: the listeners and the fade's target are both taken from self.
    made->setSelf(made);
    return made;
}

void GwlSvgProcessorUI::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                     std::shared_ptr<AComponent> component) {
    // The drawn node's entries: the shipped look reaches them too.
    addProcessorMenuItems(menu, view, component);
}

// Empty on purpose of the wiring rule: onMouseEvent still calls the three connector steps, but
// here they do nothing, so the line is never added to the view and no connection is requested.
void GwlSvgProcessorUI::startConnector(const MouseEvent&) {}

void GwlSvgProcessorUI::dragConnector(const MouseEvent&) {}

void GwlSvgProcessorUI::releaseConnector(const MouseEvent&) {}

}  // namespace gwl::gui::components::ui
