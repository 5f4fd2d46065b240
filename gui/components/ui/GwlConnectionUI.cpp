#include "gui/components/ui/GwlConnectionUI.h"

#include <cmath>
#include <cstdint>
#include <list>
#include <string>
#include <type_traits>
#include <utility>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlNode.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/glint/Dash.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components::ui {

using tarsel::glint::Coordinate;
using tarsel::glint::Dash;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Menu;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::ui::UIManager;

// Named: the folder's files build as one unit.
namespace connectionUiDetail {

/// The radius of the end's core where the end is a node (0 when it has none); 0 for other ends.
double coreRadiusOf(const std::shared_ptr<GwlComponent>& end) {
    auto node = std::dynamic_pointer_cast<GwlNode>(end);
    return node ? node->getCoreRadius() : 0.0;
}

/// A menu item whose action runs guarded, for as long as the connection lives.
std::shared_ptr<MenuItem> guardedItem(const std::string& text, const std::shared_ptr<GwlCircuidView>& view,
                                      const std::shared_ptr<AComponent>& component, ViewAction action) {
    std::shared_ptr<MenuItem> item = MenuItem::create();
    item->setText(text);
    GuardedAction guarded = controlOf(view)->createGuardedAction(
        view, std::dynamic_pointer_cast<GwlComponent>(component), std::move(action));
    if (guarded && component)
        item->actionEvents().addTrackedEventListener(std::move(guarded), std::weak_ptr<AComponent>(component));
    return item;
}

void listOperators(Menu& submenu, const std::shared_ptr<GwlCircuidView>& view,
                   const std::shared_ptr<AComponent>& component) {
    submenu.removeAll();
    IGwlControl::OperatorEntries entries;
    if (view) {
        try {
            controlOf(view)->getConnectionOperators(view, std::dynamic_pointer_cast<GwlComponent>(component), entries);
        } catch (...) {
            // A connection of no instance (being removed, or never bound) has no chain to list.
            entries.clear();
        }
    }
    for (const auto& [position, name] : entries) {
        const std::uint64_t at = position;
        const ViewAction remove = [at](std::shared_ptr<GwlCircuidView> target, std::shared_ptr<GwlComponent> from) {
            controlOf(target)->removeOperatorAt(target, from, at);
        };
        submenu.add(guardedItem(name, view, component, remove));
    }
    submenu.setEnabled(!entries.empty());
}

}  // namespace connectionUiDetail

template <class T>
std::shared_ptr<GwlConnectionUI<T>> GwlConnectionUI<T>::create() {
    auto made = std::make_shared<GwlConnectionUI<T>>();
    made->setSelf(made);
    return made;
}

template <class T>
bool GwlConnectionUI<T>::getEndPoints(const std::shared_ptr<GwlConnection>& connection, EndPoints& points) {
    if (!connection) return false;
    const std::shared_ptr<GwlComponent> source = connection->getSource();
    const std::shared_ptr<GwlComponent> target = connection->getTarget();
    if (!source || !target) return false;
    const Point2D s = source->getLocalCenter(), t = target->getLocalCenter();
    points.ax = source->getX() + s.x();
    points.ay = source->getY() + s.y();
    points.bx = target->getX() + t.x();
    points.by = target->getY() + t.y();
    return true;
}

template <class T>
double GwlConnectionUI<T>::hitDistance() {
    return getCachedDefault(Coordinate, "GwlConnection.hitDistance", Coordinate(DEFAULT_HIT_DISTANCE));
}

