/*
 * Keeps weak references to the selected components and fits the selection's own rectangle around
 * them. setSelection replaces the members, while addToSelection adds one and lets the formatter
 * place it; updateBounds then renews the listeners on the members and recomputes the rectangle. A
 * member's change of size or visibility triggers that computation again, except while
 * moveMembersBy shifts the whole group. GwlHover reuses all this and differs in its hit test.
 */
#include "gui/components/GwlSelection.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "gui/components/Formatters.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;

namespace {

bool isUnsetPoint(const tarsel::glint::Point2D& p) {
    // Both coordinates have to be positive infinity; a point with one finite coordinate counts as
    // a real location.
    return std::isinf(p.x()) && p.x() > 0 && std::isinf(p.y()) && p.y() > 0;
}

bool isUnsetRectangle(const Rectangle& r) {
    const auto unset = [](double v) { return std::isinf(v) && v > 0; };
    // The edges are tested rather than the width and height: positive infinity plus a finite width
    // is still positive infinity.
    return unset(r.x) && unset(r.x + r.width) && unset(r.y) && unset(r.y + r.height);
}

}  // namespace

GwlSelection::GwlSelection() {
    setName("GwlSelection");
    setVisible(false);
}

GwlSelection::~GwlSelection() = default;

std::shared_ptr<GwlSelection> GwlSelection::create() { return AComponent::create<GwlSelection>(); }

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlSelection::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlSelection>() : nullptr;
}

void GwlSelection::postConstructor() { formatter = std::make_shared<VerticalFormatter>(); }

void GwlSelection::updateBounds() {
    watchMembers();
    recomputeBounds();
}

void GwlSelection::recomputeBounds() {
    // A member taken out of the circuit (still alive elsewhere) no longer counts.
    const auto parent = getParentComponent();
    // Starting from the unset rectangle lets the bounds shrink, as includeBounds then takes the
    // first member's bounds unchanged. With no member left they stay unset.
    setBounds(Rectangle::unset());
    for (const auto& entry : selected)
        if (ComponentPtr component = entry.lock())
            if (component->getParentComponent() == parent) includeBounds(component);
}

void GwlSelection::watchMembers() {
    std::set<const AComponent*> living;
    const std::weak_ptr<AComponent> me = getPtr();
    for (const auto& entry : selected) {
        const ComponentPtr component = entry.lock();
        // The insert also filters duplicates: a component listed twice in the selection gets one
        // listener.
        if (!component || !living.insert(component.get()).second) continue;
        // A member that died may have left its address to a new one: that one is watched anew.
        const auto known = watched.find(component.get());
        if (known != watched.end() && known->second.first.lock() == component) continue;
        watched[component.get()].first = component;
        // The lambda holds a bare `this`; passing `me` ties the listener to the selection's life.
        watched[component.get()].second = component->propertyEvents().addTrackedEventListener(
            [this](void* /*sender*/, const tarsel::com::events::PropertyChanged& event) {
                // moveMembersBy recomputes once at its end, so events raised during the move need
                // no work here.
                if (moving) return;
                if (event.name == AComponent::SIZE_PROPERTY || event.name == AComponent::VISIBILITY_PROPERTY)
                    recomputeBounds();
            },
            me);
    }
    // Drops the entries of components that died or left the selection. erase returns the next
    // iterator, so the loop header does not advance.
    for (auto it = watched.begin(); it != watched.end();)
        it = living.count(it->first) ? std::next(it) : watched.erase(it);
}

void GwlSelection::moveMembersBy(const Point2D& d) {
    // An infinite or NaN offset would wipe out the members' locations, and no opposite move could
    // bring them back.
    if (!std::isfinite(d.x()) || !std::isfinite(d.y())) return;
    moving = true;
    try {
        for (const auto& entry : selected)
            if (const ComponentPtr component = entry.lock()) {
                const Point2D at = component->getLocation();
                component->setLocation(Point2D(at.x() + d.x(), at.y() + d.y()));
            }
    } catch (...) {
        // Without this reset the listeners would ignore later changes. Members moved before the
        // exception stay moved, so the bounds are taken anew before it is passed on.
        moving = false;
        recomputeBounds();
        throw;
    }
    moving = false;
    recomputeBounds();
}

