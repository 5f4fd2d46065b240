/*
 * Keeps the selected menu path and turns each change of it into join and leave calls on the
 * elements, followed by one change event. Mouse events are converted to screen coordinates,
 * matched against the sub-elements of the path's elements, and passed on in the hit component's
 * coordinates. Delivery itself does not alter the path: the element gets the proposed path and
 * this manager, and may set it.
 */
#include "tarsel/glint/components/MenuSelectionManager.h"

#include <loki/Singleton.h>

#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {

// The creation policy handed to Loki's SingletonHolder; the manager befriends it because its
// constructor is private.
template <class T>
struct MenuSelectionManagerCreator {
    static T* Create() { return new T(); }
    static void Destroy(T* manager) { delete manager; }
};

MenuSelectionManager& MenuSelectionManager::getInstance() {
    return Loki::SingletonHolder<MenuSelectionManager, MenuSelectionManagerCreator, Loki::DefaultLifetime>::Instance();
}

void MenuSelectionManager::setSelectedPath(const IMenuElement::Path& path) {
    std::size_t common = 0;
    while (common < selection.size() && common < path.size() && selection[common] == path[common]) ++common;
    // Going from {A, B, C} to {A, D}, one element is common: C leaves, then B, and D joins below.
    // Each is popped before it is told, so it no longer finds itself in the path, and the local
    // pointer keeps it alive during the call.
    while (selection.size() > common) {
        std::shared_ptr<IMenuElement> leaving = selection.back();
        selection.pop_back();
        leaving->selectionChanged(false);
    }
    for (std::size_t i = common; i < path.size(); ++i) {
        // Skipping empty entries keeps the stored path free of them, which findHit and
        // processMouseEvent rely on when they dereference its elements.
        if (!path[i]) continue;
        selection.push_back(path[i]);
        path[i]->selectionChanged(true);
    }
    ChangeSender::notifyListeners(this, tarsel::com::events::ChangedEvent<MenuSelectionManager>{this});
}

void MenuSelectionManager::clearSelectedPath() {
    if (!selection.empty()) setSelectedPath({});
}

MenuSelectionManager::Hit MenuSelectionManager::findHit(const IMenuElement::Path& path,
                                                        const Point2D& screenPoint) const {
    // Runs from the deepest element outwards, so an open submenu wins over the popups it overlaps.
    // The path's elements are not tested themselves, only their sub-elements.
    for (std::size_t i = path.size(); i-- > 0;) {
        IMenuElement::Path subElements;
        path[i]->getSubElements(subElements);
        for (const std::shared_ptr<IMenuElement>& sub : subElements) {
            if (!sub) continue;
            std::shared_ptr<AComponent> component = sub->getComponent();
            if (!component || !component->isShowing()) continue;
            const Point2D q = component->pointFromScreen(screenPoint);
            // The right and bottom edges are excluded, so a point on the border of two adjoining
            // entries hits just one: in a width of 100, x = 100 is outside.
            if (q.x() >= 0 && q.x() < component->getWidth() && q.y() >= 0 && q.y() < component->getHeight())
                return Hit{i, sub, q};
        }
    }
    return Hit{};
}

void MenuSelectionManager::processMouseEvent(const events::MouseEvent& event) {
    Point2D p = event.getLocation();
    const std::shared_ptr<AComponent> source = event.getSource();
    if (source && !source->isShowing()) return;
    const int type = event.getType();
    if ((type == events::MouseEvent::GLINT_MOUSE_ENTERED || type == events::MouseEvent::GLINT_MOUSE_EXITED) &&
        event.getButtons() > 0)
        return;  // crossing menu boundaries with a button held is not a move between entries
    // Without a source the location is taken to be in screen coordinates already.
    if (source) p = source->pointToScreen(p);

    // A copy, because the elements called below may set a new path while the hit's index still
    // refers to this one.
    const IMenuElement::Path path = selection;
    const Hit hit = findHit(path, p);
    if (!hit.element) return;
    // Keeps the path up to the element that owns the hit and drops what lies deeper: with {P, M,
    // S} and a hit on entry E of P, the index is 0 and the target {P, E}.
    IMenuElement::Path target(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(hit.index) + 1);
    target.push_back(hit.element);
    const std::shared_ptr<AComponent> hitComponent = hit.element->getComponent();
    const int buttons = event.getButtons();
    // The path may have changed meanwhile: each delivery reads it as it is then.
    if (!selection.empty() && selection.back() != hit.element &&
        (selection.size() < 2 || selection[selection.size() - 2] != hit.element)) {
        // Not reached when the hit is the last element or the one before it. With {P, M, S} and
        // the pointer back on M, whose popup S is open, M therefore gets no second entered event.
        const std::shared_ptr<IMenuElement> last = selection.back();
        last->processMouseEvent(
            events::MouseEvent(last->getComponent(), hit.location, buttons, events::MouseEvent::GLINT_MOUSE_EXITED),
            target, *this);
        hit.element->processMouseEvent(
            events::MouseEvent(hitComponent, hit.location, buttons, events::MouseEvent::GLINT_MOUSE_ENTERED), target,
            *this);
    }
    hit.element->processMouseEvent(events::MouseEvent(hitComponent, hit.location, buttons, type), target, *this);
}

std::shared_ptr<AComponent> MenuSelectionManager::findMenuComponentAt(const std::shared_ptr<AComponent>& source,
                                                                      const Point2D& point) {
    const Point2D screenPoint = source ? source->pointToScreen(point) : point;
    const Hit hit = findHit(selection, screenPoint);
    return hit.element ? hit.element->getComponent() : nullptr;
}

namespace {

// Searches depth first through the sub-elements; an empty element matches nothing.
bool isComponentOf(const std::shared_ptr<IMenuElement>& element, const std::shared_ptr<AComponent>& component) {
    if (!element) return false;
    if (element->getComponent() == component) return true;
    IMenuElement::Path subElements;
    element->getSubElements(subElements);
    for (const std::shared_ptr<IMenuElement>& sub : subElements)
        if (isComponentOf(sub, component)) return true;
    return false;
}

}  // namespace

bool MenuSelectionManager::isPartOfSelectedMenu(const std::shared_ptr<AComponent>& component) {
    if (selection.empty()) return false;
    // Starting at the outermost element covers entries that are in an open popup but not in the
    // path.
    return isComponentOf(selection.front(), component);
}

std::string MenuSelectionManager::pathToString(const IMenuElement::Path& path) {
    if (path.empty()) return "{}";
    std::string text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += ">>";
        // An empty entry still gets its separators: {A, empty, B} reads "A>>>>B".
        text += path[i] ? path[i]->toString() : std::string();
    }
    return text;
}

}  // namespace tarsel::glint::components
