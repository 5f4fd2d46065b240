#include "tarsel/glint/components/RedrawManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/ClientProperties.h"
#include "tarsel/glint/components/TimedUpdater.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

namespace tarsel::glint::components {

namespace {

using tarsel::com::lockTimeouts::thirtySeconds;
using WindowUpdater = TimedUpdater<std::weak_ptr<Window>, RefreshWindow, 33>;

GuiLoop& guiLoop() { return static_cast<Win32WindowToolkit&>(getWindowToolkit()).getGuiLoop(); }

/// The managers of the windows, by window. Windows are held weakly, so a window that is never
/// opened or closed does not stay alive for its manager's sake; expired entries go on the next
/// lookup that makes a manager.
struct Registry {
    std::timed_mutex mutex;
    std::map<std::weak_ptr<Window>, std::shared_ptr<RedrawManager>, std::owner_less<std::weak_ptr<Window>>> managers;
    std::shared_ptr<RedrawClock> clock;  // GUI thread only
};

Registry& registry() {
    static Registry* made = new Registry();  // lives to the end: redraws may come during exit
    return *made;
}

bool isEmpty(const Rectangle& r) { return !(r.width > 0) || !(r.height > 0); }

/// The overlap of a and b; an empty rectangle when they do not overlap.
Rectangle overlap(const Rectangle& a, const Rectangle& b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

/// The smallest rectangle holding both. (Not boost.geometry's expand: through the Rectangle's box
/// traits it moves the origin before it reads the far corner, and a union reaching up or left lost
/// the far edge of the first rectangle.)
Rectangle unite(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

/// The component whose drawing ends the tree's chain of draw contexts: the one below the window.
bool isTopOfTree(const AComponent& component) {
    const std::shared_ptr<AComponent> parent = component.getParentComponent();
    return !parent || std::dynamic_pointer_cast<Window>(parent) != nullptr;
}

/// The rectangle in the coordinates of the tree's top (the window's back buffer).
Rectangle inTopCoordinates(const std::shared_ptr<AComponent>& component, Rectangle r) {
    for (std::shared_ptr<AComponent> c = component; c && !isTopOfTree(*c); c = c->getParentComponent()) {
        const Point2D at = c->getLocation();
        r.x += at.x();
        r.y += at.y();
    }
    return r;
}

/// The whole pixels that the area touches.
Rectangle pixelsAround(const Rectangle& r) {
    const double left = std::floor(r.x), top = std::floor(r.y);
    return Rectangle(left, top, std::ceil(r.x + r.width) - left, std::ceil(r.y + r.height) - top);
}

/// Whether `inner` lies in the whole pixels of `outer` (its edges rounded inwards).
bool inWholePixelsOf(const Rectangle& outer, const Rectangle& inner) {
    return inner.x >= std::ceil(outer.x) && inner.y >= std::ceil(outer.y) &&
           inner.x + inner.width <= std::floor(outer.x + outer.width) &&
           inner.y + inner.height <= std::floor(outer.y + outer.height);
}

/// Adds `area` to the areas one painter repaints: joined with every area it meets or that lies so
/// close that painting the rectangle around both costs about what painting each does, so that the
/// areas stay apart from each other.
void addArea(std::vector<Rectangle>& areas, Rectangle area) {
    // Painting an area costs a walk of the painter's tree besides its pixels: one of about this
    // many pixels.
    constexpr double walkCost = 64.0 * 64.0;
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const Rectangle both = unite(areas[i], area);
            const bool meet = !(area.x > areas[i].x + areas[i].width || areas[i].x > area.x + area.width ||
                                area.y > areas[i].y + areas[i].height || areas[i].y > area.y + area.height);
            if (!meet &&
                both.width * both.height > areas[i].width * areas[i].height + area.width * area.height + walkCost)
                continue;
            area = both;
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            joined = true;
            break;
        }
    }
    areas.push_back(area);
}

/// The component that repaints the whole pixels `area` (coordinates of the tree's top) around a
/// dirty region of `component`: the nearest one, itself or an ancestor, that covers every one of
/// those pixels with its own paint, else the top of the tree. Painting it there sets each pixel
/// as a full paint does, whatever was there before. Empty when the area lies outside an ancestor.
std::shared_ptr<AComponent> painterOf(std::shared_ptr<AComponent> component, const Rectangle& area) {
    while (true) {
        const Rectangle bounds =
            inTopCoordinates(component, Rectangle(0, 0, component->getWidth(), component->getHeight()));
        if (isEmpty(overlap(bounds, area))) return nullptr;
        if (isTopOfTree(*component)) return component;
        if (component->coversItsArea() && inWholePixelsOf(bounds, area)) return component;
        component = component->getParentComponent();
    }
}

/// Where the component comes in a full paint of its tree, as a key that sorts in painting order:
/// containers paint their children from the last to the first, so that index 0 lies on top.
std::vector<std::size_t> paintOrderOf(const std::shared_ptr<AComponent>& component) {
    std::vector<std::size_t> order;
    for (std::shared_ptr<AComponent> c = component; c;) {
        std::shared_ptr<AContainer> parent = c->getParentContainer();
        if (!parent) break;
        const std::size_t count = parent->getComponentCount();
        std::size_t index = 0;
        while (index < count && parent->getComponent(index) != c) ++index;
        order.push_back(count - index);
        c = parent;
    }
    std::reverse(order.begin(), order.end());
    return order;
}

/// GUI thread: the throttle of one window's native repaints.
void throttle(const std::shared_ptr<Window>& window, const Rectangle& r) {
    std::shared_ptr<RedrawClock> clock = RedrawManager::clock();
    const std::int64_t now = clock->milliseconds();
    std::int64_t last = 0;
    getClientProperty(window, RedrawManager::TIMESTAMP_PROPERTY, last);
    if (now - last < RedrawManager::THROTTLE_MS) {
        putClientProperty(window, RedrawManager::BOUNDS_PROPERTY, r);
        putClientProperty(window, RedrawManager::TIMER_PROPERTY, clock);
        WindowUpdater::instance().update(window);
    } else {
        putClientProperty(window, RedrawManager::TIMESTAMP_PROPERTY, now);
        window->invalidateWindowArea(r);
    }
}

}  // namespace

// ---- the clock and the deferred refresh ------------------------------------------------------

RedrawClock::RedrawClock() : start(guiLoop().now()) {}

std::int64_t RedrawClock::milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(guiLoop().now() - start).count();
}