// Where a visible, active GwlComponent of the same parent covers the point, the answer is false,
// so the hit can go to that component. The selection answers for the gaps between them.
bool GwlSelection::contains(const Point2D& p) {
    if (!AComponent::contains(p)) return false;
    const auto pane = std::dynamic_pointer_cast<tarsel::glint::components::AContainer>(getParentComponent());
    if (!pane) return true;
    // From the selection's coordinates to the parent's, and below on to the child's: with the
    // selection at (100, 50), the point (10, 10) is (110, 60) on the pane, and a child at (105,
    // 55) is asked about (5, 5).
    const Point2D onPane(p.x() + getX(), p.y() + getY());
    for (const auto& reference : pane->getComponents()) {
        const ComponentPtr child = reference.lock();
        if (!child || child.get() == this || !child->isVisible()) continue;
        if (!std::dynamic_pointer_cast<GwlComponent>(child)) continue;
        bool inactive = false;
        tarsel::com::getValue(child->getClientProperty(GwlCircuidView::INACTIVE_PROPERTY), inactive);
        if (inactive) continue;
        if (child->contains(Point2D(onPane.x() - child->getX(), onPane.y() - child->getY()))) return false;
    }
    return true;
}

void GwlSelection::includeBounds(const ComponentPtr& component) {
    if (!component) return;
    const Rectangle current = getBounds();
    const Rectangle& other = component->getBounds();
    if (isUnsetRectangle(current)) {
        setBounds(other);
        return;
    }
    // The union of both rectangles: x 10, y 10, 20 by 20 joined with x 25, y 5, 10 by 10 gives x
    // 10, y 5, 25 by 25.
    const double left = std::min(current.x, other.x), top = std::min(current.y, other.y);
    const double right = std::max(current.x + current.width, other.x + other.width);
    const double bottom = std::max(current.y + current.height, other.y + other.height);
    setBounds(Rectangle(left, top, right - left, bottom - top));
}

void GwlSelection::clearSelection() {
    forgetMembers();
    // A group whose add failed half-way would otherwise swallow every later component.
    if (formatter) formatter->discardGroup();
}

void GwlSelection::forgetMembers() {
    selected.clear();
    watched.clear();
    setVisible(false);
    if (formatter) formatter->reset();
}

void GwlSelection::setSelection(const SelectedList& list) {
    // The next addToSelection starts a new selection instead of extending this one.
    clearOnNextAdd = true;
    clearSelection();
    // clearSelection has just hidden the component; with an empty list it stays hidden.
    if (!list.empty()) setVisible(true);
    selected = list;
    updateBounds();
}

void GwlSelection::addToSelection(ComponentPtr component, const Point2D& location) {
    if (clearOnNextAdd) {
        // The group the formatter was told of is this add's: it keeps its shape (a node's pins
        // around it), only the members of the replaced selection go.
        forgetMembers();
        clearOnNextAdd = false;
    }
    // Tested after the clearing above, so a null component following setSelection still empties
    // the selection.
    if (!component) return;
    if (formatter) {
        // `location` matters for the first member only: it sets the formatter's cursor, and later
        // members are formatted without a new start.
        if (selected.empty()) {
            Point2D start = location;
            if (isUnsetPoint(location)) {
                // Outside a circuit view there is no visible part to start in: the origin.
                start = Point2D(0.0, 0.0);
                if (auto view = getFirstContainer<GwlCircuidView>())
                    if (auto viewport = view->getViewport()) start = viewport->getViewPosition();
            }
            formatter->setCursor(start);
        }
        // Formatting comes before updateBounds, so that the rectangle is computed from the place
        // the component has been given.
        formatter->format(component);
    }
    selected.push_back(component);
    updateBounds();
    setVisible(true);
}

// Hidden at first like its base; the inherited addToSelection, or setSelection with a list that is
// not empty, shows it.
GwlHover::GwlHover() {
    setName("GwlHover");
    setVisible(false);
}

GwlHover::~GwlHover() = default;

std::shared_ptr<GwlHover> GwlHover::create() { return AComponent::create<GwlHover>(); }

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlHover::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlHover>() : nullptr;
}

void GwlHover::postConstructor() { GwlSelection::postConstructor(); }

// NOLINTNEXTLINE(bugprone-parent-virtual-call): the whole area, not the selection's pass-through
bool GwlHover::contains(const Point2D& p) { return AComponent::contains(p); }

}  // namespace gwl::gui::components