template <class T>
bool GwlConnectionUI<T>::contains(std::shared_ptr<AComponent> component, const Point2D& p) {
    if (!component) return false;
    const Rectangle r = component->getBounds();
    const double px = r.x + p.x(), py = r.y + p.y();
    // Four comparisons before any distance: most points of a redraw lie outside.
    if (!(r.x < px && r.y < py && r.x + r.width > px && r.y + r.height > py)) return false;
    EndPoints e;
    if (!getEndPoints(std::dynamic_pointer_cast<GwlConnection>(component), e)) return false;
    const double vx = e.bx - e.ax, vy = e.by - e.ay;
    const double length = std::sqrt(vx * vx + vy * vy);
    if (!(length >= 0.0001)) return false;
    const double ux = vx / length, uy = vy / length;
    // The distance is to the infinite line: only the bounds limit the test near the ends.
    const double t = (py - e.ay) * uy + (px - e.ax) * ux;
    const double dx = px - (e.ax + ux * t), dy = py - (e.ay + uy * t);
    return hitDistance() > std::sqrt(dx * dx + dy * dy);
}

template <class T>
void GwlConnectionUI<T>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    const auto connection = std::dynamic_pointer_cast<GwlConnection>(component);
    EndPoints e;
    if (!context || !getEndPoints(connection, e)) return;
    // Exact: a NaN centre counts as unequal and is left to the context.
    if (e.ax == e.bx && e.ay == e.by) return;
    // All the line depends on besides the styles (whose change forgets the image): where the ends
    // lie on the connection, their cores and the hover.
    const double ox = connection->getX(), oy = connection->getY();
    tarsel::glint::KeptDrawing::Look look;
    look.numbers = {e.ax - ox,
                    e.ay - oy,
                    e.bx - ox,
                    e.by - oy,
                    connectionUiDetail::coreRadiusOf(connection->getSource()),
                    connectionUiDetail::coreRadiusOf(connection->getTarget()),
                    hovered ? 1.0 : 0.0};
    kept.paint(context, connection->getWidth(), connection->getHeight(), std::move(look),
               [&](const std::shared_ptr<IDrawContext>& on) { paintLine(on, connection, e); });
}

template <class T>
void GwlConnectionUI<T>::paintLine(const std::shared_ptr<IDrawContext>& context,
                                   const std::shared_ptr<GwlConnection>& connection, EndPoints e) {
    currentStyle().intoContext(context);
    if (!trimEnds(connection, context, e)) return;
    const double ox = connection->getX(), oy = connection->getY();
    e.ax -= ox;
    e.ay -= oy;
    e.bx -= ox;
    e.by -= oy;
    if (!trimToClip(context, e)) return;
    context->moveTo(Point2D(e.ax, e.ay));
    context->lineTo(Point2D(e.bx, e.by));
    context->stroke();
}

template <class T>
bool GwlConnectionUI<T>::trimToClip(const std::shared_ptr<IDrawContext>& context, EndPoints& e) {
    // Cairo dashes the whole path before it clips: a dashed line that runs far out of the view costs
    // every dash of its length. So only the part inside the clip is stroked, grown by more than any
    // cap or line end reaches; what lies beyond never shows.
    const Rectangle clip = context->clipExtents();
    const double width = context->getStrokeWidth();
    if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.width) || !std::isfinite(clip.height) ||
        !std::isfinite(width))
        return true;  // an unbounded clip: nothing to cut
    const double margin = std::fabs(width) + 1.0;
    const double left = clip.x - margin, top = clip.y - margin;
    const double right = clip.x + clip.width + margin, bottom = clip.y + clip.height + margin;
    const double dx = e.bx - e.ax, dy = e.by - e.ay;
    // The part of the segment inside the rectangle, as the range [from, to] of its parameter.
    double from = 0.0, to = 1.0;
    const auto within = [&from, &to](double p, double q) {  // keeps the t with p·t <= q
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > to) return false;
            if (r > from) from = r;
        } else {
            if (r < from) return false;
            if (r < to) to = r;
        }
        return true;
    };
    if (!within(-dx, e.ax - left) || !within(dx, right - e.ax) || !within(-dy, e.ay - top) ||
        !within(dy, bottom - e.ay))
        return false;  // wholly outside: nothing shows
    if (from > 0.0) {
        // A later start moves the dashes along with it unless the dash is shifted back by as much.
        // Only the style's own dash is known here; under any other the line keeps its start.
        const std::shared_ptr<Dash> dash = currentStyle().getDash();
        if (dash) {
            auto shifted = std::make_shared<Dash>(*dash);
            shifted->offset += from * std::sqrt(dx * dx + dy * dy);
            context->setDash(shifted);
        } else {
            from = 0.0;
        }
    }
    const double ax = e.ax, ay = e.ay;
    e.ax = ax + dx * from;
    e.ay = ay + dy * from;
    e.bx = ax + dx * to;
    e.by = ay + dy * to;
    return true;
}