bool RefreshWindow::operator()(const std::weak_ptr<Window>& key) const {
    std::shared_ptr<Window> window = key.lock();
    if (!window) return true;
    Rectangle bounds(0, 0, 0, 0);
    getClientProperty(window, RedrawManager::BOUNDS_PROPERTY, bounds);
    std::shared_ptr<RedrawClock> clock;
    getClientProperty(window, RedrawManager::TIMER_PROPERTY, clock);
    if (!clock) return true;
    const std::int64_t now = clock->milliseconds();
    std::int64_t last = 0;
    getClientProperty(window, RedrawManager::TIMESTAMP_PROPERTY, last);
    if (now - last < RedrawManager::REFRESH_MS) return false;
    putClientProperty(window, RedrawManager::TIMESTAMP_PROPERTY, now);
    // Only the latest rectangle is kept: the paint brings every dirty region up to date and sends
    // what it painted, whatever the area asked for.
    window->invalidateWindowArea(bounds);
    return true;
}

std::shared_ptr<RedrawClock> RedrawManager::clock() {
    Registry& all = registry();
    if (!all.clock) all.clock = std::make_shared<RedrawClock>();
    return all.clock;
}

void RedrawManager::forgetAll() {
    Registry& all = registry();
    TARSEL_TIMED_LOCK(guard, all.mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    all.managers.clear();
    all.clock.reset();
}

// ---- the registry ------------------------------------------------------------------------------

std::shared_ptr<RedrawManager> RedrawManager::currentManager(const std::shared_ptr<AComponent>& component) {
    if (!component) return nullptr;
    std::shared_ptr<Window> window = component->getFirstContainer<Window>();
    if (!window) return nullptr;
    Registry& all = registry();
    std::shared_ptr<RedrawManager> made;
    {
        TARSEL_TIMED_LOCK(guard, all.mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
        auto found = all.managers.find(window);
        if (found != all.managers.end()) return found->second;
        std::erase_if(all.managers, [](const auto& entry) { return entry.first.expired(); });
        made = std::make_shared<RedrawManager>();
        all.managers.emplace(window, made);
    }
    // A closed window starts again with a new manager when it is used again.
    std::weak_ptr<Window> weak = window;
    window->addOnCloseListener(
        [weak](void*, const OnCloseEvent&) {
            std::shared_ptr<Window> closed = weak.lock();
            if (!closed) return;
            Registry& known = registry();
            {
                TARSEL_TIMED_LOCK(guard, known.mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
                known.managers.erase(closed);
            }
            // A deferred repaint of the closed window finds no clock and is dropped.
            closed->putClientProperty(TIMER_PROPERTY, nullptr);
        },
        weak);
    return made;
}

// ---- dirty regions -------------------------------------------------------------------------------

void RedrawManager::Dirty::add(const Rectangle& r) {
    bounds = areas.empty() ? r : unite(bounds, r);
    addArea(areas, r);
}

bool RedrawManager::extend(const std::shared_ptr<AComponent>& component, const Rectangle& r) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    auto found = dirtyRegions.find(component);
    if (found == dirtyRegions.end()) return false;
    found->second.add(r);
    return true;
}

void RedrawManager::addDirtyRegion(const std::shared_ptr<AComponent>& component, const Rectangle& r) {
    if (!component || isEmpty(r)) return;
    if (!(component->getWidth() > 0) || !(component->getHeight() > 0)) return;
    if (extend(component, r)) return;  // its window was asked already
    if (!component->isShowing()) return;
    {
        TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
        if (extend(component, r)) return;  // another thread was first
        dirtyRegions[component].add(r);
    }
    // The window repaints the area in its own coordinates, not the component's.
    const Rectangle area = overlap(r, Rectangle(0, 0, component->getWidth(), component->getHeight()));
    requestWindowRepaint(component->getTopLevelWindow<Window>(), inTopCoordinates(component, area));
}

void RedrawManager::markCompletelyDirty(const std::shared_ptr<AComponent>& component) {
    addDirtyRegion(component, Rectangle(0, 0, COMPLETELY, COMPLETELY));
}

bool RedrawManager::isCompletelyDirty(const std::shared_ptr<AComponent>& component) {
    const Rectangle r = getDirtyRegion(component);
    return r.width == COMPLETELY && r.height == COMPLETELY;
}

Rectangle RedrawManager::getDirtyRegion(const std::shared_ptr<AComponent>& component) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    auto found = dirtyRegions.find(component);
    return found == dirtyRegions.end() ? Rectangle(0, 0, 0, 0) : found->second.bounds;
}

void RedrawManager::markCompletelyClean(const std::shared_ptr<AComponent>& component) {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    dirtyRegions.erase(component);
}

void RedrawManager::liftInto(DirtyMap& taken, const std::shared_ptr<AComponent>& component, const Dirty& entry,
                             std::vector<std::shared_ptr<AComponent>>& roots) {
    for (const Rectangle& area : entry.areas) liftInto(taken, component, area, roots);
}

void RedrawManager::liftInto(DirtyMap& taken, const std::shared_ptr<AComponent>& component, const Rectangle& area,
                             std::vector<std::shared_ptr<AComponent>>& roots) {
    Rectangle r = overlap(area, Rectangle(0, 0, component->getWidth(), component->getHeight()));
    if (isEmpty(r)) return;
    std::shared_ptr<AComponent> p = component;
    std::shared_ptr<AComponent> top = component;
    double dx = 0, dy = 0, topX = 0, topY = 0;
    while (std::shared_ptr<AComponent> q = p->getParentComponent()) {
        const Point2D at = p->getLocation();
        dx += at.x();
        dy += at.y();
        r.x += at.x();
        r.y += at.y();
        p = q;
        r = overlap(r, Rectangle(0, 0, p->getWidth(), p->getHeight()));
        if (isEmpty(r)) return;  // outside an ancestor: nothing of it shows
        if (taken.count(p)) {
            top = p;
            topX = dx;
            topY = dy;
        }
    }
    if (top != component) {
        r.x += topX - dx;
        r.y += topY - dy;
        taken[top].add(r);
    }
    if (std::find(roots.begin(), roots.end(), top) == roots.end()) roots.push_back(top);
}

std::vector<Rectangle> RedrawManager::paintDirtyRegions() {
    DirtyMap taken;
    {
        TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
        taken.swap(dirtyRegions);
    }
    std::vector<Rectangle> painted;
    if (taken.empty()) return painted;
    std::vector<std::shared_ptr<AComponent>> roots;
    roots.reserve(taken.size());
    for (auto& [component, entry] : taken) liftInto(taken, component, entry, roots);
    // A dirty component that does not cover its area would leave its old pixels where it now
    // draws nothing: its area is painted from the nearest ancestor that covers its own, which
    // paints the component too, and the siblings that overlap it. Areas are whole pixels of the
    // tree's top: an edge that a component covers only in part would blend again over itself.
    // Areas far apart stay apart: twenty knobs refreshed at one tick across the view repaint
    // their own twenty areas, not the rectangle around all of them.
    std::unordered_map<std::shared_ptr<AComponent>, std::vector<Rectangle>> byPainter;  // areas at the top
    for (const std::shared_ptr<AComponent>& root : roots) {
        if (!root->isShowing()) continue;
        for (const Rectangle& dirty : taken[root].areas) {
            const Rectangle r = overlap(dirty, Rectangle(0, 0, root->getWidth(), root->getHeight()));
            if (isEmpty(r)) continue;
            const Rectangle area = pixelsAround(inTopCoordinates(root, r));
            std::shared_ptr<AComponent> painter = painterOf(root, area);
            if (!painter) continue;
            addArea(byPainter[painter], area);
        }
    }
    // A painter inside another paints with it.
    std::vector<std::shared_ptr<AComponent>> painters;
    for (auto& [painter, areas] : byPainter) {
        std::shared_ptr<AComponent> outer;
        for (std::shared_ptr<AComponent> c = painter->getParentComponent(); c; c = c->getParentComponent())
            if (byPainter.count(c)) outer = c;
        if (outer) {
            for (const Rectangle& area : areas) addArea(byPainter[outer], area);
        } else {
            painters.push_back(painter);
        }
    }
    // Painters that overlap (siblings, or cousins) are painted in the order a full paint takes, so
    // that what lies on top there lies on top here.
    if (painters.size() > 1) {
        std::vector<std::pair<std::vector<std::size_t>, std::shared_ptr<AComponent>>> ordered;
        ordered.reserve(painters.size());
        for (const auto& painter : painters) ordered.emplace_back(paintOrderOf(painter), painter);
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < ordered.size(); ++i) painters[i] = ordered[i].second;
    }
    for (std::size_t i = 0; i < painters.size(); ++i) {
        const std::shared_ptr<AComponent>& painter = painters[i];
        try {
            std::shared_ptr<IDrawContext> context = painter->getDrawContext();
            if (!context) continue;
            const Rectangle origin = inTopCoordinates(painter, Rectangle(0, 0, 0, 0));
            for (const Rectangle& area : byPainter[painter]) {
                const Rectangle local(area.x - origin.x, area.y - origin.y, area.width, area.height);
                auto scope = std::make_shared<ScratchGraphics>(context);
                clipRect(scope, local);
                if (!painter->coversItsArea()) {
                    // Nothing of the tree lies under the top: the area starts as a new buffer does.
                    scope->save();
                    scope->setFillColor(ColorRGBA(0, 0, 0, 1));
                    scope->rect(local);
                    scope->fill();
                    scope->restore();
                }
                painter->draw(scope);
                painted.push_back(area);
            }
        } catch (...) {
            // What was not painted stays dirty for the next paint; the native paint reports it.
            TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
            for (std::size_t j = i; j < painters.size(); ++j) {
                const Rectangle origin = inTopCoordinates(painters[j], Rectangle(0, 0, 0, 0));
                for (const Rectangle& a : byPainter[painters[j]])
                    dirtyRegions[painters[j]].add(Rectangle(a.x - origin.x, a.y - origin.y, a.width, a.height));
            }
            throw;
        }
    }
    return painted;
}