template <class T>
bool GwlConnectionUI<T>::trimEnds(const std::shared_ptr<GwlConnection>& connection,
                                  const std::shared_ptr<IDrawContext>& context, EndPoints& e) {
    const double sourceRadius = connectionUiDetail::coreRadiusOf(connection->getSource());
    const double targetRadius = connectionUiDetail::coreRadiusOf(connection->getTarget());
    // Where a core cuts the line, the line starts at its rim; a round or square cap reaches half
    // the width beyond the line's end, so such a line starts that much later. The stroke then
    // touches the rim and never enters the core, without a clip: a clip of a disc costs cairo a
    // mask over the connection's whole area, on every connection at every repaint.
    const double cap = context->getLineCap() == IDrawContext::LINE_CAP_BUTT ? 0.0 : context->getStrokeWidth() * 0.5;
    const double sourceCut = sourceRadius > 0 ? sourceRadius + cap : 0.0;
    const double targetCut = targetRadius > 0 ? targetRadius + cap : 0.0;
    if (sourceCut == 0.0 && targetCut == 0.0) return true;
    const double vx = e.bx - e.ax, vy = e.by - e.ay;
    const double length = std::sqrt(vx * vx + vy * vy);
    // The cores cover the whole line (or a centre is not a number): nothing shows.
    if (!(length > sourceCut + targetCut)) return false;
    const double ux = vx / length, uy = vy / length;
    e.ax += ux * sourceCut;
    e.ay += uy * sourceCut;
    e.bx -= ux * targetCut;
    e.by -= uy * targetCut;
    return true;
}

template <class T>
void GwlConnectionUI<T>::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                      std::shared_ptr<AComponent> component) {
    GwlComponentUI::addMenuItems(menu, view, component);
    addTypeMenuItems(menu, view, component);
}

template <class T>
void GwlConnectionUI<T>::addTypeMenuItems(const std::shared_ptr<PopupMenu>& menu,
                                          const std::shared_ptr<GwlCircuidView>& view,
                                          const std::shared_ptr<AComponent>& component) {
    if constexpr (std::is_same_v<T, connectionTypes::Parameter>) {
        if (!menu) return;
        const ViewAction details = [](std::shared_ptr<GwlCircuidView> target, std::shared_ptr<GwlComponent> shown) {
            controlOf(target)->showConnectionDetails(target, shown);
        };
        menu->add(connectionUiDetail::guardedItem(SHOW_DETAILS_TEXT, view, component, details));

        // The submenu joins the menu first and is filled afterwards; it lists the operators known
        // now, and every choice asks the controller in place when it is made.
        std::shared_ptr<Menu> operators = Menu::create();
        operators->setText(ADD_OPERATOR_TEXT);
        menu->add(operators);
        std::list<std::string> names;
        controlOf(view)->getOperatorNames(view, names);
        for (const std::string& name : names) {
            const ViewAction add = [name](std::shared_ptr<GwlCircuidView> target, std::shared_ptr<GwlComponent> to) {
                controlOf(target)->addOperator(target, to, name);
            };
            operators->add(connectionUiDetail::guardedItem(name, view, component, add));
        }

        // The chain changes while the menu lives: the submenu is listed again each time the
        // connection's menu is asked for, and each entry removes its operator by position.
        std::shared_ptr<Menu> removers = Menu::create();
        removers->setText(REMOVE_OPERATOR_TEXT);
        menu->add(removers);
        connectionUiDetail::listOperators(*removers, view, component);
        if (!view) return;
        const std::weak_ptr<Menu> listed = removers;
        const std::weak_ptr<AComponent> connection = component;
        const std::weak_ptr<GwlCircuidView> shownIn = view;
        view->viewEvents().addTrackedEventListener(
            [listed, connection, shownIn](void* /*sender*/, const GwlCircuidViewEvent& event) {
                if (event.kind != GwlCircuidViewEvent::PopupRequested) return;
                const std::shared_ptr<AComponent> living = connection.lock();
                if (!living || event.component != living) return;
                const std::shared_ptr<Menu> submenu = listed.lock();
                const std::shared_ptr<GwlCircuidView> target = shownIn.lock();
                if (submenu && target) connectionUiDetail::listOperators(*submenu, target, living);
            },
            listed);
    }
}