void RedrawManager::paint(const std::shared_ptr<AComponent>& paintingComponent, const std::shared_ptr<AComponent>&,
                          const std::shared_ptr<IDrawContext>& context, const Rectangle& r) {
    if (!paintingComponent || !context) return;
    auto scope = std::make_shared<ScratchGraphics>(context);
    clipRect(scope, r);
    paintingComponent->draw(scope);
}

void RedrawManager::copyArea(const std::shared_ptr<AComponent>&, const std::shared_ptr<IDrawContext>& context,
                             const Rectangle& r, const Point2D& to) {
    if (context) context->copyAreaTo(context, r, to);
}

void RedrawManager::copyArea(const std::shared_ptr<IDrawContext>& destination,
                             const std::shared_ptr<IDrawContext>& source, const Rectangle& r, const Point2D& to) {
    if (destination && source) source->copyAreaTo(destination, r, to);
}

void pruneDescendants(const std::shared_ptr<AComponent>& component, std::vector<std::shared_ptr<AComponent>>& list,
                      std::size_t index) {
    if (!component || index >= list.size()) return;
    for (std::size_t i = list.size() - 1; i > index; --i) {
        bool inside = false;
        for (std::shared_ptr<AComponent> c = list[i]; c && !inside; c = c->getParentComponent())
            inside = c == component;
        if (inside) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- invalid components ------------------------------------------------------------------------

void RedrawManager::addInvalidComponent(const std::shared_ptr<AComponent>& component) {
    if (!component) return;
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    std::erase_if(invalidComponents, [](const std::weak_ptr<AComponent>& entry) { return entry.expired(); });
    // The expired entries are gone: sharing the owner is being the component. Comparing owners
    // takes no reference per entry, which an open adding thousands of components would pay often.
    const bool known =
        std::any_of(invalidComponents.begin(), invalidComponents.end(), [&](const std::weak_ptr<AComponent>& entry) {
            return !entry.owner_before(component) && !component.owner_before(entry);
        });
    if (!known) invalidComponents.push_back(component);
}

void RedrawManager::removeInvalidComponent(const std::shared_ptr<AComponent>& component) {
    if (!std::dynamic_pointer_cast<AContainer>(component)) return;
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    std::erase_if(invalidComponents, [&](const std::weak_ptr<AComponent>& entry) {
        std::shared_ptr<AComponent> held = entry.lock();
        return !held || held == component;
    });
}

std::size_t RedrawManager::invalidComponentCount() {
    TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
    return static_cast<std::size_t>(
        std::count_if(invalidComponents.begin(), invalidComponents.end(),
                      [](const std::weak_ptr<AComponent>& entry) { return !entry.expired(); }));
}

// ---- the window repaint --------------------------------------------------------------------------

void RedrawManager::requestWindowRepaint(const std::shared_ptr<Window>& window, const Rectangle& r) {
    if (!window) return;
    if (guiLoop().isGuiThread()) {
        throttle(window, r);
        return;
    }
    if (std::shared_ptr<RedrawManager> manager = currentManager(window)) manager->handOver(window, r);
}

void RedrawManager::handOver(const std::shared_ptr<Window>& window, const Rectangle& r) {
    {
        TARSEL_TIMED_LOCK(guard, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
        const bool waiting = handedOver.has_value();
        handedOver = r;  // only the latest rectangle counts
        if (waiting) return;
    }
    std::weak_ptr<Window> weakWindow = window;
    std::weak_ptr<RedrawManager> weakManager = weak_from_this();
    guiLoop().post([weakWindow, weakManager] {
        std::shared_ptr<RedrawManager> manager = weakManager.lock();
        std::shared_ptr<Window> target = weakWindow.lock();
        if (!manager || !target) return;
        Rectangle latest;
        {
            TARSEL_TIMED_LOCK(guard, manager->mutex, thirtySeconds, tarsel::com::LockFailure::InHouse);
            if (!manager->handedOver) return;
            latest = *manager->handedOver;
            manager->handedOver.reset();
        }
        throttle(target, latest);
    });
}

}  // namespace tarsel::glint::components