template <class T>
void GwlConnectionUI<T>::installPopup(std::shared_ptr<AComponent> component) {
    GwlComponentUI::installPopup(std::move(component));
    loadStyles();
}

template <class T>
void GwlConnectionUI<T>::loadStyles() {
    UIManager& defaults = UIManager::getInstance();
    defaults.getProperty(ConnectionLook<T>::styleKey, style);
    defaults.getProperty(ConnectionLook<T>::hoverStyleKey, hoverStyle);
    kept.clear();  // drawn in the new styles
}

template <class T>
void GwlConnectionUI<T>::installListeners(std::shared_ptr<AComponent> component) {
    if constexpr (ConnectionLook<T>::followsPointer) {
        const std::shared_ptr<GwlComponentUI> me = getPtr();
        if (!component || !me) return;
        const std::weak_ptr<GwlComponentUI> owner = me;
        mouseConnection = component->mouseEvents().addTrackedEventListener(
            [this](void* sender, const MouseEvent& event) { onMouseEvent(sender, event); }, owner);
    } else {
        (void)component;
    }
}

template <class T>
void GwlConnectionUI<T>::onMouseEvent(void* /*sender*/, const MouseEvent& event) {
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_CLICKED: {
            const std::shared_ptr<AComponent> source = event.getSource();
            std::shared_ptr<GwlCircuidView> view = source ? source->getFirstContainer<GwlCircuidView>() : nullptr;
            // Without a view the controller still gets the event and does its own lookup.
            controlOf(view)->handleMouseEvent(event);
            break;
        }
        case MouseEvent::GLINT_MOUSE_ENTERED: setHovered(event, true); break;
        case MouseEvent::GLINT_MOUSE_EXITED: setHovered(event, false); break;
        default: break;
    }
}

template <class T>
void GwlConnectionUI<T>::setHovered(const MouseEvent& event, bool on) {
    hovered = on;
    const std::shared_ptr<AComponent> source = event.getSource();
    if (!source) return;
    // The connection's own area: its bounds hold the widest stroke of either style.
    if (const std::shared_ptr<AComponent> parent = source->getParentComponent()) parent->redraw(source->getBounds());
}

template <class T>
void GwlConnectionUI<T>::adjustBounds(Rectangle& bounds, std::shared_ptr<AComponent> /*component*/) {
    const double width = currentStyle().getStrokeWidth();
    // A style without a width (unset, negative or not finite) widens by nothing.
    if (!std::isfinite(width) || width <= 0.0) return;
    bounds.x -= width;
    bounds.y -= width;
    bounds.width += 2 * width;
    bounds.height += 2 * width;
}

template class GwlConnectionUI<connectionTypes::IO>;
template class GwlConnectionUI<connectionTypes::ProcessorInput>;
template class GwlConnectionUI<connectionTypes::ProcessorOutput>;
template class GwlConnectionUI<connectionTypes::ProcessorParameter>;
template class GwlConnectionUI<connectionTypes::Parameter>;
template class GwlConnectionUI<connectionTypes::ParameterOP>;

}  // namespace gwl::gui::components::ui
